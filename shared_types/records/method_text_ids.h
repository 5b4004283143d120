#pragma once

// Numbers of the texts that the method, sequence and result records read from
// the host program's text module: device_host_text in the device programs,
// panel_text in the panel (the build with PANEL_TYPES).
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/util/toc_gen_util.h"

struct RecordTextIdSet {
    UINT sample;         // "Sample"
    UINT qcFirst;        // "QC #1" to "QC #4" follow each other
    UINT chkStdFirst;    // check standards 1 to 10 follow each other
    UINT reagentBlank;   // "Reagent Blank"
    UINT standard;       // "Std#%d"
    UINT reagentWater;   // "RW"
    UINT qcBlank;        // "QC Blank"
    UINT cleanUp;        // "Clean Up"
    UINT benzoquinone;   // "500 ppb Benzoquinone"
    UINT sucrose;        // "500 ppb Sucrose"
    UINT sideVial;       // "S%d"
    UINT rinse;          // "Rinse"
    UINT qcVial;         // "QC#%d"
    UINT addlDilution;   // "ADIL="
    UINT manualDilution; // "MDIL="
    UINT sstSample;      // "SST Sample"
    // The verdict texts of StatusNotes 0 and 2 to 13, in that order (1 has a
    // fixed text).
    UINT notes[13];
};

inline constexpr RecordTextIdSet kDeviceRecordTextIds{
    1767,
    1771,
    1776,
    1786,
    1738,
    1768,
    1775,
    1787,
    1769,
    1770,
    3088,
    1739,
    1740,
    4191,
    4252,
    4246,
    {1754, 1755, 1756, 1758, 1759, 1760, 1761, 1762, 1763, 1764, 1765, 1766, 1757}};

inline constexpr RecordTextIdSet kPanelRecordTextIds{
    57636,
    57640,
    57645,
    57655,
    57618,
    57637,
    57644,
    57656,
    57638,
    57639,
    57712,
    57619,
    57620,
    57904,
    57922,
    57921,
    {57623, 57624, 57625, 57627, 57628, 57629, 57630, 57631, 57632, 57633, 57634, 57635, 57626}};

#ifdef PANEL_TYPES
inline constexpr const RecordTextIdSet& kRecordTextIds = kPanelRecordTextIds;
#else
inline constexpr const RecordTextIdSet& kRecordTextIds = kDeviceRecordTextIds;
#endif

// A text of the module with one number in it ("Std#%d"). The text is our
// own module's, never outside input, so it may serve as the format.
inline CString FormatRecordText(UINT id, int number) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id).GetString(), number);
    return text;
}
