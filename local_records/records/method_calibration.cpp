/*
 * Decides which primary analyses belong to a pair of oxidation mode and analysis mode, and words
 * the changes of replicate exclusions between two states of a method. KeptPrimaryAnalyses returns
 * a bit mask that IsKept then tests for a single primary analysis. ExclusionChangeLines pairs the
 * analyses and standards of both states by position and leaves the text of each standard to
 * StandardLines. Nothing is kept between calls.
 */
#include "local_records/records/method_calibration.h"

#include "local_records/records/methods_text_ids.h"
#include "local_records/settings/record_file_frame.h"

namespace method_calibration {
namespace {

// The primary values serve as mask bits here, so IsKept works only while none of them shares a bit
// with another.
constexpr DWORD TIC = PRIMARY_TIC;
constexpr DWORD TOC = PRIMARY_TOC;
constexpr DWORD TC = PRIMARY_TC;
constexpr DWORD POC = PRIMARY_POC;
constexpr DWORD TNB = PRIMARY_TNB;
constexpr DWORD ALL = kAllAnalyses;

// Analysis modes 0 to 20; every other mode keeps all.
constexpr int kTableModes = 21;

// The position is the numeric analysis mode: entry 7, for example, keeps TIC and POC. If
// kTableModes grows without new entries, the added places hold 0 and not ALL.
constexpr DWORD kWetChemistry[kTableModes] = {
    TIC | TOC, TIC, POC, TOC, TC,  ALL, ALL, TIC | POC, TIC | TOC, TIC | TOC | POC, ALL, TOC | POC,
    ALL,       ALL, ALL, ALL, ALL, ALL, ALL, ALL,       ALL,
};

// Differs from the wet chemistry table at mode 6 and at modes 12 to 19, which are narrowed here.
constexpr DWORD kCombustion[kTableModes] = {
    TIC | TOC,
    TIC,
    POC,
    TOC,
    TC,
    ALL,
    TC,
    TIC | POC,
    TIC | TOC,
    TIC | TOC | POC,
    ALL,
    TOC | POC,
    TIC | TC,
    TNB,
    TOC | TNB,
    TC | TNB,
    TIC | TOC | TNB,
    TIC | TOC | POC | TNB,
    TOC | POC | TNB,
    TIC | TC | TNB,
    ALL,
};

DWORD Solids(AnalysisMode mode) {
    switch (mode) {
    case AM_TC:
        return TC;
    case AM_TIC_TC_MINUS_TOC:
        return TOC | TC;
    default:
        return ALL;
    }
}

// The standard's own lines, or the one line that replaces them when all of
// its replicates became excluded or all became included.
CString StandardLines(const TOCMthCalibAnaStd& before, const TOCMthCalibAnaStd& after, int standardNo) {
    CString lines;
    const CString excluded = record_text::Load(methods_text::kExcluded);
    const CString included = record_text::Load(methods_text::kIncluded);
    const CString format = record_text::Load(methods_text::kReplicateChanged);
    POSITION beforePos = before.lstReplicates.GetHeadPosition();
    POSITION afterPos = after.lstReplicates.GetHeadPosition();
    // Replicates are compared by position, and those beyond the end of the shorter list give no
    // line.
    for (int replicateNo = 1; beforePos != nullptr && afterPos != nullptr; ++replicateNo) {
        const TOCMthCalibAnaStdRepl* was = before.lstReplicates.GetNext(beforePos);
        const TOCMthCalibAnaStdRepl* now = after.lstReplicates.GetNext(afterPos);
        // Both flags are reduced to true or false first, so two different non-zero values are no
        // change.
        if (was != nullptr && now != nullptr && (was->bExcluded != 0) != (now->bExcluded != 0)) {
            lines.AppendFormat(format.GetString(), replicateNo, standardNo,
                               now->bExcluded != 0 ? excluded : included);
        }
    }
    const auto count = [](const TOCMthCalibAnaStd& standard, int& excludedCount) {
        excludedCount = 0;
        for (POSITION pos = standard.lstReplicates.GetHeadPosition(); pos != nullptr;) {
            const TOCMthCalibAnaStdRepl* replicate = standard.lstReplicates.GetNext(pos);
            excludedCount += replicate != nullptr && replicate->bExcluded != 0 ? 1 : 0;
        }
        return static_cast<int>(standard.lstReplicates.GetCount());
    };
    int excludedBefore = 0;
    int excludedNow = 0;
    const int countBefore = count(before, excludedBefore);
    const int countNow = count(after, excludedNow);
    if (countNow == 0) {
        return lines;
    }
    const bool allBefore = countBefore > 0 && excludedBefore == countBefore;
    // Format replaces the lines gathered so far. Of three replicates, going from one excluded to
    // three leaves the single line for the standard, while going from one to two keeps the
    // replicate's own line. A standard that was fully excluded before and still is gives no text.
    if (excludedNow == countNow && !allBefore) {
        lines.Format(record_text::Load(methods_text::kStandardExcluded).GetString(), standardNo);
    } else if (excludedBefore > 0 && excludedNow == 0) {
        lines.Format(record_text::Load(methods_text::kStandardIncluded).GetString(), standardNo);
    }
    return lines;
}

} // namespace

DWORD KeptPrimaryAnalyses(TOCOxidationMode oxidationMode, AnalysisMode analysisMode) {
    const int index = static_cast<int>(analysisMode);
    // The range check covers negative values too, so no mode can index outside the tables.
    const bool tabled = index >= 0 && index < kTableModes;
    switch (oxidationMode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        return tabled ? kWetChemistry[index] : ALL;
    case OXIDATION_MODE_COMBUSTION:
        return tabled ? kCombustion[index] : ALL;
    case OXIDATION_MODE_SOLIDS:
        return Solids(analysisMode);
    default:
        return ALL;
    }
}

bool IsKept(DWORD kept, PrimaryAnalysisMode primary) {
    // A full mask accepts even values outside the five primary analyses, which every narrower mask
    // refuses below.
    if (kept == ALL) {
        return true;
    }
    switch (primary) {
    case PRIMARY_TIC:
    case PRIMARY_TOC:
    case PRIMARY_TC:
    case PRIMARY_POC:
    case PRIMARY_TNB:
        return (kept & static_cast<DWORD>(primary)) != 0;
    default:
        return false;
    }
}

CString ExclusionChangeLines(const TOCMethodStruct& before, const TOCMethodStruct& after) {
    CString lines;
    POSITION beforeAna = before.lstCalibAna.GetHeadPosition();
    POSITION afterAna = after.lstCalibAna.GetHeadPosition();
    while (beforeAna != nullptr && afterAna != nullptr) {
        const TOCMthCalibAnaStruct* was = before.lstCalibAna.GetNext(beforeAna);
        const TOCMthCalibAnaStruct* now = after.lstCalibAna.GetNext(afterAna);
        // Both positions have already moved on, so skipping a null entry keeps the later pairs
        // aligned.
        if (was == nullptr || now == nullptr) {
            continue;
        }
        POSITION beforeStd = was->lstStandards.GetHeadPosition();
        POSITION afterStd = now->lstStandards.GetHeadPosition();
        // Numbering restarts at 1 for each analysis, and a null standard still uses up its number,
        // so the numbers in the text match list positions.
        for (int standardNo = 1; beforeStd != nullptr && afterStd != nullptr; ++standardNo) {
            const TOCMthCalibAnaStd* wasStd = was->lstStandards.GetNext(beforeStd);
            const TOCMthCalibAnaStd* nowStd = now->lstStandards.GetNext(afterStd);
            if (wasStd != nullptr && nowStd != nullptr) {
                lines += StandardLines(*wasStd, *nowStd, standardNo);
            }
        }
    }
    return lines;
}

} // namespace method_calibration
