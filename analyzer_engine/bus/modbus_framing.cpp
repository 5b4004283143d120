// The wire frames of both framings and the images that the traces print.
#include <algorithm>

#include "analyzer_engine/bus/modbus.h"
#include "analyzer_engine/bus/modbus_texts.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kMaxReplyPduBytes = 512;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// -1 for a character that is not an uppercase hexadecimal digit.
int HexValue(BYTE character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

// The byte that two characters encode, or -1.
int DecodeByte(const BYTE* characters) {
    const int high = HexValue(characters[0]);
    const int low = HexValue(characters[1]);
    // Testing the digits before combining them keeps -1 out of the shift. '2' and '5' give (2 <<
    // 4) | 5 = 0x25.
    return high < 0 || low < 0 ? -1 : (high << 4) | low;
}

} // namespace

// The LRC is the two's complement of the byte sum modulo 256, so the data and its LRC add up to
// zero. For 20 03 00 00 00 01 the sum is 0x24 and the LRC 0xDC.
BYTE CModbus::ComputeLRC(const BYTE* data, int length) {
    BYTE sum = 0;
    for (int i = 0; i < length; ++i) {
        sum = static_cast<BYTE>(sum + data[i]);
    }
    return static_cast<BYTE>(-sum);
}

ByteBuffer CModbus::BuildAsciiFrame(const BYTE* pdu, int length) {
    ByteBuffer frame;
    // The 5 covers the colon, the two LRC digits, CR and LF. A 6-byte PDU becomes 17 characters.
    frame.reserve(static_cast<std::size_t>(2 * length + 5));
    frame.push_back(':');
    const auto put = [&frame](BYTE value) {
        frame.push_back(static_cast<BYTE>(kHexDigits[value >> 4]));
        frame.push_back(static_cast<BYTE>(kHexDigits[value & 0x0F]));
    };
    for (int i = 0; i < length; ++i) {
        put(pdu[i]);
    }
    // The LRC is taken over the binary bytes, not over their hexadecimal characters, and
    // VerifyRespLRC sums decoded bytes for the same reason.
    put(ComputeLRC(pdu, length));
    frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

CString CModbus::FormatAsciiPacket(const BYTE* characters, int length) {
    return modbus_texts::CharactersImage(_T(" [ASCII Packet] length = %d, Data =  <"), characters, length,
                                         true, _T(">"));
}

CString CModbus::FormatRequestImage(const BYTE* pdu, int length) {
    // Building a complete frame first lets the image show the colon, LRC and line ends, which the
    // PDU itself lacks.
    const ByteBuffer frame = BuildAsciiFrame(pdu, length);
    return FormatAsciiPacket(frame);
}

ModbusErrorCode CModbus::VerifyRespLRC(const BYTE* raw, int length) {
    const CString requestImage = FormatAsciiPacket(ms_lastRequest);
    // The checks below index back from the end as far as raw[length - 4] and expect a colon before
    // that, so five characters are the least they can work on.
    if (length <= 4) {
        if (m_bErrorLoggingCopy) {
            CString trace;
            trace.Format(
                _T("%s CModbus::VerifyRespLRC failed since the response packet length is less than 5. ")
                _T("\n\tRequest: %s \n\tResponse: %s \n"),
                CTOCHardwareResource::GetTimeStampText(), requestImage, FormatAsciiPacket(raw, length));
            TOCGenUtil::WriteToDebugFile(trace);
        }
        return ModbusError::ChecksumMismatch;
    }
    // A frame is ":", hexadecimal pairs and CR LF; anything else cannot
    // carry a trustworthy PDU.
    bool wellFormed = raw[0] == ':' && length % 2 == 1 && raw[length - 2] == '\r' && raw[length - 1] == '\n';
    // The colon, LRC pair, CR and LF are taken off before halving: 17 characters leave (17 - 5) /
    // 2 = 6 data bytes. A complete frame has an odd length, because the pairs are framed by three
    // single characters.
    const int bytes = (length - 5) / 2;
    BYTE calculated = 0;
    // The loop ends at the first bad pair. The -1 added to the sum by then does no harm, since
    // wellFormed is already false and the frame is refused whatever the sum.
    for (int i = 0; wellFormed && i < bytes; ++i) {
        const int value = DecodeByte(raw + 1 + 2 * i);
        wellFormed = value >= 0;
        calculated = static_cast<BYTE>(calculated + value);
    }
    calculated = static_cast<BYTE>(-calculated);
    // The LRC pair sits just before CR LF. If it is not hexadecimal, packet is -1 and cannot equal
    // a BYTE, so the comparison fails without a separate test.
    const int packet = DecodeByte(raw + length - 4);
    if (wellFormed && packet == calculated) {
        return ModbusError::Success;
    }
    // An LRC pair that could not be decoded is printed as 0, because the trace raises -1 to 0.
    if (m_bErrorLoggingCopy) {
        CString trace;
        trace.Format(
            _T("%s CModbus::VerifyRespLRC failed. The calculated LRC did not match the LRC in the response ")
            _T("packet. \n\tRequest: %s \n\tResponse: %s \n\tCalculated LRC: %x \n\tPacket LRC    : %x "),
            CTOCHardwareResource::GetTimeStampText(), requestImage, FormatAsciiPacket(raw, length),
            static_cast<unsigned>(calculated), static_cast<unsigned>(std::max(packet, 0)));
        TOCGenUtil::WriteToDebugFile(trace);
    }
    return ModbusError::ChecksumMismatch;
}

// Nothing received counts as a time-out. Otherwise the frame must pass VerifyRespLRC before a
// character is decoded, and reply and replyLength change only when the result is Success.
ModbusErrorCode CModbus::DecodeAsciiReply(const BYTE* raw, int length, ByteBuffer& reply, int& replyLength) {
    if (length == 0) {
        return ModbusError::TimeOut;
    }
    const ModbusErrorCode checked = VerifyRespLRC(raw, length);
    if (checked != ModbusError::Success) {
        return checked;
    }
    // From here every character pair is hexadecimal (checked above).
    const int bytes = std::min((length - 5) / 2, kMaxReplyPduBytes);
    // raw + 3 is the second byte, the function code, and a value above 0x80 marks an exception
    // reply. That reply has exactly three bytes, so its frame is 11 characters long and the
    // exception code is at raw + 5; code 2 returns ExceptionBase + 2.
    if (bytes >= 2 && DecodeByte(raw + 3) > 0x80) {
        return bytes == 3 ? static_cast<ModbusErrorCode>(ModbusError::ExceptionBase + DecodeByte(raw + 5))
                          : ModbusError::InvalidResponse;
    }
    // The buffer grows when needed but does not shrink here, so bytes from an earlier use may
    // follow the new ones. replyLength tells how many are valid.
    if (reply.size() < static_cast<std::size_t>(bytes)) {
        reply.resize(static_cast<std::size_t>(bytes));
    }
    for (int i = 0; i < bytes; ++i) {
        reply[static_cast<std::size_t>(i)] = static_cast<BYTE>(DecodeByte(raw + 1 + 2 * i));
    }
    replyLength = bytes;
    return ModbusError::Success;
}

// The CRC covers what the frame holds on entry, so this must be the last step in building it. The
// low byte goes first: 0x1234 is appended as 34 12, the order that DecodeRtuReply compares.
void CModbus::AppendCrc(ByteBuffer& frame) const {
    const WORD crc = m_Crc16.Compute(frame.data(), frame.size());
    frame.push_back(static_cast<BYTE>(crc & 0xFF));
    frame.push_back(static_cast<BYTE>(crc >> 8));
}

// Gives the full frame length, CRC included, from the first bytes of a reply. head must hold three
// bytes for function 0x03, whose byte count is the third: a count of 2 gives 3 + 2 + 2 = 7. The
// result 0 means that the length cannot be told from this function code.
int CModbus::RtuReplyLength(const BYTE* head) {
    constexpr int kCrcBytes = 2;
    if (head[1] > 0x80) {
        return 3 + kCrcBytes; // address, function, exception code
    }
    switch (head[1]) {
    case 0x03:
        return 3 + head[2] + kCrcBytes; // address, function, byte count, data
    case 0x06:
        return 6 + kCrcBytes; // the request echoed
    default:
        return 0;
    }
}

ModbusErrorCode CModbus::DecodeRtuReply(ByteBuffer& reply, int length, int& replyLength) const {
    if (length <= 0) {
        return ModbusError::TimeOut;
    }
    // The CRC covers the whole frame as received, so a cut or padded frame
    // never passes as another one.
    if (length < 4) {
        return ModbusError::ChecksumMismatch;
    }
    // The last two received bytes are the CRC. reply must hold at least length bytes, as both the
    // CRC computation and the comparison index up to length - 1.
    const std::size_t pdu = static_cast<std::size_t>(length - 2);
    const WORD crc = m_Crc16.Compute(reply.data(), pdu);
    if (reply[pdu] != static_cast<BYTE>(crc & 0xFF) || reply[pdu + 1] != static_cast<BYTE>(crc >> 8)) {
        return ModbusError::ChecksumMismatch;
    }
    if (reply[1] > 0x80) {
        // With the CRC taken off, an exception reply is address, function and code, hence exactly
        // 3 bytes.
        return pdu == 3 ? static_cast<ModbusErrorCode>(ModbusError::ExceptionBase + reply[2])
                        : ModbusError::InvalidResponse;
    }
    // Cutting the buffer removes the CRC and any unused space behind the frame, so here, unlike in
    // DecodeAsciiReply, the size of reply equals replyLength.
    reply.resize(pdu);
    replyLength = static_cast<int>(pdu);
    return ModbusError::Success;
}
