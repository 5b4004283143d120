#pragma once

// What entering and leaving gas saver mode share: the texts shown on the
// panel's first machine, the heater, EPC and EFC set points with their
// system errors, the valves of normal operation and the settings reads.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/status/status_enums.h"

class CState1;

namespace gas_saver {

inline constexpr int kShutdownActivity = 19;
inline constexpr int kGasSaverModeActivity = 58;
inline constexpr DWORD kEPCBit = 0x40000;
inline constexpr DWORD kEFCBit = 0x80000;

// The current state of the machine the panel shows first: its texts are
// kept and put back, and Show sets new ones.
class ShownState {
public:
    ShownState();
    void Save();
    void Show(UINT message, UINT detail, MessageType type = MSG_TYPE_TEXT);
    void PutBack();
    CState1* State() const { return m_state; }

private:
    CState1* m_state = nullptr;
    CString m_message;
    MessageType m_type = MSG_TYPE_TEXT;
    CString m_detail;
};

// Reads the automatic start-up settings as `user`: the service's result, -1
// without the service.
int ReadAutoStartup(const CString& user, CTOCCnfgAutoStartup& settings);

// The heaters: wet chemistry chamber 1 and 2 (each when enabled),
// combustion heater 0 and the TC furnace, to 0 or to the configured
// temperatures. Each failure raises its system error; the first one is
// returned as the heater's place in that order (1 chamber 1, 2 chamber 2,
// 3 combustion chamber 1, 4 TC furnace) with its message in `error`, and
// with `stopAtFirst` the others are not tried. 0 when all succeeded.
int SetHeaters(const TOCConfigStruct& config, int mode, bool toZero, bool stopAtFirst, CString& error);
// EPC / EFC set point with its system error; the driver's result.
int SetEPC(float psi, CString& error);
int SetEFC(float flow, CString& error);
// The valves of normal operation (results ignored); `solidsSelect` is S.
void SetNormalValves(const TOCConfigStruct& config, int mode, int solidsSelect);
// Whether the configuration uses the solids module and the INI says one is
// there.
bool UsesSolidsModule(const TOCConfigStruct& config);

// The EPC's deviation from its set point in percent, the difference
// truncated to whole psi first.
float EPCDeviationPercent(float setPoint, float reading);
// Waits up to 30000 ms from `start` for the EPC to come within the EPC/EFC
// acceptance criterion: 0 settled; -6 (system error 0x40000 raised) when a
// deviation was seen or no reading succeeded in time.
int WaitForEPCToSettle(float setPoint, DWORD start);

} // namespace gas_saver
