/*
 * Talks to the two detector modules through one shared bus pointer, which SetLocalModbus must set
 * before a read or write can succeed. Register reads go through ReadRegister, which turns bus
 * codes into 0 or -1 with an error text, and successful status reads are cached for the model and
 * valve queries. Buffered signals take a longer path: ReadBufferedSignal tries a primary block,
 * falls back to a secondary one, and hands the block to AssembleSignalPoints, which checks the
 * count in its first word before copying points. The status lock covers status reads and the
 * read-then-write of the valves, but not the other transfers.
 */
#include "analyzer_engine/bus/signal_data_handler.h"

#include <algorithm>

#include "analyzer_engine/bus/firmware_text.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoBusText = 4075;
constexpr UINT kStatusReadText = 2887;
constexpr UINT kSignalReadText = 2886;
constexpr UINT kTooManyPointsText = 2698;
constexpr UINT kRequestFailedText = 2135;
constexpr UINT kBufferFailedText = 2150;
constexpr UINT kInvalidBufferText = 2944;

// Masks for single bits of the status word in register 0.
constexpr WORD kModel1 = 0x04;
constexpr WORD kModel2 = 0x08;
constexpr WORD kPowerUpPending = 0x10;
constexpr WORD kValve1 = 0x20;
constexpr WORD kValve2 = 0x40;

// First registers of the two signal blocks. With 16 words each, the primary block covers 0x10 to
// 0x1F and the secondary starts right after it.
constexpr int kPrimaryBuffer = 0x10;
constexpr int kSecondaryBuffer = 0x20;

// Nothing here deletes the bus, so its owner must keep it alive while calls may be using it.
// Methods load the pointer into a local before calling through it, so a concurrent SetLocalModbus
// cannot turn it null between the test and the call.
std::atomic<CLocalModbus*> g_bus{nullptr};

// SlaveOf and IndexOf must agree that every selector other than 1 means the CO2 detector.
// Otherwise one detector's status would land in the other's cache slot.
int SlaveOf(int detector) {
    return detector == 1 ? CSignalDataHandler::kTNbSlave : CSignalDataHandler::kCO2Slave;
}

std::size_t IndexOf(int detector) {
    return detector == 1 ? 1 : 0;
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void Trace(const CString& text) {
    CCoreInterface::WriteToDebugFile(text);
}

bool PacketTrace() {
    return CTOCQ750IniConfig::GetInstance()->DisableUsingHW;
}

void NdirLog(bool co2, const CString& text) {
    // Lines about the TNb detector are dropped, so callers can pass their text without testing the
    // detector first.
    if (co2) {
        CStateMachineController1::WriteToNDIRLog(text);
    }
}

// Decides whether the primary block gets a second try. Other failures, such as a time-out or a bad
// checksum, go straight to the secondary block.
bool Retryable(ModbusErrorCode code) {
    return code == ModbusError::WriteFailed || code == ModbusError::LockFailed;
}

} // namespace

CSignalDataHandler::CSignalDataHandler() = default;

CSignalDataHandler* CSignalDataHandler::GetInstance() {
    // The second callback fills the cached status and version. Its errors are ignored, so the
    // handler is usable even if no bus is set yet; the cached words are then still 0.
    return SingleInstance<CSignalDataHandler>::Get([] { return new CSignalDataHandler; },
                                                   [](CSignalDataHandler* handler) {
                                                       CString ignored;
                                                       DWORD version = 0;
                                                       handler->ReadStatusRegister(0, ignored);
                                                       handler->ReadFirmwareVersionRegister(0, version,
                                                                                            ignored);
                                                   });
}

void CSignalDataHandler::Release() {
    SingleInstance<CSignalDataHandler>::Release();
}

void CSignalDataHandler::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
}

int CSignalDataHandler::ReadRegister(int slave, int reg, WORD& value, CString& error, ModbusErrorCode* code) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        error = Text(kNoBusText);
        return -1;
    }
    const ModbusErrorCode result = bus->ReadSingleRegister(slave, reg, value);
    // The code is stored for success and failure alike, but stays untouched when there is no bus.
    // Callers therefore initialise it and test the bus before building a text from it.
    if (code != nullptr) {
        *code = result;
    }
    if (result != ModbusError::Success) {
        error = bus->GetErrorDescription(result);
        return -1;
    }
    return 0;
}

int CSignalDataHandler::ReadStatusRegister(int detector, CString& error) {
    // SetDetectorValveState already holds this lock when it gets here through
    // GetDetectorValveStates, so the lock must allow the same thread to enter again.
    CSingleLock lock(&m_lock, TRUE);
    WORD status = 0;
    ModbusErrorCode code = ModbusError::Success;
    if (ReadRegister(SlaveOf(detector), 0, status, error, &code) != 0) {
        // Without a bus, the text from ReadRegister already says so and is kept. Otherwise the
        // bus's plain description is replaced by the string-table text plus the reason.
        if (g_bus.load() != nullptr) {
            error = Text(kStatusReadText) + CModbus::GetErrorText(code);
        }
        return -1;
    }
    // The cache is written after a successful read only, so a failed one leaves the last known
    // status in place.
    m_status[IndexOf(detector)].store(status);
    return 0;
}

// Answers from the cache without bus traffic, so it gives 0 until a status read of the CO2
// detector has succeeded.
int CSignalDataHandler::IsDetectorModel1() const {
    return (m_status[0].load() & kModel1) != 0 ? 1 : 0;
}

int CSignalDataHandler::IsDetectorModel2() const {
    return (m_status[0].load() & kModel2) != 0 ? 1 : 0;
}

int CSignalDataHandler::IsSkateOrOkapiConnected() const {
    return (m_status[0].load() & (kModel1 | kModel2)) != 0 ? 1 : 0;
}

DWORD CSignalDataHandler::GetCachedStatus(int detector) const {
    return m_status[IndexOf(detector)].load();
}

// Asks the detector directly, because the bit can change at any time, and leaves the cache alone.
// A failed read returns 0, the same as no pending activity.
int CSignalDataHandler::IsPowerupActivityPending() {
    WORD status = 0;
    CString ignored;
    if (ReadRegister(kCO2Slave, 0, status, ignored) != 0) {
        return 0;
    }
    return (status & kPowerUpPending) != 0 ? 1 : 0;
}

int CSignalDataHandler::ReadFirmwareVersionRegister(int detector, DWORD& version, CString& error) {
    WORD value = 0;
    if (ReadRegister(SlaveOf(detector), 1, value, error) != 0) {
        return -1;
    }
    m_version.store(value);
    version = value;
    return 0;
}

int CSignalDataHandler::GetDetectorFirmwareVersion(CString& version, CString& error) {
    DWORD value = 0;
    if (ReadFirmwareVersionRegister(0, value, error) != 0) {
        return -1;
    }
    version = FirmwareText(value);
    return 0;
}

// The registers hold whole numbers in fixed steps, and scale is the size of one step: a raw 453
// with 0.1 gives 45.3. After a failed read the value is 0, so the result code must be used to tell
// that from a measured zero.
int CSignalDataHandler::ReadScaled(int reg, float scale, float& value, CString& error) {
    WORD raw = 0;
    if (ReadRegister(kCO2Slave, reg, raw, error) != 0) {
        value = 0.0F;
        return -1;
    }
    value = static_cast<float>(raw) * scale;
    return 0;
}

int CSignalDataHandler::GetRelativeHumidity(float& value, CString& error) {
    return ReadScaled(5, 0.1F, value, error);
}

int CSignalDataHandler::GetGasTemperature(float& value, CString& error) {
    return ReadScaled(6, 0.01F, value, error);
}

int CSignalDataHandler::GetCellPressure(float& value, CString& error) {
    return ReadScaled(7, 0.1F, value, error);
}

int CSignalDataHandler::GetDetectorTemperature(float& value, CString& error) {
    return ReadScaled(8, 0.01F, value, error);
}

int CSignalDataHandler::GetInstantaneousSignal(int detector, WORD& signal, CString& error) {
    ModbusErrorCode code = ModbusError::Success;
    if (ReadRegister(SlaveOf(detector), 8, signal, error, &code) != 0) {
        // The caller's signal is cleared, so an earlier reading is not mistaken for a new one.
        signal = 0;
        if (g_bus.load() != nullptr) {
            error = Text(kSignalReadText) + CModbus::GetErrorText(code);
        }
        return -1;
    }
    return 0;
}

int CSignalDataHandler::SetResetAutoZero(CString& error) {
    Trace(_T("\tSetResetAutoZero MACRO - Skate/Okapi Detector - BEGINS\n"));
    CLocalModbus* bus = g_bus.load();
    // The result starts as failure and becomes 0 only after the write succeeded. Every path runs
    // on to the closing trace line, so BEGINS and ENDS stay paired.
    int result = -1;
    if (bus == nullptr) {
        error = Text(kNoBusText);
    } else if (const ModbusErrorCode code = bus->WriteSingleRegister(kCO2Slave, 4, 0);
               code != ModbusError::Success) {
        error = bus->GetErrorDescription(code);
    } else {
        result = 0;
    }
    Trace(_T("\tSetResetAutoZero MACRO - Skate/Okapi Detector - ENDS\n"));
    return result;
}

int CSignalDataHandler::GetDetectorValveStates(int& valve1, int& valve2, CString& error) {
    // The outcome of this refresh is not passed on: after a failed read, the states come from the
    // last cached word, error holds the reason and the method still returns 0. A status of 0x60
    // reports both valves as 1.
    ReadStatusRegister(0, error);
    const DWORD status = m_status[0].load();
    valve1 = (status & kValve1) != 0 ? 1 : 0;
    valve2 = (status & kValve2) != 0 ? 1 : 0;
    return 0;
}

int CSignalDataHandler::SetDetectorValveState(CString& error, int valve1, int valve2) {
    // Held from reading the current states to writing the new ones, so that two callers changing
    // one valve each do not undo each other's change.
    CSingleLock lock(&m_lock, TRUE);
    int current1 = 0;
    int current2 = 0;
    GetDetectorValveStates(current1, current2, error);
    // -1 keeps a valve as it is. Both valves share one register, so the unchanged one has to be
    // written back with its current state.
    const int on1 = valve1 == -1 ? current1 : (valve1 != 0 ? 1 : 0);
    const int on2 = valve2 == -1 ? current2 : (valve2 != 0 ? 1 : 0);
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        error = Text(kNoBusText);
        return -1;
    }
    // Valve 1 is bit 0 and valve 2 is bit 1. Keeping valve 1 at 1 and switching valve 2 on writes
    // 1 | (1 << 1) = 3.
    const ModbusErrorCode code = bus->WriteSingleRegister(kCO2Slave, 9, static_cast<WORD>(on1 | (on2 << 1)));
    if (code != ModbusError::Success) {
        error = bus->GetErrorDescription(code);
        return -1;
    }
    return 0;
}

ModbusErrorCode CSignalDataHandler::ReadBlock(int slave, int firstReg, CWordArray& block) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        // A bus that disappears between two tries is thus reported as an ordinary failed read.
        return ModbusError::PortNotOpen;
    }
    return bus->ReadOutputRegisters(slave, firstReg, kBlockWords, block, 1);
}

int CSignalDataHandler::ReadBufferedSignal(int detector, CWordArray& points, int requested, CString& error) {
    // A block has 16 words and the first is the count, so at most 15 points can be asked for.
    if (requested > kMaxPoints) {
        error = Text(kTooManyPointsText);
        return -1;
    }
    if (g_bus.load() == nullptr) {
        error = Text(kNoBusText);
        return -1;
    }
    const bool co2 = detector != 1;
    const int slave = SlaveOf(detector);
    const bool trace = PacketTrace();
    CWordArray block;
    block.SetSize(kBlockWords);
    NdirLog(co2, _T("New buf read"));

    ModbusErrorCode code = ModbusError::Success;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (trace) {
            Trace(_T("Reading Signal buffer [0x10]\n"));
        }
        if (attempt == 2) {
            NdirLog(co2, _T("Retrying to read NDIR primary buffer. (Retry count = 1)"));
        }
        code = ReadBlock(slave, kPrimaryBuffer, block);
        // Ends the loop on success or on a failure that a repeat is not meant for; a second
        // retryable failure ends it by the attempt count.
        if (code == ModbusError::Success || !Retryable(code)) {
            break;
        }
    }
    if (code == ModbusError::Success) {
        Trace(_T("Successfully read the signal buffer [0x10]\n"));
        const int result = AssembleSignalPoints(block, points, requested, error);
        // The raw block is logged even if AssembleSignalPoints refused it, so the log shows what
        // the detector sent.
        if (co2) {
            CStateMachineController1::WriteNDIRSignalBufferToLog(block, requested);
        }
        return result;
    }
    // Other codes add no text here, which is why the log line below tests for an empty error.
    if (Retryable(code)) {
        error = Text(kRequestFailedText) + CModbus::GetErrorText(code);
    }
    if (co2) {
        CString line;
        if (error.IsEmpty()) {
            line = _T("Failed to read from the signal buffer [0x10].");
        } else {
            line.Format(_T("New buffer read; error: %s"), error);
        }
        NdirLog(true, line);
    }
    Trace(_T("Failed to read from the signal buffer [0x10]."));
    // Emptying the block before sizing it again discards anything a failed primary read left in
    // it.
    block.RemoveAll();
    block.SetSize(kBlockWords);
    NdirLog(co2, _T("Old buffer read:"));

    // Unlike the primary block, this one is retried after any error. Together the two loops make
    // at most 2 + 5 = 7 block reads.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        Trace(_T("Reading Signal buffer [0x20]\n"));
        if (attempt > 1) {
            CString line;
            line.Format(_T("Retrying to read NDIR Secondary buffer. (Retry count = %d)"), attempt - 1);
            CStateMachineController1::WriteToNDIRLog(line);
        }
        code = ReadBlock(slave, kSecondaryBuffer, block);
        if (code == ModbusError::Success) {
            break;
        }
    }
    if (code != ModbusError::Success) {
        error = Text(kBufferFailedText) + CModbus::GetErrorText(code);
        if (co2) {
            CString line;
            line.Format(_T("Old buffer read; error: %s"), error);
            NdirLog(true, line);
        }
        // No points are left with the caller after a failure; AssembleSignalPoints does the same
        // when it refuses a block.
        points.RemoveAll();
        return -1;
    }
    Trace(_T("Successfully read the signal buffer [0x20]\n"));
    const int result = AssembleSignalPoints(block, points, requested, error);
    if (co2) {
        CStateMachineController1::WriteNDIRSignalBufferToLog(block, requested);
    }
    return result;
}

int CSignalDataHandler::AssembleSignalPoints(const CWordArray& block, CWordArray& points, int requested,
                                             CString& error) {
    const bool trace = PacketTrace();
    // Word 0 is the number of points that follow. An empty block counts as 0 and ends as a success
    // without points.
    const int held = block.GetSize() > 0 ? static_cast<int>(block[0]) : 0;
    // A count the block cannot hold comes from a faulty board: nothing of it is used.
    if (held > kMaxPoints || held >= block.GetSize()) {
        // The count word itself takes a place, so held must be smaller than the block size: a
        // 10-word block can hold 9 points, and a count of 10 is refused.
        CString line;
        line.Format(_T("Mismatch in number of actual points returned. nRegisterArraySize = [%d], ")
                    _T("nNumberOfSignal = [%d]\n"),
                    static_cast<int>(block.GetSize()), held);
        Trace(line);
        if (trace) {
            Trace(_T("+----- BUFFERED SIGNAL READER -----+\n"));
            line.Format(_T("|    Detector returned an invalid signal buffer length of [%d] .\n"), held);
            Trace(line);
        }
        error = Text(kInvalidBufferText);
        points.RemoveAll();
        return -1;
    }
    // The caller gets no more than it asked for and no more than the block holds: 10 requested
    // with 6 held gives 6. A negative request becomes 0, so SetSize is not given a negative size.
    const int count = std::max(0, std::min(requested, held));
    if (trace) {
        Trace(_T("+----- BUFFERED SIGNAL PACKET -----+\n"));
        CString line;
        line.Format(_T("|    Signal Data Details \n\t\tNumber of data retrieved = [%d]\n"), count);
        Trace(line);
    }
    points.RemoveAll();
    points.SetSize(count);
    // Counting from 1 skips the count word, so block[1] becomes points[0].
    for (int i = 1; i <= count; ++i) {
        points[i - 1] = block[i];
        if (trace) {
            CString line;
            line.Format(_T("|   %2d)  %u \n"), i, static_cast<unsigned>(block[i]));
            Trace(line);
        }
    }
    if (trace) {
        Trace(_T("+----- END SIGNAL PACKET -----+\n"));
    }
    return 0;
}
