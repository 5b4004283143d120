/*
 * Prints the system information, the system counters, the local users and the local audit
 * policies. The first two put single values into fixed tokens of the whole report, driven by
 * tables of token and value. The other two repeat a marked row section for the entries of a list.
 * All of them open their template with the short marker set and return a non-zero result of
 * opening before anything is filled in.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"

#include <array>
#include <utility>

namespace {

using report_text::kNo;
using report_text::kYes;

// Id of the text appended to the name of the active policy in the audit policy report.
constexpr UINT kActiveSuffix = 1790;

// Counter tokens in printing order.
constexpr std::array<std::pair<const char16_t*, TOCCounterTypes>, 41> kCounterTokens{{
    {u"$$CT_POWER_UP$$", CT_POWER_UP},
    {u"$$CT_AUTO_WAKE_UP$$", CT_AUTO_WAKE_UP},
    {u"$$CT_AUTO_SHUTDOWN$$", CT_AUTO_SHUTDOWN},
    {u"$$CT_SEQS_STARTED$$", CT_SEQS_STARTED},
    {u"$$CT_SEQS_COMPLETED$$", CT_SEQS_COMPLETED},
    {u"$$CT_SEQS_PAUSED$$", CT_SEQS_PAUSED},
    {u"$$CT_SEQ_AUTO_ABORTED$$", CT_SEQ_AUTO_ABORTED},
    {u"$$CT_SEQ_MANUAL_ABORTED$$", CT_SEQ_MANUAL_ABORTED},
    {u"$$CT_TIC_SAMPLES$$", CT_TIC_SAMPLES},
    {u"$$CT_TOC_SAMPLES$$", CT_TOC_SAMPLES},
    {u"$$CT_TC_SAMPLES$$", CT_TC_SAMPLES},
    {u"$$CT_TNb_SAMPLES$$", CT_TNb_SAMPLES},
    {u"$$CT_ALT_METHOD_UTILIZED$$", CT_ALT_METHOD_UTILIZED},
    {u"$$CT_AUTO_DILUTION_PERFORMED$$", CT_AUTO_DILUTION_PERFORMED},
    {u"$$CT_CALIBRATIONS_PERFORMED$$", CT_CALIBRATIONS_PERFORMED},
    {u"$$CT_CALIBRATIONS_FAILED$$", CT_CALIBRATIONS_FAILED},
    {u"$$CT_CHECK_STD_PERFORMED$$", CT_CHECK_STD_PERFORMED},
    {u"$$CT_CHECK_STD_FAILED$$", CT_CHECK_STD_FAILED},
    {u"$$CT_QC1_SAMPLES_TAKEN$$", CT_QC1_SAMPLES_TAKEN},
    {u"$$CT_QC1_FAILED$$", CT_QC1_FAILED},
    {u"$$CT_QC2_SAMPLES_TAKEN$$", CT_QC2_SAMPLES_TAKEN},
    {u"$$CT_QC2_FAILED$$", CT_QC2_FAILED},
    {u"$$CT_QC3_SAMPLES_TAKEN$$", CT_QC3_SAMPLES_TAKEN},
    {u"$$CT_QC3_FAILED$$", CT_QC3_FAILED},
    {u"$$CT_QC4_SAMPLES_TAKEN$$", CT_QC4_SAMPLES_TAKEN},
    {u"$$CT_QC4_FAILED$$", CT_QC4_FAILED},
    {u"$$CT_SST_FAILED$$", CT_SST_FAILED},
    {u"$$CT_CYRINGE_PUMP_CYCLES$$", CT_CYRINGE_PUMP_CYCLES},
    {u"$$CT_CYRINGE_VALVE_CYCLES$$", CT_CYRINGE_VALVE_CYCLES},
    {u"$$CT_INTERNAL_INPUT_RELAY_1_ACTUATION$$", CT_INTERNAL_INPUT_RELAY_1_ACTUATION},
    {u"$$CT_INTERNAL_INPUT_RELAY_2_ACTUATION$$", CT_INTERNAL_INPUT_RELAY_2_ACTUATION},
    {u"$$CT_INTERNAL_OUTPUT_RELAY_1_ACTUATION$$", CT_INTERNAL_OUTPUT_RELAY_1_ACTUATION},
    {u"$$CT_INTERNAL_OUTPUT_RELAY_2_ACTUATION$$", CT_INTERNAL_OUTPUT_RELAY_2_ACTUATION},
    {u"$$CT_EXPANSION_I_O_OUTPUT_RELAY_3_ACTUATION$$", CT_EXPANSION_I_O_OUTPUT_RELAY_3_ACTUATION},
    {u"$$CT_EXPANSION_I_O_OUTPUT_RELAY_4_ACTUATION$$", CT_EXPANSION_I_O_OUTPUT_RELAY_4_ACTUATION},
    {u"$$CT_EXPANSION_I_O_OUTPUT_RELAY_5_ACTUATION$$", CT_EXPANSION_I_O_OUTPUT_RELAY_5_ACTUATION},
    {u"$$CT_EXPANSION_I_O_OUTPUT_RELAY_6_ACTUATION$$", CT_EXPANSION_I_O_OUTPUT_RELAY_6_ACTUATION},
    {u"$$CT_USER_LOGINS_DEVICE$$", CT_USER_LOGINS_DEVICE},
    {u"$$CT_USER_LOGINS_PC$$", CT_USER_LOGINS_PC},
    {u"$$CT_SWITCHING_USERS$$", CT_SWITCHING_USERS},
    {u"$$CT_AUDIT_TRAIL_ENTRIES$$", CT_AUDIT_TRAIL_ENTRIES},
}};

// The audited events of a policy, by bit of its event mask.
constexpr std::array<const char16_t*, 26> kAuditEventTokens{
    u"$$TOCQ750_AUDIT_MONITOR_START_RUN$$",
    u"$$TOCQ750_AUDIT_MONITOR_HOLD_RUN$$",
    u"$$TOCQ750_AUDIT_MONITOR_ABORT_RUN$$",
    u"$$TOCQ750_AUDIT_MONITOR_RESET_ALARMS$$",
    u"$$TOCQ750_AUDIT_MONITOR_LOAD_ACTIVE_SEQ$$",
    u"$$TOCQ750_AUDIT_MONITOR_MODIFY_ACTIVE_SEQ$$",
    u"$$TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG$$",
    u"$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_MTH_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_MTH_DELETE_MTH$$",
    u"$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_MTH_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_CALIB_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_CALIB_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_SEQ_DELETE_SEQ$$",
    u"$$TOCQ750_AUDIT_EDITOR_SAMPLEID_MODIFY_SAMPLEID_SETTINGS$$",
    u"$$TOCQ750_AUDIT_EDITOR_SAMPLEID_DELETE_SAMPLEID$$",
    u"$$TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS$$",
    u"$$TOCQ750_AUDIT_CONFIG_GENERAL_DELETE_CONFIGS$$",
    u"$$TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_ADV_CONFIG_SETTINGS$$",
    u"$$TOCQ750_AUDIT_CONFIG_SAMPLE_INTRO_MODIFY_CONFIG_SAMPLE_INTRO_SETTINGS$$",
    u"$$TOCQ750_AUDIT_CONFIG_ADV_MODIFY_CONFIG_ADV_SETTINGS$$",
    u"$$TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS$$",
    u"$$TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT$$",
    u"$$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS$$",
    u"$$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS$$",
    u"$$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG$$",
};

} // namespace

// Fills a flat form with no repeated section. A new field needs both a token in the template and a
// line in the table below.
int PrintSystemInfoReport(TOCOxidationMode mode, const CTOCSystemInfo& data, VolUnits, ConcUnits,
                          const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"MaintSystemInfoFormatWC.srt", kShortReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // Holds pointers to the strings in `data` rather than copies. They stay valid because `data`
    // is a reference that outlives this call.
    const std::pair<const char16_t*, const CString*> fields[] = {
        {u"$$m_strFirmwareVer$$", &data.m_strFirmwareVer},
        {u"$$m_strWinCEVer$$", &data.m_strWinCEVer},
        {u"$$m_strTOCQ750Unit$$", &data.m_strTOCQ750Unit},
        {u"$$m_strADSBoard$$", &data.m_strADSBoard},
        {u"$$m_strProcBoard$$", &data.m_strProcBoard},
        {u"$$m_strTouchscreen$$", &data.m_strTouchscreen},
        {u"$$m_strNDIR$$", &data.m_strNDIR},
        {u"$$m_strSyringePump$$", &data.m_strSyringePump},
        {u"$$m_strValveManifold$$", &data.m_strValveManifold},
        {u"$$m_strFurnace$$", &data.m_strFurnace},
        {u"$$m_strPOCModule$$", &data.m_strPOCModule},
        {u"$$m_strTNbModule$$", &data.m_strTNbModule},
    };
    // Each string passes through ReportValue, as the text fields of the list reports do, so they
    // all get the same treatment before printing.
    for (const auto& [token, value] : fields) {
        report.ReplaceToken(token, ReportValue(*value), -1);
    }
    return printout.Print();
}

// Prints the counters listed in kCounterTokens and no others. A counter added to the enum stays
// off the report until it gets an entry there and a token in the template.
int PrintSystemCountersReport(TOCOxidationMode mode, const CTOCCounterData& data, VolUnits, ConcUnits,
                              const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"MaintSystemcounterFormatWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    // The size in the table's type must equal its number of entries. One too many would leave a
    // pair with a null token, which this loop would pass on to ReplaceToken.
    for (const auto& [token, counter] : kCounterTokens) {
        // Counters are unsigned 32-bit values.
        CString value;
        // The unsigned format matters above 2147483647: a count of 3000000000 prints as it is,
        // where a signed 32-bit format would show -1294967296.
        value.Format(u"%lu", data.GetCounterVal(counter));
        printout.Report().ReplaceToken(token, value, -1);
    }
    return printout.Print();
}

// Prints one row for a user, with id, group and enabled state, in the order of the list.
int PrintLocalUsersReport(TOCOxidationMode mode, const CTOCLocalUsersHeader& data, VolUnits, ConcUnits,
                          const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"SALocalUsersFormatWC.srt", kShortReportMarkers); opened != 0) {
        return opened;
    }
    FillSection(printout.Report(), u"#START-LOCAL-USERS-LOOP", u"#END-LOCAL-USERS-LOOP", data.m_list,
                [](CReportSection& row, const CTOCLocalUser& user) {
                    row.ReplaceToken(u"$$strUserID$$", ReportValue(user.m_strUserID), -1);
                    row.ReplaceToken(u"$$strGrpID$$", ReportValue(user.m_strGroupID), -1);
                    // The flag picks one of two text ids, so the words for yes and no come from
                    // the text resources and not from this code.
                    row.ReplaceTokenByFlag(u"$$bEnabled$$", user.m_bEnabled, kYes, kNo);
                    return true;
                });
    return printout.Print();
}

// `activePolicy` is taken by value because the row callback changes it; the caller's string keeps
// the plain name.
int PrintLocalAuditPoliciesReport(TOCOxidationMode mode, const CTOCLocalAuditPolicyHeader& data,
                                  CString activePolicy, VolUnits, ConcUnits, const CString& userId,
                                  const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"SALocalAuditPoliciesFormatWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    // The callback captures by reference, so a change it makes to `activePolicy` in one row is
    // seen in the rows after it.
    FillSection(printout.Report(), u"#START-LOCAL-AUDIT-LOOP", u"#END-LOCAL-AUDIT-LOOP", data.m_list,
                [&](CReportSection& row, const CTOCLocalAuditPolicy& policy) {
                    // A copy, so that the mark goes into the printed name only and not into the
                    // policy record.
                    CString name = policy.m_strPolicyName;
                    // Only the first policy of the active name is marked: the
                    // name compared with keeps its mark afterwards.
                    if (name == activePolicy) {
                        // With policies A, B and B and the active name B, the first B matches and
                        // both strings become B plus the mark. The second B is then compared with
                        // the marked name, does not match and prints plain.
                        activePolicy += ReportText(kActiveSuffix);
                        name = activePolicy;
                    }
                    row.ReplaceToken(u"$$strAuditPolicyName$$", ReportValue(name), -1);
                    row.ReplaceToken(u"$$strDescription$$", ReportValue(policy.m_strDescription), -1);
                    // The position in the table is the bit number, so the order of the tokens is
                    // part of the mask's layout: an entry inserted in the middle would shift the
                    // meaning of all later bits. New events belong at the end.
                    for (size_t bit = 0; bit < kAuditEventTokens.size(); ++bit) {
                        // Shifting and masking leaves 0 or 1. A mask of 0x5 has bits 0 and 2 set,
                        // so the start run and abort run tokens get yes and the other 24 get no.
                        // Bits from 26 upwards are not printed.
                        row.ReplaceTokenByFlag(kAuditEventTokens[bit], (policy.m_dwAuditBitMask >> bit) & 1U,
                                               kYes, kNo);
                    }
                    return true;
                });
    return printout.Print();
}
