#pragma once

// The rotary autosampler at address 0x34: firmware version (0), status (1),
// command (2: the value 1 << (n - 1) runs command n: 1 abort, 3 test all
// vials, 6 home the needle, 7 home the tray in X (retract), 8 home the tray
// in theta, 9 extend the tray), stirrer (3), current vial (4, 0 while the
// tray is in), go to vial (5, 999 the wash station), needle depth (7), its
// set point (8), stirrer speed (13), wash and waste pumps (14, 15).
//
// Movements take platform time and show a busy bit of 0x3C meanwhile; the
// home bits (needle 0x40, theta 0x80, X 0x100) and the position registers
// change when a movement ends. The stirrer and pump bits (0x200, 0x400,
// 0x800) follow their registers. The cover (0x2) and the error bits (tray
// 0x1000, theta 0x2000, needle 0x4000) are set by the scenario, a test or
// the control socket. While the needle is down, the vial under it is what
// the plant's syringe draws from.
#include <mutex>

#include "platform/os/wintypes.h"
#include "sim/instrument/boards/main_board.h"

namespace sim {

class RotarySamplerBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x34;
    static constexpr std::uint16_t kFirmware = 0;
    static constexpr std::uint16_t kStatus = 1;
    static constexpr std::uint16_t kCommand = 2;
    static constexpr std::uint16_t kStirrer = 3;
    static constexpr std::uint16_t kVial = 4;
    static constexpr std::uint16_t kGoToVial = 5;
    static constexpr std::uint16_t kDepth = 7;
    static constexpr std::uint16_t kDepthSetPoint = 8;
    static constexpr std::uint16_t kStirrerSpeed = 13;
    static constexpr std::uint16_t kWashPump = 14;
    static constexpr std::uint16_t kWastePump = 15;

    static constexpr std::uint16_t kCoverOffBit = 0x0002;
    static constexpr std::uint16_t kTrayBusy = 0x0004;
    static constexpr std::uint16_t kXBusy = 0x0008;
    static constexpr std::uint16_t kNeedleBusy = 0x0010;
    static constexpr std::uint16_t kTestBusy = 0x0020;
    static constexpr std::uint16_t kNeedleHome = 0x0040;
    static constexpr std::uint16_t kThetaHome = 0x0080;
    static constexpr std::uint16_t kXHome = 0x0100;
    static constexpr std::uint16_t kStirrerOn = 0x0200;
    static constexpr std::uint16_t kWashPumpOn = 0x0400;
    static constexpr std::uint16_t kWastePumpOn = 0x0800;
    static constexpr std::uint16_t kErrorBits = 0x1000 | 0x2000 | 0x4000;

    static constexpr std::uint16_t kWashStation = 999;
    static constexpr std::uint16_t kDefaultFirmware = 203;

    // Platform time of the movements.
    static constexpr DWORD kVialMs = 3000;
    static constexpr DWORD kNeedleMs = 1000;
    static constexpr DWORD kHomeMs = 2000;
    static constexpr DWORD kTrayMs = 1500;
    static constexpr DWORD kTestAllMs = 20000;

    // The cover and error bits come from the plant's scenario.
    explicit RotarySamplerBoard(PlantAccess plant);

    // The status register shows a change from its next read on (the bank's
    // lock is never taken after the board's own).
    void SetCoverOff(bool off);
    // Only the tray, theta and needle error bits are taken.
    void SetErrorBits(std::uint16_t bits);
    // Movements still take their time but never arrive: the positions and
    // home bits stay as they were.
    void SetStuck(bool stuck);
    // The vial the needle is in, 0 when up or with the tray in.
    int VialUnderNeedle() const;
    // Commands written to register 2 (their values), oldest first.
    std::vector<std::uint16_t> Commands() const;

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    enum class Move { None, Vial, Needle, HomeNeedle, HomeX, HomeTheta, Extend, TestAll };

    void Start(Move move, std::uint16_t target, DWORD ms, std::uint16_t busyBit);
    // Ends a movement whose time has passed and sets the registers; the
    // plant's vial follows when it changes.
    void Update();
    void Arrive();
    void Publish();
    int VialUnderNeedleLocked() const;

    PlantAccess m_plant;
    mutable std::mutex m_mutex; // taken after the bank's lock, never before
    bool m_coverOff = false;
    std::uint16_t m_errors = 0;
    bool m_stuck = false;
    std::uint16_t m_homes = kNeedleHome | kThetaHome | kXHome;
    bool m_extended = false;
    std::uint16_t m_trayVial = 1; // the vial at the needle when the tray is out
    std::uint16_t m_depth = 0;
    Move m_move = Move::None;
    std::uint16_t m_target = 0;
    std::uint16_t m_busyBit = 0;
    DWORD m_moveStart = 0;
    DWORD m_moveMs = 0;
    int m_plantVial = 0;
    std::vector<std::uint16_t> m_commands;
};

} // namespace sim
