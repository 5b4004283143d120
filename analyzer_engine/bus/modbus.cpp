/*
 * Turns register reads and writes into Modbus requests and repeats each until a fitting reply
 * comes or the attempts run out. The public operations build the PDU and a test for the right
 * answer, then hand both to RunAttempts, which leaves the wire to the virtual TxRxMessage. The bus
 * lock is taken within each transfer rather than around the attempts, so another thread's request
 * can fall between two of them. The images of the last flow read are shared by all bus objects and
 * have a lock of their own.
 */
#include "analyzer_engine/bus/modbus.h"

#include <functional>

#include "analyzer_engine/bus/modbus_texts.h"
#include "platform/core/archive.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

// There is no creator function because the class is abstract, so an object cannot be made from
// this entry alone.
constinit const CRuntimeClass CModbus::classCModbus = {"CModbus", static_cast<int>(sizeof(CModbus)), 0xFFFF,
                                                       nullptr, RUNTIME_CLASS(CObject)};

const CRuntimeClass* CModbus::GetThisClass() {
    return RUNTIME_CLASS(CModbus);
}

const CRuntimeClass* CModbus::GetRuntimeClass() const {
    return RUNTIME_CLASS(CModbus);
}

ByteBuffer CModbus::ms_lastRequest;

namespace {

constexpr BYTE kReadFunction = 0x03;
constexpr BYTE kWriteFunction = 0x06;
// A read is the flow read when both slave and first register match; the number of registers plays
// no part.
constexpr int kFlowReadSlave = 0x05;
constexpr int kFlowReadRegister = 158;

// The starting texts are what GetFlowReadTexts hands out until a first flow read has been tried.
struct FlowReadTexts {
    CCriticalSection lock;
    CString request{_T("<Not Initialized>")};
    CString response{_T("<Not Initialized>")};
};

// Built at the first call, which C++ makes thread-safe, so it does not depend on the order in
// which static objects are set up.
FlowReadTexts& FlowTexts() {
    static FlowReadTexts texts;
    return texts;
}

bool IsModbusErrorLoggingOn() {
    return CTOCQ750IniConfig::GetInstance()->EnableModbusErrorLogging;
}

} // namespace

// The object owns its lock and deletes it in the destructor; the deleted copy operations keep two
// objects from freeing the same one.
CModbus::CModbus() : m_pBusLock(new CCriticalSection), m_bErrorLoggingCopy(IsModbusErrorLoggingOn()) {}

CModbus::~CModbus() {
    delete m_pBusLock;
}

void CModbus::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The zero fills a place in the stored layout, and loading reads it into a throwaway
        // variable. Order and widths must stay the same on both sides, or stored data would be
        // read wrongly.
        ar << m_wAttemptCount << static_cast<DWORD>(0) << m_dwPostFailurePause;
    } else {
        DWORD unused = 0;
        ar >> m_wAttemptCount >> unused >> m_dwPostFailurePause;
    }
}

BOOL CModbus::Lock() {
    if (!modbus_texts::TryLock(*m_pBusLock)) {
        TOCGenUtil::WriteToDebugFile(_T("CModbus::Lock - Failed!! - System low on memory\n"));
        return FALSE;
    }
    return TRUE;
}

BOOL CModbus::Unlock() {
    if (!modbus_texts::TryUnlock(*m_pBusLock)) {
        TOCGenUtil::WriteToDebugFile(_T("CModbus::Unlock - Failed!! - System low on memory\n"));
        return FALSE;
    }
    return TRUE;
}

CString CModbus::GetErrorDescription(ModbusErrorCode code) {
    return modbus_texts::Description(code);
}

CString CModbus::GetErrorText(ModbusErrorCode code) {
    return modbus_texts::StringTableText(code);
}

// Both texts are copied under one lock, so they belong to the same attempt. If the lock fails, the
// caller's strings stay as they were.
void CModbus::GetFlowReadTexts(CString& request, CString& response) {
    FlowReadTexts& texts = FlowTexts();
    if (!modbus_texts::TryLock(texts.lock)) {
        TOCGenUtil::WriteToDebugFile(
            _T("CModbus::GetFlowReadTexts - the lock of the flow-read texts failed\n"));
        return;
    }
    request = texts.request;
    response = texts.response;
    modbus_texts::TryUnlock(texts.lock);
}

ModbusErrorCode CModbus::ReadOutputRegisters(int slave, int firstRegister, int count, CWordArray& values,
                                             int tries) {
    // Returns before anything is sent and leaves the values untouched.
    if (count < 1) {
        return ModbusError::InvalidResponse;
    }
    // Addresses and counts go high byte first: register 158 is sent as 0x00 0x9E.
    const ByteBuffer request{static_cast<BYTE>(slave),
                             kReadFunction,
                             static_cast<BYTE>(firstRegister >> 8),
                             static_cast<BYTE>(firstRegister),
                             static_cast<BYTE>(count >> 8),
                             static_cast<BYTE>(count)};
    // Slave, function and byte count, then two bytes per register: 7 for two registers. The
    // checksum is not counted, as the transfer has already removed it.
    const int expected = 2 * count + 3;
    const bool flowRead = slave == kFlowReadSlave && firstRegister == kFlowReadRegister;
    // A reply counts only when it answers this request with exactly the words asked for.
    const auto answers = [&](const ByteBuffer& reply, int length) {
        // The length is compared first, so the bytes are looked at only when the reply has them.
        return length == expected && reply[0] == request[0] && reply[1] == kReadFunction &&
               reply[2] == static_cast<BYTE>(2 * count);
    };
    ByteBuffer reply;
    // Only -1 stands for the attempt count; 0 is passed on and RunAttempts raises it to 1.
    const ModbusErrorCode result =
        RunAttempts("ReadOutputRegisters", request, expected, tries == -1 ? m_wAttemptCount : tries, flowRead,
                    answers, reply);
    if (result == ModbusError::Success) {
        // A longer array keeps its size and the words beyond count.
        if (values.GetSize() < count) {
            values.SetSize(count);
        }
        for (int j = 0; j < count; ++j) {
            // Bytes 3 and 4 form the first word: 0x01 and 0x2C give 300.
            values[j] = static_cast<WORD>((reply[3 + 2 * j] << 8) | reply[4 + 2 * j]);
        }
    }
    return result;
}

// Reads into a zeroed array of the same size and copies it back whatever the result. On success
// this also zeroes the words beyond count: with 10 words and a count of 4, the last six become 0.
ModbusErrorCode CModbus::ReadOutputRegisters(int slave, int firstRegister, int count, CWordArray& values) {
    CWordArray words;
    words.SetSize(values.GetSize());
    const ModbusErrorCode result = ReadOutputRegisters(slave, firstRegister, count, words, -1);
    values.Copy(words);
    return result;
}

ModbusErrorCode CModbus::PresetSingleRegister(int slave, int registerAddress, WORD value) {
    const ByteBuffer request{static_cast<BYTE>(slave),
                             kWriteFunction,
                             static_cast<BYTE>(registerAddress >> 8),
                             static_cast<BYTE>(registerAddress),
                             static_cast<BYTE>(value >> 8),
                             static_cast<BYTE>(value)};
    const auto echoes = [&](const ByteBuffer& reply, int length) {
        // The length test comes first and keeps the comparison within the reply.
        return length == 6 && std::equal(request.begin(), request.end(), reply.begin());
    };
    ByteBuffer reply;
    return RunAttempts("PresetSingleRegister", request, 6, m_wAttemptCount, false, echoes, reply);
}

// Every failure is retried alike, whether the port is closed, the line is silent, the slave
// reports an exception or the answer does not fit.
ModbusErrorCode CModbus::RunAttempts(const char* operation, const ByteBuffer& request, int expectedLength,
                                     int tries, bool flowRead,
                                     const std::function<bool(const ByteBuffer&, int)>& answers,
                                     ByteBuffer& reply) {
    // Zero or negative tries still make one transfer, so the initial Success is never returned
    // without one.
    tries = std::max(tries, 1);
    ModbusErrorCode result = ModbusError::Success;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        // The buffers start afresh for each attempt, so bytes of a failed reply cannot pass as the
        // next answer.
        reply.assign(static_cast<std::size_t>(expectedLength), 0);
        ByteBuffer raw;
        int replyLength = 0;
        int rawLength = 0;
        result = TxRxMessage(request, static_cast<int>(request.size()), reply, expectedLength, replyLength,
                             raw, rawLength);
        // Only a successful transfer is tested, so an error code from the transfer itself is kept.
        if (result == ModbusError::Success && !answers(reply, replyLength)) {
            result = ModbusError::InvalidResponse;
        }
        // Can only shorten raw. In RTU mode it stays empty, and the traces then show an empty
        // response.
        raw.resize(static_cast<std::size_t>(std::clamp(rawLength, 0, static_cast<int>(raw.size()))));
        // Done before the result is looked at, so the texts show the latest attempt, failed or
        // not.
        if (flowRead) {
            FlowReadTexts& texts = FlowTexts();
            if (modbus_texts::TryLock(texts.lock)) {
                texts.request = FormatRequestImage(request.data(), static_cast<int>(request.size()));
                texts.response = FormatAsciiPacket(raw);
                modbus_texts::TryUnlock(texts.lock);
            } else {
                TOCGenUtil::WriteToDebugFile(_T("CModbus - the lock of the flow-read texts failed\n"));
            }
        }
        if (result == ModbusError::Success) {
            return result;
        }
        if (IsModbusErrorLoggingOn()) {
            CString trace;
            const CString requestImage = FormatRequestImage(request.data(), static_cast<int>(request.size()));
            // With 5 tries, failed attempts 1 to 4 write the first text and the fifth writes the
            // second.
            if (attempt < tries) {
                trace.Format(
                    _T("\n%s - Failed after %d retry(s) \n\t\tRequest Packet => %s\n\t\tResponse Packet => ")
                    _T("%s\n\t\tERROR=> %s \n\n"),
                    operation, attempt, requestImage, FormatAsciiPacket(raw), GetErrorText(result));
            } else {
                trace.Format(_T("\n%s - Failed even after the MAX Retries of [%d]\n\t\tRequest Packet => ")
                             _T("%s\n\t\tResponse Packet => %s\n\t\tERROR=> %s \n\n"),
                             operation, tries, requestImage, FormatAsciiPacket(raw), GetErrorText(result));
            }
            TOCGenUtil::WriteToDebugFile(trace);
        }
    }
    return result;
}
