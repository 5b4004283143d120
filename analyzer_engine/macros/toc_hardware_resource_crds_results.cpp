// What a CRDS measurement leaves behind: the sample split for the pulse,
// chosen from the sniff's last reading, and the sniff and pulse result
// records that the results handler keeps for the panel and the reports. The
// analyser reports a pulse's statistics as named columns; the wanted ones
// are picked out by name here.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_crds_steps.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

// A computed split always ends between kSplitMin and kSplitMax; inside those limits it is rounded
// up to a multiple of 5.
constexpr float kSplitMax = 100.0f;
constexpr float kSplitMin = 5.0f;
// Statistics from -0.000001 to 0.000001 count as zero when BuildPulseResults decides whether a
// token is worth keeping.
constexpr double kZeroBand = 0.000001;
constexpr int kMinIndex = 2; // "min" in the statistics table
// A pulse reply holds one entry per analyser column; more than this is not
// a reply of the analyser.
constexpr int kMaxPulseEntries = 512;

constexpr UINT kNoReadingText = 9710;
constexpr UINT kZeroConcText = 9711;
constexpr UINT kSetDataFailedText = 9712;

// The arrays work in pairs: one index gives the name matched against the analyser's labels and the
// name shown for it. The lock covers all four, since InitPulseNameTables rewrites them while the
// display name getters may be reading.
struct NameTables {
    std::mutex lock;
    std::array<CString, HR::kPulseTokenCount> tokenNames;
    std::array<CString, HR::kPulseTokenCount> tokenDisplayNames;
    std::array<CString, HR::kPulseStatisticCount> suffixes;
    std::array<CString, HR::kPulseStatisticCount> suffixDisplayNames;
};

// One shared instance, created on first use. Its strings stay empty until InitPulseNameTables has
// run.
NameTables& Tables() {
    static NameTables tables;
    return tables;
}

// Returns a reference to one of its arguments, so the callers copy the result into their return
// value while they still hold the table lock.
const CString& Either(const CString& display, const CString& match) {
    return display.IsEmpty() ? match : display;
}

CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

} // namespace

namespace crds_steps {

bool ParseStrictDouble(const CString& text, double& value) {
    CString trimmed = text;
    trimmed.Trim();
    const std::string utf8 = trimmed.ToUtf8();
    if (utf8.empty() || utf8.size() > kMaxNumberLength) {
        return false;
    }
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(utf8.c_str(), &end);
    // Three separate traps: the end pointer catches trailing text such as "12abc", ERANGE catches
    // 1e999, and isfinite catches "inf" and "nan", which strtod accepts as numbers.
    if (end != utf8.c_str() + utf8.size() || errno == ERANGE || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// The dynamic_cast also turns a block of another type into null, so callers must test the pointer
// before using it.
const CTOCCnfgSolidsRingdown* RingdownBlock(CString& error) {
    return dynamic_cast<const CTOCCnfgSolidsRingdown*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolidsRingdown, error));
}

} // namespace crds_steps

using crds_steps::RingdownBlock;

// Scales the initial split by target over measured concentration, then limits and rounds it.
// newSplit and lastC12 are written only on success; every -1 return leaves them as they were.
int CTOCHardwareResource::CalculateEFCSplitRatio(const SniffReadings& readings, float& newSplit, float& lastC12,
                                                 CString& error) {
    if (readings.IsEmpty()) {
        error = Text(kNoReadingText);
        return -1;
    }
    const Ringdown_Meas_GetConcExStruct* last = readings.GetTail();
    float concentration = 0.0f;
    // With no reading here the concentration stays 0 and the zero test further down ends the
    // calculation with an error, so this branch only needs to log.
    if (last != nullptr && !last->m_listConc.IsEmpty()) {
        concentration = last->m_listConc.GetHead();
    } else {
        WriteDebugLine(_T("CTOCHardwareResource::CalculateEFCSplitRatio - Failed to retrieve last value for C12 ")
                       _T("concentration"));
    }
    WriteDebugLine(_T("CTOCHardwareResource::CalculateEFCSplitRatio - Last value for C12 concentration retrieved"));
    // The concentration is the divisor below; zero or a non-finite value would give a split that
    // the limits cannot mend.
    if (concentration == 0.0f || !std::isfinite(concentration)) {
        error = Text(kZeroConcText);
        return -1;
    }
    const CTOCCnfgSolidsRingdown* block = RingdownBlock(error);
    if (block == nullptr) {
        return -1;
    }
    // For example, a target of 550, a reading of 1000 and an initial fraction of 40 give about 22.
    const float split = block->fTargetC12Conc / concentration * static_cast<float>(block->nInitialSplitFraction);
    float chosen = 0.0f;
    if (split > kSplitMax) {
        chosen = kSplitMax;
    } else if (split < kSplitMin) {
        chosen = kSplitMin;
    } else {
        const float fifth = 0.2f * split;
        // Rounds up to the next multiple of 5: a split of 22 gives 4.4, the ceiling is 5 and the
        // result 25. As the split is at most 100 here, rounding cannot pass the upper limit.
        chosen = static_cast<float>(5.0 * std::ceil(static_cast<double>(fifth)));
    }
    newSplit = chosen;
    lastC12 = concentration;
    return 0;
}

// Builds a sniff record from the last reading and passes it to the results handler. Without a
// reading the record still goes out, with an empty concentration list; only a failed read of the
// initial split fraction holds it back and returns -1.
int CTOCHardwareResource::StoreSniffResults(const SniffReadings& readings, float newSplit, float /*lastC12*/,
                                            CString& error) {
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    const std::array<CString, kSniffLabelCount> labels = {ini->SniffDataToken1, ini->SniffDataToken2,
                                                          ini->SniffDataToken3, ini->SniffDataToken4,
                                                          ini->SniffDataToken5};
    auto record = std::make_unique<CRingdownSniffResultsData>();
    if (!readings.IsEmpty() && readings.GetTail() != nullptr) {
        const Ringdown_Meas_GetConcExStruct last(*readings.GetTail());
        int number = 0;
        // GetNext in the body moves the position on, so the loop header only counts. Numbers start
        // at 0 and double as the index into the labels.
        for (POSITION at = last.m_listConc.GetHeadPosition(); at != nullptr; ++number) {
            auto* value = new TokenValueWithLabelNumberStruct();
            // Values past the labelled ones keep their place but no name.
            value->strLabel = number < kSniffLabelCount ? labels[static_cast<std::size_t>(number)] : CString();
            value->dValue = static_cast<double>(last.m_listConc.GetNext(at));
            value->nNumber = number;
            record->lstConcentrations.AddTail(value);
        }
        record->strTimeStamp = last.m_strTimeStamp;
    }
    record->dCalculatedSplitFraction = static_cast<double>(newSplit);
    float initial = 0.0f;
    const int read = GetInitialSplitFraction(initial);
    record->dInitialSplitFraction = static_cast<double>(initial);
    // A missing settings block leaves its text in `error` and the target unset, but does not
    // change the return value.
    if (const CTOCCnfgSolidsRingdown* block = RingdownBlock(error)) {
        record->dTargetConc = static_cast<double>(block->fTargetC12Conc);
    }
    int result = -1;
    if (read == 0) {
        // The record stays owned by this method: its values are deleted just below and the record
        // itself goes at return, so the pointer passed here is good only for the duration of the
        // call.
        CSampleResultsHandler::GetInstance()->SetSniffResultsData(record.get());
        result = 0;
    }
    owned_list::DeleteAll(record->lstConcentrations);
    return result;
}

// Pairs the buffer's entries with the status reply's column names purely by position, lets
// BuildPulseResults pick out the wanted ones, and passes the outcome to the results handler. Both
// lists must therefore be in the same column order.
int CTOCHardwareResource::StorePulseResults(const Ringdown_Pulse_GetBufferFirst& buffer,
                                            const Ringdown_Pulse_GetStatusStruct& status, bool /*dataFound*/,
                                            CString& error) {
    CRingdownPulseListData values;
    const CList<CString>& columns = status.m_columns.m_listValues;
    POSITION column = columns.GetHeadPosition();
    int number = 0;
    for (POSITION at = buffer.m_listEntries.GetHeadPosition(); at != nullptr && number < kMaxPulseEntries;
         ++number) {
        const PulseGetBufferStruct& entry = buffer.m_listEntries.GetNext(at);
        auto* value = new TokenValueWithLabelNumberStruct();
        // Entries beyond the last column name get an empty label, which matches no token and so
        // never reaches the results.
        value->strLabel = column != nullptr ? columns.GetNext(column) : CString();
        value->dValue = entry.m_dValue;
        value->nNumber = number;
        values.lstValues.AddTail(value);
    }
    CRingdownPulseResultsData results;
    const Ringdown_Pulse_GetBufferFirst copy(buffer);
    const int built = BuildPulseResults(values, copy, results);
    if (built < 0) {
        error = Text(kSetDataFailedText);
    }
    int result = -1;
    if (built == 0) {
        CSampleResultsHandler::GetInstance()->SetPulseResultsData(&results);
        result = 0;
    }
    results.CleanUp();
    // Frees only the values that matched nothing; BuildPulseResults has already removed and
    // deleted the ones it used.
    owned_list::DeleteAll(values.lstValues);
    return result;
}

// Runs at the start of every BuildPulseResults, so each pulse is matched against the names the ini
// object holds at that moment.
void CTOCHardwareResource::InitPulseNameTables() {
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    NameTables& tables = Tables();
    std::lock_guard lock(tables.lock);
    tables.tokenNames = {_T("12CO2"),           _T("Delta_30sec"),     _T("C12_Y"),           _T("H2O"),
                         ini->PulseDataToken1,  ini->PulseDataToken2,  ini->PulseDataToken3,  ini->PulseDataToken4,
                         ini->PulseDataToken5,  ini->PulseDataToken6,  ini->PulseDataToken7,  ini->PulseDataToken8,
                         ini->PulseDataToken9,  ini->PulseDataToken10};
    tables.tokenDisplayNames = {_T("12CO2"),     _T("Delta_30sec"), _T("C12_Y"),     _T("H2O"),
                                ini->PulseName1, ini->PulseName2,   ini->PulseName3, ini->PulseName4,
                                ini->PulseName5, ini->PulseName6,   ini->PulseName7, ini->PulseName8,
                                ini->PulseName9, ini->PulseName10};
    // The order is relied on elsewhere: "min" must stay at kMinIndex, and the configured suffix
    // must stay last, where it is treated as the optional extra statistic.
    tables.suffixes = {_T("mean"), _T("std_dev"), _T("min"), _T("max"), _T("slope"), ini->PulseSuffix1};
    tables.suffixDisplayNames = {_T("mean"), _T("std_dev"), _T("min"), _T("max"), _T("slope"),
                                 ini->PulseSuffixName1};
}

// Takes the table lock itself, and std::mutex is not recursive, so it must not be called by code
// that already holds that lock. An index out of range gives an empty name.
CString CTOCHardwareResource::GetPulseTokenDisplayName(int index) {
    if (index < 0 || index >= kPulseTokenCount) {
        return CString();
    }
    NameTables& tables = Tables();
    std::lock_guard lock(tables.lock);
    const auto i = static_cast<std::size_t>(index);
    return Either(tables.tokenDisplayNames[i], tables.tokenNames[i]);
}

CString CTOCHardwareResource::GetPulseStatisticDisplayName(int index) {
    if (index < 0 || index >= kPulseStatisticCount) {
        return CString();
    }
    NameTables& tables = Tables();
    std::lock_guard lock(tables.lock);
    const auto i = static_cast<std::size_t>(index);
    return Either(tables.suffixDisplayNames[i], tables.suffixes[i]);
}

// Ignores case and splits at the first occurrence; both parts come back in upper case. Label
// "C12_Y_mean" with name "c12_y" gives an empty `before` and "_MEAN" in `after`. Without a match
// `before` holds the whole label.
bool CTOCHardwareResource::SplitLabelAtName(const CString& label, const CString& name, CString& before,
                                            CString& after) {
    const CString upperLabel = Upper(label);
    const CString upperName = Upper(name);
    // An empty name counts as no match, so a token left blank in the settings claims no columns.
    const int at = upperName.IsEmpty() ? -1 : upperLabel.Find(upperName.GetString());
    if (at < 0) {
        before = upperLabel;
        after = CString();
        return false;
    }
    before = upperLabel.Left(at);
    after = upperLabel.Mid(at + upperName.GetLength());
    return true;
}

// Compares the whole label, not a part of it: "H2O" and "mean" accept " h2o_MEAN " but not
// "H2O_Raw_mean".
bool CTOCHardwareResource::IsStatisticLabel(const CString& label, const CString& suffix, const CString& name) {
    CString wanted = name + _T("_") + suffix;
    wanted.Trim();
    CString given = label;
    given.Trim();
    return Upper(given) == Upper(wanted);
}

// Copies the first "Days_Since_Jan_mean" value into the labelled results. The source list is left
// unchanged, and without such a column nothing is added.
void CTOCHardwareResource::AddPulseDayValue(const CRingdownPulseListData& values, CRingdownPulseResultsData& results) {
    const CString day = _T("Days_Since_Jan");
    for (POSITION at = values.lstValues.GetHeadPosition(); at != nullptr;) {
        const TokenValueWithLabelNumberStruct* entry = values.lstValues.GetNext(at);
        CString before;
        CString after;
        if (entry != nullptr && SplitLabelAtName(entry->strLabel, day, before, after) &&
            IsStatisticLabel(entry->strLabel, _T("mean"), day)) {
            auto* value = new TokenValueWithLabelNumberStruct();
            value->strLabel = day;
            value->dValue = entry->dValue;
            value->nNumber = 1;
            results.lstLabelledValues.AddTail(value);
            return;
        }
    }
}

// Adds the display names of the statistics in table order; the last one is included only if some
// column supplied it.
void CTOCHardwareResource::AddPulseStatisticNames(CRingdownPulseResultsData& results, bool extraSuffix) {
    const int count = extraSuffix ? kPulseStatisticCount : kPulseStatisticCount - 1;
    for (int i = 0; i < count; ++i) {
        results.astrTexts.Add(GetPulseStatisticDisplayName(i));
    }
}

// Sorts the pulse's columns into one token per configured name, with its statistics. It uses up
// `values`: each matched entry is removed and deleted, so the list cannot be used for a second
// build.
int CTOCHardwareResource::BuildPulseResults(CRingdownPulseListData& values, const Ringdown_Pulse_GetBufferFirst& buffer,
                                            CRingdownPulseResultsData& results) {
    results.CleanUp();
    InitPulseNameTables();
    results.dPulseTime = 0.0;
    if (!buffer.m_listEntries.IsEmpty()) {
        double time = 0.0;
        // The pulse time is read from the label of the first buffer entry, not from its value; a
        // label that is not a number leaves the time at 0.
        if (crds_steps::ParseStrictDouble(buffer.m_listEntries.GetHead().m_strLabel, time)) {
            results.dPulseTime = time;
        }
    }
    AddPulseDayValue(values, results);
    std::array<CString, kPulseTokenCount> names;
    std::array<CString, kPulseStatisticCount> suffixes;
    {
        NameTables& tables = Tables();
        std::lock_guard lock(tables.lock);
        // Copying lets the long walk run without the lock, and it must be released anyway before
        // GetPulseTokenDisplayName takes it below.
        names = tables.tokenNames;
        suffixes = tables.suffixes;
    }
    bool extraSuffix = false;
    // Earlier tokens choose first: a column they have taken is no longer there for later ones.
    for (int t = 0; t < kPulseTokenCount; ++t) {
        const CString& name = names[static_cast<std::size_t>(t)];
        auto token = std::make_unique<CRingdownPulseToken>();
        bool found = false;
        bool nonZero = false;
        for (POSITION at = values.lstValues.GetHeadPosition(); at != nullptr;) {
            // GetNext moves `at` on, so the entry's own position has to be saved for the removal.
            const POSITION here = at;
            TokenValueWithLabelNumberStruct* entry = values.lstValues.GetNext(at);
            CString before;
            CString after;
            if (entry == nullptr || !SplitLabelAtName(entry->strLabel, name, before, after)) {
                continue;
            }
            token->strTokenName = GetPulseTokenDisplayName(t);
            token->nTokenNumber = t + 1;
            // Containing the name is enough to set this, even if no statistic matches; nonZero
            // below needs an exact statistic label.
            found = true;
            for (int s = 0; s < kPulseStatisticCount; ++s) {
                const CString& suffix = suffixes[static_cast<std::size_t>(s)];
                if (!IsStatisticLabel(entry->strLabel, suffix, name)) {
                    continue;
                }
                if (entry->dValue < -kZeroBand || entry->dValue > kZeroBand) {
                    nonZero = true;
                }
                // Values follow column order, except that min goes in front of the value added
                // last. Columns mean, std_dev, max, min thus give mean, std_dev, min, max, the
                // order of the statistic names; this depends on max arriving just before min.
                if (s == kMinIndex && !token->lstValues.IsEmpty()) {
                    token->lstValues.InsertBefore(token->lstValues.GetTailPosition(), entry->dValue);
                } else {
                    token->lstValues.AddTail(entry->dValue);
                }
                if (suffix == suffixes[kPulseStatisticCount - 1]) {
                    extraSuffix = true;
                }
                // Each column serves one statistic: it leaves the list, and
                // the walk starts again from the head.
                values.lstValues.RemoveAt(here);
                // The list holds plain pointers, so removing the position does not free the entry.
                // It is deleted only now because its label and value were needed above.
                delete entry;
                // Restarting cannot loop forever, since each restart follows a removal and the
                // list keeps shrinking.
                at = values.lstValues.GetHeadPosition();
                break;
            }
        }
        // A token whose statistics are all zero is dropped and freed by its unique_ptr, though its
        // columns are already used up. A kept token passes to the results, whose CleanUp the
        // caller runs.
        if (found && nonZero) {
            results.lstTokens.AddTail(token.release());
        }
    }
    // Must follow the token loop, because only then is it known whether any column used the extra
    // suffix.
    AddPulseStatisticNames(results, extraSuffix);
    return 0;
}
