/*
 * Turns the numeric codes of settings, samples and test outcomes into the words that reports
 * print. Codes that count up from 0 go through Indexed, where the place in the list is the code;
 * scattered codes go through Lookup as explicit pairs; some switches fetch their words with
 * LoadText by number. Apart from the analysis mode, which is handed to AnalysisModeName, an
 * unknown code gets a fallback text, so callers see no error.
 */
#include "report_printer/printer_service.h"

#include "report_printer/report_output.h"
#include "shared_types/util/analysis_mode.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <initializer_list>
#include <utility>

namespace {

// The text of a value from a table of (value, text); `other` for the rest.
CString Lookup(int value, std::initializer_list<std::pair<int, const char16_t*>> table,
               const char16_t* other) {
    // The scan stops at the first match, so a value listed twice would keep its first text.
    for (const auto& [key, text] : table) {
        if (key == value) {
            return CString(text);
        }
    }
    return CString(other);
}

// The text of 0 to n - 1 from a list; `other` for the rest.
CString Indexed(int value, std::initializer_list<const char16_t*> texts, const char16_t* other) {
    // The sign is tested first, so the cast sees only values from 0 up. With two texts, 0 and 1
    // pass, while -1 and 2 give `other`.
    if (value < 0 || static_cast<size_t>(value) >= texts.size()) {
        return CString(other);
    }
    return CString(texts.begin()[value]);
}

constexpr const char16_t* kInvalid = u"Invalid Selection";
constexpr const char16_t* kInvalidTray = u"Invalid Tray Type";

} // namespace

// The order of the list is the meaning of the code: swapping the two entries would print the wrong
// unit with no compile error.
CString CPrinterService::GetStringFromVol(int value) {
    return Indexed(value, {u"ml", u"ul"}, u"");
}

CString CPrinterService::GetStringFromConc(int value) {
    return Indexed(value, {u"ppm", u"ppb", u"mgC"}, u"");
}

// These codes start at 1, hence pairs instead of a list; 0 falls through to "UnKnown".
CString CPrinterService::GetStringFromOxidationMode(int value) {
    return Lookup(value, {{1, u"Wet-Chemistry"}, {2, u"Combustion"}, {3, u"Solids"}}, u"UnKnown");
}

CString CPrinterService::GetStringFromAnalysisMode(int value) {
    return CString(AnalysisModeName(value));
}

// The keys are single bits and are compared whole: 3, which is 1 and 2 combined, matches no entry
// and gives empty text.
CString CPrinterService::GetStringFromPrimaryAnalysisMode(int value) {
    return Lookup(value, {{1, u"TIC"}, {2, u"TOC"}, {4, u"TC"}, {8, u"POC"}, {16, u"TNb"}}, u"");
}

CString CPrinterService::GetStringFromPassFailAction(int value) {
    return Indexed(value, {u"Continue", u"Prompt", u"Abort", u"Rerun"}, u"");
}

CString CPrinterService::GetStringFromCalibCriteria(int value) {
    return Indexed(value, {u"Recovery(%)", u"Std. Deviation"}, u"");
}

// The empty entries at 19, 21 and 25 hold their places so that later texts keep their codes:
// "CkStd10" is 15, but "CkStd11" is 26. New texts must not shift the ones after them.
CString CPrinterService::GetStringFromSampleType(int value) {
    return Indexed(value, {u"Spl",    u"Cal",     u"QC1",    u"QC2",     u"QC3",    u"QC4",     u"CkStd1",
                           u"CkStd2", u"CkStd3",  u"CkStd4", u"CkStd5",  u"CkStd6", u"CkStd7",  u"CkStd8",
                           u"CkStd9", u"CkStd10", u"Blank",  u"Std",     u"QC Blk", u"",        u"CleanUp",
                           u"",       u"RW",      u"Benzo",  u"Sucrose", u"",       u"CkStd11", u"CkStd12"},
                   u"");
}

CString CPrinterService::GetStringFromSampleIntro(int value) {
    // Solids is handled ahead of the list because its text depends on the configuration, read at
    // each call; without the module the result is empty.
    if (value == SI_SOLIDS) {
        return CTOCQ750IniConfig::GetInstance()->SolidsModulePresent ? CString(u"Solids") : CString();
    }
    return Indexed(value,
                   {u"", u"Rotary Autosampler", u"XYZ Autosampler", u"Manual Syringe", u"Sipper",
                    u"At-Line Autosampler"},
                   u"");
}

// The key is the size itself, so a size outside the table, such as 250, gives "Invalid Selection"
// and not its number.
CString CPrinterService::GetStringFromSyringeSize(int value) {
    return Lookup(value,
                  {{-1, u"Not Selected"},
                   {0, u"0"},
                   {5, u"5"},
                   {100, u"100"},
                   {500, u"500"},
                   {1000, u"1000"},
                   {2500, u"2500"},
                   {5000, u"5000"},
                   {10000, u"10000"},
                   {25000, u"25000"}},
                  kInvalid);
}

// Codes 15 to 19 are inside the list but empty, so they print nothing, while 20 and above or a
// negative code print "Invalid Selection".
CString CPrinterService::GetStringFromRelayPurpose(int value) {
    return Indexed(value,
                   {u"Not Selected",
                    u"Remote Start",
                    u"Remote Stop",
                    u"System Error",
                    u"End of Sequence",
                    u"End of Sample",
                    u"End of Replicate",
                    u"Conc.-TIC",
                    u"Conc.-TOC",
                    u"Conc.-TC",
                    u"Conc.-TNb",
                    u"Conc.-POC",
                    u"Fail-CK Std",
                    u"Fail-QC",
                    u"Fail-Calibration",
                    u"",
                    u"",
                    u"",
                    u"",
                    u""},
                   kInvalid);
}

CString CPrinterService::GetStringFromRelayInpurFreq(int value) {
    return Indexed(value, {u"Not Selected", u"Once Per Sample", u"Once Per Sequence", u"Once Per Replicate"},
                   kInvalid);
}

CString CPrinterService::GetStringFromResetAlarmsAfter(int value) {
    switch (value) {
    case 0:
        return CString(u"Not Selected");
    case 1:
        return LoadText(185);
    case 2:
        return LoadText(4042);
    case 3:
        return LoadText(4043);
    default:
        return CString(kInvalid);
    }
}

CString CPrinterService::GetStringFromRelayAction(int value) {
    return Indexed(value, {u"Not Selected", u"Continue", u"Prompt", u"Abort"}, kInvalid);
}

// Concentrations take 1 to 9 and masses 10 to 14; the four QC entries have no mass counterpart, so
// the two groups are not a fixed distance apart.
CString CPrinterService::GetStringFromOutputDataFormat(int value) {
    return Indexed(value,
                   {u"Not Selected", u"Conc.-TIC", u"Conc.-TOC", u"Conc.-TC", u"Conc.-TNb", u"Conc.-POC",
                    u"Conc.-QC1", u"Conc.-QC2", u"Conc.-QC3", u"Conc.-QC4", u"Mass-TIC", u"Mass-TOC",
                    u"Mass-TC", u"Mass-TNb", u"Mass-POC"},
                   kInvalid);
}

CString CPrinterService::GetStringFromOutputFrequency(int value) {
    return Indexed(value, {u"Not Selected", u"Once Per Sample", u"Once Per Replicate"}, kInvalid);
}

// With one entry in the list, 0 is the only code that names a tray.
CString CPrinterService::GetStringFromSmplTrayTypeXYZAS(int value) {
    return Indexed(value, {u"40mL X 24vials X 4"}, kInvalidTray);
}

CString CPrinterService::GetStringFromStdTrayTypeXYZAS(int value) {
    return Indexed(value, {u"40mL X 12vials"}, kInvalidTray);
}

CString CPrinterService::GetStringFromSmplTrayTypeRotaryAS(int value) {
    return Indexed(value, {u"40mL X 88vials", u"14mL X XXXvials"}, kInvalidTray);
}

CString CPrinterService::GetLeakTestText(int value) {
    switch (value) {
    case 0:
        return LoadText(226);
    case 1:
        return LoadText(227);
    case 2:
        return LoadText(228);
    default:
        return CString();
    }
}

// The known codes are 0, -2 and -3. Others, -1 among them, give a single blank and not empty text.
CString CPrinterService::GetSelfTestStatus(int value) {
    switch (value) {
    case 0:
        return LoadText(1628);
    case -2:
        return LoadText(1629);
    case -3:
        return LoadText(1630);
    default:
        return CString(u" ");
    }
}
