#pragma once

// The master side of the instrument bus: register reads (function 3) and
// single-register writes (function 6) with a bounded number of attempts, the
// wire frames of both framings (ASCII with LRC, RTU with CRC-16), the error
// codes with their texts, and the bus lock that keeps requests and replies
// of different threads apart. The port and its transfer belong to the
// concrete bus (CLocalModbus).
#include <functional>
#include <vector>

#include "analyzer_engine/bus/crc16.h"
#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/critical_section.h"

// The 16-bit result of every bus operation.
using ModbusErrorCode = WORD;

namespace ModbusError {
inline constexpr ModbusErrorCode Success = 0;
inline constexpr ModbusErrorCode TimeOut = 1;          // no reply byte arrived
inline constexpr ModbusErrorCode InvalidResponse = 2;  // wrong address, function, length or echo
inline constexpr ModbusErrorCode ChecksumMismatch = 3; // CRC (RTU) or LRC (ASCII), or a malformed frame
inline constexpr ModbusErrorCode WriteFailed = 8;
inline constexpr ModbusErrorCode ReadFailed = 9;
inline constexpr ModbusErrorCode PortNotOpen = 10;
inline constexpr ModbusErrorCode LockFailed = 11;
inline constexpr ModbusErrorCode ExceptionBase = 0x8000; // + the slave's exception code
} // namespace ModbusError

using ByteBuffer = std::vector<BYTE>;

class CModbus : public CObject {
public:
    static const CRuntimeClass classCModbus;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override;

    CModbus();
    ~CModbus() override;
    CModbus(const CModbus&) = delete;
    CModbus& operator=(const CModbus&) = delete;

    // Attempt count (16 bits), a zero word and the post-failure pause.
    void Serialize(CArchive& ar) override;

    // One complete transfer under the bus lock. `request` is the PDU (slave,
    // function, data) without framing; on success `reply` holds the reply's
    // PDU and `replyLength` its length; `raw` receives the characters as
    // received (ASCII) and `rawLength` their count.
    virtual ModbusErrorCode TxRxMessage(const ByteBuffer& request, int requestLength, ByteBuffer& reply,
                                        int expectedReplyLength, int& replyLength, ByteBuffer& raw,
                                        int& rawLength) = 0;
    // The plain English text of a code.
    virtual CString GetErrorDescription(ModbusErrorCode code);
    virtual bool IsPortOpen() = 0;

    // Reads `count` holding registers into values[0..count-1] (the array
    // grows to count when shorter); on failure the array is left as it was.
    // tries -1 means the attempt count.
    ModbusErrorCode ReadOutputRegisters(int slave, int firstRegister, int count, CWordArray& values,
                                        int tries);
    // As above with the attempt count; after a failure every word is 0.
    ModbusErrorCode ReadOutputRegisters(int slave, int firstRegister, int count, CWordArray& values);
    // Writes one register; the slave must echo the request.
    ModbusErrorCode PresetSingleRegister(int slave, int registerAddress, WORD value);

    // The string-table text of a code.
    static CString GetErrorText(ModbusErrorCode code);

    // The bus lock, recursive for its holder. False (with a trace) only when
    // the platform refuses it.
    BOOL Lock();
    BOOL Unlock();

    // Frames and their images.
    static BYTE ComputeLRC(const BYTE* data, int length);
    // ":" + two uppercase hexadecimal characters per byte + LRC + CR LF.
    static ByteBuffer BuildAsciiFrame(const BYTE* pdu, int length);
    // " [ASCII Packet] length = N, Data =  <...>" with CR and LF spelled out.
    static CString FormatAsciiPacket(const BYTE* characters, int length);
    static CString FormatAsciiPacket(const ByteBuffer& characters) {
        return FormatAsciiPacket(characters.data(), static_cast<int>(characters.size()));
    }
    // The image of a PDU's ASCII frame.
    static CString FormatRequestImage(const BYTE* pdu, int length);

    // Copies of the images of the last flow read (slave 0x05 from register
    // 158), for the life line's EPC monitoring message.
    static void GetFlowReadTexts(CString& request, CString& response);

protected:
    // Checks the LRC of an ASCII reply of `length` characters (3 when it is
    // shorter than 5 characters, does not match or holds a character that is
    // not hexadecimal).
    ModbusErrorCode VerifyRespLRC(const BYTE* raw, int length);
    // Validates an ASCII reply and decodes its PDU into `reply`.
    ModbusErrorCode DecodeAsciiReply(const BYTE* raw, int length, ByteBuffer& reply, int& replyLength);
    // Validates an RTU reply of `length` bytes and cuts `reply` to its PDU.
    ModbusErrorCode DecodeRtuReply(ByteBuffer& reply, int length, int& replyLength) const;
    // Appends the CRC, low byte first.
    void AppendCrc(ByteBuffer& frame) const;
    // The length, CRC included, of the RTU reply whose first three bytes
    // `head` holds: an exception reply, a register read's (by its byte
    // count) or a single-register write's echo; 0 for another function.
    static int RtuReplyLength(const BYTE* head);

    // The last frame written to the port (Modbus or text), for the traces.
    // Written and read under the bus lock.
    static ByteBuffer ms_lastRequest;

    WORD m_wAttemptCount = 5;
    DWORD m_dwPostFailurePause = 0;
    CCriticalSection* m_pBusLock = nullptr;
    CCrc16 m_Crc16;
    // EnableModbusErrorLogging as it was when the bus was built.
    bool m_bErrorLoggingCopy = true;

private:
    // Runs the transfer up to `tries` times until it succeeds and `answers`
    // accepts the reply; traces failures; returns the last attempt's result.
    ModbusErrorCode RunAttempts(const char* operation, const ByteBuffer& request, int expectedLength,
                                int tries, bool flowRead,
                                const std::function<bool(const ByteBuffer&, int)>& answers,
                                ByteBuffer& reply);
};
