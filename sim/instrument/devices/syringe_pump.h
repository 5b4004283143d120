#pragma once

// The simulated syringe pump ("/1" commands): a plunger of 0 to 48000 steps
// on an eight-port valve, the configuration values ~V and ~Y, a version
// text. A program of steps ending in R runs for the time its strokes take
// at the set speed (busy '@' meanwhile, then ready '`') and moves liquid in
// the plant's syringe barrel through the ports at once; a step the pump
// cannot make answers an error letter and runs nothing.
#include "sim/instrument/devices/text_device_model.h"

#include "platform/os/wintypes.h"

namespace sim {

class SyringePump : public TextDeviceModel {
public:
    static constexpr int kFullStroke = 48000;
    static constexpr int kPorts = 8;
    static constexpr DWORD kValveTurnMs = 500;
    static constexpr DWORD kResetMs = 1000;
    static constexpr const char* kVersionData = "P12345";

    SyringePump(TextPlantAccess plant, int syringeSizeUl);

    // Plunger time of a stroke: 5000 ms for a full stroke at V 10000.
    static DWORD StrokeMs(long long steps, int speed);

    // The pump's configuration values as a fresh pump holds them.
    void SetConfigValues(int tildeV, int tildeY);
    int Position() const;
    int Port() const;
    int Backlash() const;

private:
    std::string Reply(std::string_view command, const TextFaults& faults) override;
    std::string Status(char status, const std::string& data = {}) const;
    char RunProgram(std::string_view program);
    bool Busy() const;
    void MoveTo(int position);

    TextPlantAccess m_plant;
    const int m_syringeSizeUl;
    int m_position = 0;
    int m_port = 7;
    int m_speed = 10000;
    int m_backlash = 0;
    int m_tildeV = 0;
    int m_tildeY = 0;
    DWORD m_busyFrom = 0;
    DWORD m_busyMs = 0;
};

} // namespace sim
