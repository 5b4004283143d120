/*
 * Drives slave 0x14 through a register cache shared by the whole process. Read and Write go to the
 * bus first and store a value in g_cache only after the transfer succeeded. A change of expansion
 * relays reads the relay register, edits the requested bits in the cache and writes the result
 * back, all under g_relayLock. The built-in relays take another path, as bits of the main board's
 * control register through CHardware. SetLocalModbus has to come before the first transfer, since
 * g_bus starts out null.
 */
#include "analyzer_engine/bus/ext_io_module.h"

#include <array>
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/small_board_access.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNotAttachedText = 3102;
constexpr UINT kNotVerifiedText = 3103;
constexpr UINT kRelayStatusText = 3104;
constexpr UINT kConnectProperlyText = 3105;
constexpr UINT kNotRespondingText = 3106;
constexpr UINT kNotConnectedText = 3107;
constexpr int kInstallReads = 3;
// Control register bits (from 1) of the built-in relays: outputs 0x10 and
// 0x20, inputs 0x4 and 0x8.
constexpr int kBuiltInOutput1Bit = 5;
constexpr int kBuiltInOutput2Bit = 6;
constexpr int kBuiltInInput1Bit = 3;
constexpr int kBuiltInInput2Bit = 4;
constexpr int kCachedRegisters = 8;

std::atomic<CLocalModbus*> g_bus{nullptr};
std::array<std::atomic<WORD>, kCachedRegisters> g_cache{};
// Held over the read, change and write of the relay register, so that two
// threads switching different relays never drop each other's bits.
std::mutex g_relayLock;

void Cache(int reg, WORD value) {
    if (reg >= 0 && reg < kCachedRegisters) {
        g_cache[static_cast<std::size_t>(reg)].store(value);
    }
}

// After a failed transfer the cache keeps its earlier value. `code` is for callers that must tell
// a time-out from other errors.
int Read(int reg, WORD& value, CString& text, ModbusErrorCode* code = nullptr) {
    if (small_board::ReadRegister(g_bus.load(), CExtIOModule::kSlave, reg, value, text, code) != 0) {
        return -1;
    }
    Cache(reg, value);
    return 0;
}

int Write(int reg, WORD value, CString& text) {
    if (small_board::WriteRegister(g_bus.load(), CExtIOModule::kSlave, reg, value, text) != 0) {
        return -1;
    }
    Cache(reg, value);
    return 0;
}

// Any state other than 0 switches on, so callers must filter out -1 (leave) first; passed on, it
// would switch the relay on.
int SwitchControlBit(int bit, int state) {
    return CHardware::GetInstance()->SetIORegisterBit(CHardware::kControlRegister, bit,
                                                      state != 0 ? TRUE : FALSE);
}

// The default branch answers for relay 6, but also for any number outside 3 to 6, so callers must
// stay in that range.
bool RelayEnabled(const TOCConfigStruct& config, int relay) {
    switch (relay) {
    case 3:
        return config.bExpansionOutputExternalRelay3 != FALSE;
    case 4:
        return config.bExpansionOutputExternalRelay4 != FALSE;
    case 5:
        return config.bExpansionOutputExternalRelay5 != FALSE;
    default:
        return config.bExpansionOutputExternalRelay6 != FALSE;
    }
}

bool ValidLine(int line) {
    return line >= 1 && line <= 4;
}

} // namespace

CExtIOModule* CExtIOModule::GetInstance() {
    return SingleInstance<CExtIOModule>::Get();
}

// The cached registers go back to 0 with the instance, but g_bus stays set, so a later instance
// still has its bus.
void CExtIOModule::Release() {
    SingleInstance<CExtIOModule>::Release();
    for (std::atomic<WORD>& entry : g_cache) {
        entry.store(0);
    }
}

CLocalModbus* CExtIOModule::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
    return bus;
}

// Probes by reading the relay register. A time-out ends the loop at once, because a module that is
// not there would only cost two more waits; other errors are tried again. A success leaves `text`
// as it was and refreshes the cached relay register.
int CExtIOModule::IsInstalled(CString& text) {
    for (int read = 1; read <= kInstallReads; ++read) {
        WORD value = 0;
        ModbusErrorCode code = ModbusError::Success;
        CString busText;
        if (Read(kRelayRegister, value, busText, &code) == 0) {
            return 1;
        }
        if (code == ModbusError::TimeOut) {
            text = TOCGenUtil::LoadStringW(kNotConnectedText);
            return 0;
        }
    }
    text = TOCGenUtil::LoadStringW(kNotRespondingText);
    return -1;
}

int CExtIOModule::GetAtLineSamplerStatus(CString& text) {
    WORD status = 0;
    if (Read(kStatusRegister, status, text) != 0) {
        return -1;
    }
    return (status & kAtLineAttached) != 0 ? 1 : 0;
}

ModbusErrorCode CExtIOModule::GetOutputRelayStatus(WORD& mask, CString& text) {
    // Reading fills the cache too, so without the lock it could overwrite bits that
    // SetOutputRelays has edited but not yet written.
    std::lock_guard lock(g_relayLock);
    ModbusErrorCode code = ModbusError::Success;
    CString busText;
    if (Read(kRelayRegister, mask, busText, &code) != 0) {
        text = TOCGenUtil::LoadStringW(kRelayStatusText) + TOCGenUtil::LoadStringW(kConnectProperlyText);
        // Without a bus there is no code; the read still failed.
        return code != ModbusError::Success ? code : ModbusError::PortNotOpen;
    }
    return ModbusError::Success;
}

int CExtIOModule::SetOutputRelays(int builtIn1, int builtIn2, int relay3, int relay4, int relay5, int relay6,
                                  int onlyEnabled, CString& text) {
    int result = 0;
    if (builtIn1 != -1) {
        result = SwitchControlBit(kBuiltInOutput1Bit, builtIn1);
    }
    if (builtIn2 != -1) {
        result = SwitchControlBit(kBuiltInOutput2Bit, builtIn2);
    }
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        return -1;
    }
    // Relay n sits at index n - 3.
    const int requests[] = {relay3, relay4, relay5, relay6};
    // Finds out first whether an expansion relay is to change at all, so that a call for built-in
    // relays alone causes no traffic to the module and does not fail when it is absent.
    bool any = false;
    for (int relay = 3; relay <= 6; ++relay) {
        any = any || (requests[relay - 3] != -1 && (onlyEnabled != 1 || RelayEnabled(config, relay)));
    }
    if (!any) {
        return result;
    }
    // The relays not asked keep the state the module reports now, not a
    // state remembered from an earlier change.
    std::lock_guard lock(g_relayLock);
    WORD current = 0;
    // Read matters here for filling g_cache, which the loop below edits; `current` is not used
    // further.
    if (Read(kRelayRegister, current, text) != 0) {
        return -1;
    }
    // Relay n is bit n - 2 of the register. With 0x0005 read, relay3 = 0 and relay4 = 1, bit 1 is
    // cleared (0x0004) and bit 2 set, so 0x0006 is written in one transfer.
    for (int relay = 3; relay <= 6; ++relay) {
        const int request = requests[relay - 3];
        if (request != -1 && (onlyEnabled != 1 || RelayEnabled(config, relay))) {
            SetCachedRelayBit(kRelayRegister, relay - 2, request != 0 ? 1 : 0);
        }
    }
    return Write(kRelayRegister, g_cache[kRelayRegister].load(), text);
}

// Changes the cache only; nothing reaches the module until the register is written. Arguments out
// of range are ignored and still return 0. The load and the store are separate steps, so a caller
// has to hold g_relayLock, as SetOutputRelays does.
int CExtIOModule::SetCachedRelayBit(int reg, int bit, int value) {
    if (reg < 0 || reg >= kCachedRegisters || bit < 1 || bit > 16 || (value != 0 && value != 1)) {
        return 0;
    }
    const WORD mask = static_cast<WORD>(1U << (bit - 1));
    std::atomic<WORD>& entry = g_cache[static_cast<std::size_t>(reg)];
    entry.store(static_cast<WORD>(value == 1 ? entry.load() | mask : entry.load() & ~mask));
    return 0;
}

int CExtIOModule::SetBuiltInInputRelays(int relay1, int relay2, CString& /*text*/) {
    if (relay1 != -1) {
        SwitchControlBit(kBuiltInInput1Bit, relay1);
    }
    if (relay2 != -1) {
        SwitchControlBit(kBuiltInInput2Bit, relay2);
    }
    return 0;
}

// The mask replaces the whole register, so the bits of valves that should stay open must be passed
// along.
int CExtIOModule::SetAtLineValves(WORD mask) {
    CString text;
    return Write(kAtLineValveRegister, mask, text);
}

int CExtIOModule::GetAtLineValves(WORD& mask) {
    CString text;
    return Read(kAtLineValveRegister, mask, text);
}

// Probes the module before writing, so that a missing module can be told from a failed write. A
// line outside 1 to 4 returns -1 and leaves `text` alone.
int CExtIOModule::SetAnalogOutput(int line, WORD count, CString& text) {
    if (!ValidLine(line)) {
        return -1;
    }
    CString installText;
    switch (IsInstalled(installText)) {
    case 1:
        return Write(kAnalogBase + line, count, text);
    case 0:
        text = TOCGenUtil::LoadStringW(kNotAttachedText);
        return 0;
    default:
        // A module that answers wrongly is a failure, not a missing module.
        text = TOCGenUtil::LoadStringW(kNotVerifiedText) + installText;
        return -1;
    }
}

// Does not probe first as SetAnalogOutput does: a missing module shows up here as -1 with the bus
// text.
int CExtIOModule::GetAnalogOutput(int line, WORD& count, CString& text) {
    if (!ValidLine(line)) {
        return -1;
    }
    return Read(kAnalogBase + line, count, text);
}
