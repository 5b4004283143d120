#pragma once

// The simulated XYZ autosampler ("^1" commands, replies "^0" + data + CR,
// status and last error behind '|'): HOME, TRAY, TUBE, STD, DOWN, UP, PARK
// and the wash pump run for a fixed time (STATUS "0" meanwhile, then "1");
// a command the sampler cannot carry out answers "Error-0nn" and leaves the
// status at "E" with the code for LASTERR. While the needle is down the
// plant's vial under the needle is the tube or standard vial it is in.
#include "sim/instrument/devices/text_device_model.h"

#include "platform/os/wintypes.h"

namespace sim {

class XyzSampler : public TextDeviceModel {
public:
    static constexpr int kMaxDown = 160;
    static constexpr int kRows = 12;   // first TUBE number 0..11
    static constexpr int kColumns = 8; // second TUBE number 0..7
    static constexpr int kStandards = 8;
    static constexpr DWORD kHomeMs = 3000;
    static constexpr DWORD kTravelMs = 1500;
    static constexpr DWORD kNeedleMs = 500;
    static constexpr DWORD kSettingMs = 100;
    static constexpr const char* kVersion = "XYZ 2.05";

    explicit XyzSampler(TextPlantAccess plant);

    // The vial the needle is in, 0 when up or over none.
    int VialUnderNeedle() const;
    int LastError() const;

private:
    std::string Reply(std::string_view command, const TextFaults& faults) override;
    // The time of a movement, or an error code (negative) when it cannot be made.
    int Movement(std::string_view command, DWORD& ms);
    bool Busy() const;
    void UpdateVial();

    TextPlantAccess m_plant;
    int m_vial = 0;  // tube 1..96 or standard 1001.., 0 wash or home
    int m_depth = 0; // 0 up
    int m_lastError = 0;
    bool m_fault = false;
    bool m_stuck = false; // the last movement never ends (until the fault is cleared)
    DWORD m_busyFrom = 0;
    DWORD m_busyMs = 0;
};

} // namespace sim
