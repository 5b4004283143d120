#pragma once

// Which audit bit (and user right) guards a change of each configuration
// page without a name, by UnnamedConfigType value. The core writes a page's
// change entry at the level of this bit, and the device host checks the
// requesting user's right against the same bit, so the two never disagree.
// A page is guarded by the bit of the panel screen that edits it; the pages
// that hold nothing (15 to 18) have no bit and no entry.
#include "shared_types/records/users.h"

namespace page_audit {

inline constexpr DWORD kNoBit = 0;

inline constexpr DWORD BitOf(int type) {
    constexpr DWORD kSampleIntro = TOCQ750_AUDIT_CONFIG_SAMPLE_INTRO_MODIFY_CONFIG_SAMPLE_INTRO_SETTINGS;
    constexpr DWORD kAdvanced = TOCQ750_AUDIT_CONFIG_ADV_MODIFY_CONFIG_ADV_SETTINGS;
    constexpr DWORD kSystem = TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS;
    constexpr DWORD kMaintenance = TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT;
    constexpr DWORD kBits[] = {
        kSampleIntro, // 0 at-line autosampler
        kSampleIntro, // 1 manual syringe
        kSampleIntro, // 2 syringe pumps
        kAdvanced,    // 3 CO2 detector
        kAdvanced,    // 4 TNb module
        kAdvanced,    // 5 POC module
        kAdvanced,    // 6 CO2 trap
        kAdvanced,    // 7 heated zones
        kSystem,      // 8 automatic start-up and shut-down
        kSystem,      // 9 preferences
        kSystem,      // 10 reminders
        kSystem,      // 11 LIMS settings
        kSystem,      // 12 sipper
        kSystem,      // 13 XYZ autosampler
        kSystem,      // 14 rotary autosampler
        kNoBit,       // 15
        kNoBit,       // 16
        kNoBit,       // 17
        kNoBit,       // 18
        kAdvanced,    // 19 EPC module (the EPC/EFC module screen)
        kSystem,      // 20 EFC module
        kSampleIntro, // 21 syringe pumps
        kSystem,      // 22 general option (next boot)
        kSystem,      // 23 data transfer
        kSystem,      // 24 device general settings
        kSystem,      // 25 solids
        kAdvanced,    // 26 drain
        kAdvanced,    // 27 EPC/EFC check limits
        kAdvanced,    // 28 peak detection
        kAdvanced,    // 29 printer
        kAdvanced,    // 30 RW/RB settings
        kSystem,      // 31 device ports
        kSystem,      // 32 CSV output
        kMaintenance, // 33 EFC carrier gas (EFC calibration)
        kSampleIntro, // 34 solids CRDS
    };
    return type >= 0 && type < static_cast<int>(sizeof(kBits) / sizeof(kBits[0])) ? kBits[type] : kNoBit;
}

} // namespace page_audit
