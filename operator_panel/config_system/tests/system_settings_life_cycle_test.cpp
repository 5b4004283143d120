// The life cycle the system settings dialogs have in common, on the fake
// device, one row per dialog: a failed fetch (transient, or of a page never
// stored), each point at which OK refuses (the right, the device's activity,
// the field checks), a failed store retried with the operator's change and
// the requests both stores sent, an unchanged OK, and each dialog's picture.
// A row holds the dialog's profile, so its differences show as its cells;
// what only one dialog does is tested in its own file.
#include "operator_panel/config_system/dialogs/auto_startup_dlg.h"
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/dialogs/date_time_dlg.h"
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/dialogs/epc_efc_settings_dlg.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/dialogs/network_settings_dlg.h"
#include "operator_panel/config_system/dialogs/next_boot_option_dlg.h"
#include "operator_panel/config_system/dialogs/preferences_dlg.h"
#include "operator_panel/config_system/dialogs/printer_settings_dlg.h"
#include "operator_panel/config_system/dialogs/reminders_dlg.h"
#include "operator_panel/config_system/tests/box_driver.h"
#include "operator_panel/config_system/tests/device_clock.h"
#include "operator_panel/config_system/tests/system_page_testing.h"
#include "operator_panel/config_system/tests/system_settings_records.h"

#include <string>
#include <vector>

namespace {

using config_testing::Checked;
using config_testing::Choose;
using config_testing::DeviceState;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Probe;
using config_testing::RecordProbe;
using config_testing::Reply;
using config_testing::Selected;
using config_testing::Tap;
using config_testing::TextOf;

// Each right is a single bit, so the complement of a row's right leaves a user everything but that
// one. For a row whose right is 0 the complement is all ones and takes nothing away.
constexpr DWORD kSystemRight = 0x200000, kAdvancedRight = 0x100000;

using Script = std::function<void(const PanelDriver&, CDialog&)>;
using Message = std::function<CString(const CString&)>;

// Only prepareGolden has an initializer of its own. A row that leaves out a number, a flag or the
// golden's name holds an indeterminate value, so every row has to set them. A script or text left
// out is empty, and the tests take an empty bad as "skip" and empty storedBoxes as "no box
// expected".
struct SystemRow {
    std::string name;
    // Puts the dialog's stored page and the answers to its commands on the fake device, and
    // returns the probe that counts and inspects what the dialog sends. SetUp calls it once per
    // test.
    std::function<std::unique_ptr<Probe>(panel_testing::FakeDeviceHost&)> install;
    // Opens the dialog, hands it to the script and returns what the modal loop ended with. The
    // script has to close the dialog, or the loop has no end.
    std::function<INT_PTR(const PanelDriver&, const Script&)> run;
    // The requests: their service, commands and type codes.
    CString service, fetch, store;
    // Compared with the payload types of the recorded requests. The fetch type is 0 where the
    // request carries no record type. Network is the one row that names its type, 7, in both
    // directions.
    int fetchType, storeType;
    // The button that stores: IDOK in most rows, a Save button for EpcEfc and Printer, Apply for
    // DateTime. The tests press it through Store, so "OK" in their names stands for whichever
    // button this is.
    UINT storeButton;
    // The box of a failed fetch for the device's error text, the values then
    // shown, and what an OK without a change returns after a transient failure.
    Message fetchFailed;
    Script expectDefaults;
    INT_PTR okAfterFailedFetch;
    // Whether the defaults of a page the device never stored are a change OK stores.
    bool storesNeverStored;
    // The box of a store that failed, or that OK refused, for the reason.
    Message storeFailed;
    // A change the operator makes (the probe knows it in a sent record), and
    // argument 1 of the store that sends it.
    Script change;
    // Stays empty where the values travel as a record. DateTime sends its value as text in this
    // argument, so there the whole text is compared.
    CString storeArgument1;
    // The boxes that follow a successful store of the change, and whether
    // the store ends the dialog (with OK).
    std::vector<CString> storedBoxes;
    // False only for DateTime, whose dialog stays open after Apply. The tests then press Cancel
    // themselves, which makes the result IDCANCEL even though the store succeeded.
    bool closesOnStore;
    // An OK without a change: whether it stores all the same, and what it returns.
    bool storesUnchanged;
    // Dialogs differ here even when nothing is sent: some end an unchanged OK with IDOK, others
    // with IDCANCEL. A caller that looks at the result sees that difference, so each row pins it
    // down.
    INT_PTR unchangedResult;
    // The right OK asks (0: none), and whether OK asks it also without a change.
    DWORD right;
    // Has a meaning only with a right other than 0. When false, an OK without a change closes the
    // dialog untold even for a user who lacks the right.
    bool rightEvenUnchanged;
    // The activity OK asks of the device's guard; -1: none.
    int activity;
    // An entry the dialog's checks refuse, and the box that tells it; no
    // entry: the dialog checks no field.
    Script bad;
    // Compared with the first box only, since leaving the refused field can bring up a second one.
    CString badBox;
    const char* golden;
    // Brings the dialog into the state its picture shows. Without one the picture is of the dialog
    // as the fetch left it.
    Script prepareGolden = Script();
};

// Fits a dialog of a particular class to the row's common signature: RunDialog finds the window by
// its own type, and the script receives it as a plain CDialog. The opener is kept by value because
// the returned function lives on in the row. Its default makes a new dialog object for each
// opening, so no state passes from one opening to the next.
template <class Dialog>
std::function<INT_PTR(const PanelDriver&, const Script&)> Runs(std::function<INT_PTR()> open = [] {
    return Dialog().DoModal();
}) {
    return [open](const PanelDriver& panel, const Script& script) {
        return config_testing::RunDialog<Dialog>(panel, open, [&](Dialog& dialog) { script(panel, dialog); });
    };
}

// Returns a function instead of a probe because the rows are built before a fake device exists.
// The stored record and the predicate are copied into it, so each test starts from the same page.
// The record type is written out at the call, since it cannot be deduced from a lambda passed as
// the predicate.
template <class Record>
std::function<std::unique_ptr<Probe>(panel_testing::FakeDeviceHost&)>
Installs(const TCHAR* fetch, const TCHAR* store, int type, Record stored,
         std::function<bool(const Record&)> hasEdit) {
    return [=](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
        return std::make_unique<RecordProbe<Record>>(device, fetch, store, type, stored, hasEdit);
    };
}

// The fetch's warning that defaults are shown.
Message DefaultsShown(const CString& name) {
    // The page's name is copied into the closure, which outlives the argument it came from. The
    // error is filled in later by the test: "link down" gives a box with "link down" between the
    // reason's line break and the sentence on default values.
    return [name](const CString& error) {
        return _T("[W.02.0017] Unable to retrieve ") + name + _T(".\nReason(s):\n\r") + error +
               _T("\nDefault Values will be shown which can be modified and saved.");
    };
}
// For dialogs that do not announce default values in the box. With ownLine false the error follows
// the colon directly, as in "Reason(s):link down"; the boxes are compared character for character,
// so this layout counts.
Message NotRetrieved(const CString& name, bool ownLine) {
    return [name, ownLine](const CString& error) {
        return _T("[E.02.0008] Unable to retrieve ") + name + _T(".\nReason(s):") +
               (ownLine ? _T("\n\r") : _T("")) + error;
    };
}
// Used both for a store the device failed and for one its guard refused, with the guard's reason
// as the error. The break before "Reason(s)" is \n\r here but \n in the fetch's boxes. Only Dts
// asks for the error on the same line.
Message NotUpdated(const CString& name, bool ownLine = true) {
    return [name, ownLine](const CString& error) {
        return _T("[E.02.0013] Unable to update ") + name + _T(".\n\rReason(s):") +
               (ownLine ? _T("\n\r") : _T("")) + error;
    };
}
// The box of the dialog's own field checks, so no device error enters it. The reasons bring their
// own leading line break, which is why none follows the colon here.
CString NotSaved(const CString& name, const CString& reasons) {
    return _T("[E.02.0019] Unable to save ") + name + _T(".\r\nReason(s):") + reasons;
}
// One reason line for NotSaved or for Network's own heading. The format starts with a space to
// part it from the prompt: "Number of Reps", 0 and 15 give "Number of Reps should be a numeric
// value between 0 and 15." after the break.
CString OutOfRange(const CString& prompt, int low, int high) {
    CString text;
    text.Format(_T(" should be a numeric value between %d and %d."), low, high);
    return _T("\n\r") + prompt + text;
}

void Type(const PanelDriver& panel, CDialog& dialog, UINT id, const TCHAR* text) {
    panel.Type(&dialog, id, text);
}

// Initialize fills its argument in place, so this wraps it into an expression a row can pass as
// the stored page. The page must not already hold 5 repetitions, or typing 5 would be no change.
CTOCCnfgPreferences StoredPreferences() {
    CTOCCnfgPreferences record;
    CTOCCnfgPreferences::Initialize(record);
    return record;
}

// GoogleTest evaluates this before the first test runs, so it must not touch a panel or a device;
// whatever needs one sits in a function that a test calls later. Each row is built in a block of
// its own, so no cell can leak from the row before.
std::vector<SystemRow> Rows() {
    using AutoStartup = CCnfgSysAutoStartupShutdownDlg;
    using Csv = CCnfgSysCSVSettingsDlg;
    using DateTime = CCnfgSysDateTimeDlg;
    using Dts = CCnfgSysDtsSettingsDlg;
    using EpcEfc = CCnfgSysEPCEFCSettingsDlg;
    using Lims = CCnfgSysLIMSSettingsDlg;
    using Network = CCnfgSysNetworkSettingsDlg;
    using NextBoot = CCnfgSysGeneralOptionDlg;
    using Preferences = CCnfgSysPreferencesDlg;
    using Printer = CCnfgSysPrinterSettingsDlg;
    using Reminders = CCnfgSysRemindersDlg;
    // Shared by Csv and Lims. It has a message number of its own inside the NotSaved box, so that
    // box holds two numbers.
    const CString noBlankName = _T("\n\r[E.02.0059] File name should not be blank");
    std::vector<SystemRow> rows;
    {
        SystemRow row;
        row.name = "AutoStartup";
        // The commands are given twice, here for the probe that answers them and below for the
        // checks of the recorded requests. They must agree: with different names the dialog would
        // be answered, but the look-up of its requests would find none.
        row.install = Installs<CTOCCnfgAutoStartup>(
            _T("GetAutoStartupCnfg"), _T("SetAutoStartupCnfg"), 47, system_records::AutoStartup(),
            [](const CTOCCnfgAutoStartup& sent) { return sent.fShutdownPressure == 7.5f; });
        row.run = Runs<AutoStartup>();
        row.service = _T("CORE");
        row.fetch = _T("GetAutoStartupCnfg");
        row.store = _T("SetAutoStartupCnfg");
        row.fetchType = 0;
        row.storeType = 47;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("Auto-Startup Shutdown Configuration"));
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, AutoStartup::kWakeupTimeId), CString(_T("06:00 AM")));
            EXPECT_EQ(TextOf(panel, dialog, AutoStartup::kInactivityId), CString(_T("1")));
            EXPECT_FALSE(Checked(panel, dialog, AutoStartup::kStartupId));
        };
        // IDOK does not mean that something was stored: after a transient failure nothing is sent,
        // yet this dialog still ends with IDOK.
        row.okAfterFailedFetch = IDOK;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("Auto-Startup Shutdown Configuration"));
        // 7.5 has an exact binary form, so the predicate may compare the sent float with == after
        // the text has been parsed. A value such as 7.1 would depend on rounding.
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, AutoStartup::kPressureId, _T("7.5"));
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDOK;
        row.right = kSystemRight;
        row.rightEvenUnchanged = true;
        // With no activity to ask, the busy test makes every guarded activity of the other rows
        // busy and expects this store to go through all the same.
        row.activity = -1;
        // One above the upper limit of 90, so the test also fails if the limit moves up by one.
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, AutoStartup::kPurgeTimeId, _T("91"));
        };
        // The checks call the page by another name than the fetch and store boxes do, so the title
        // cannot be shared with them.
        row.badBox = NotSaved(_T("Automated Startup / Shutdown Configurations"),
                              OutOfRange(_T("Purge Reagent Time"), 0, 90));
        row.golden = "auto_startup.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Csv";
        row.install = Installs<CTOCCnfgCSVSettings>(
            _T("GetCSVSettingsCnfg"), _T("SetCSVSettingsCnfg"), 70, system_records::Csv(),
            [](const CTOCCnfgCSVSettings& sent) { return sent.strCSVFileName == CString(_T("runs")); });
        row.run = Runs<Csv>();
        row.service = _T("CORE");
        row.fetch = _T("GetCSVSettingsCnfg");
        row.store = _T("SetCSVSettingsCnfg");
        row.fetchType = 0;
        row.storeType = 70;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("CSV Settings Configurations"));
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, Csv::kFormatId), CString(_T("Tab Delimited")));
            EXPECT_EQ(Selected(panel, dialog, Csv::kFrequencyId), CString(_T("Once Per Sample")));
            EXPECT_FALSE(Checked(panel, dialog, Csv::kEnableId));
        };
        // Differs from the result of an unchanged OK on the stored page. The defaults have the
        // output off, so the boxes are not read into the record, nothing counts as a change and
        // the dialog ends as cancelled.
        row.okAfterFailedFetch = IDCANCEL;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("CSV Settings Configurations"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Csv::kFileNameId, _T("runs"));
        };
        row.closesOnStore = true;
        // With the output on, the boxes are read into the record at every OK.
        row.storesUnchanged = true;
        row.unchangedResult = IDOK;
        row.right = kSystemRight;
        row.rightEvenUnchanged = true;
        row.activity = -1;
        // Emptying the name is enough here because the stored page has the output on; Lims has to
        // switch its export on first.
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Csv::kFileNameId, _T(""));
        };
        row.badBox = NotSaved(_T("CSV Settings Configurations"), noBlankName);
        row.golden = "csv_settings.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "DateTime";
        // The clock travels as text and not as a record, so it has its own probe: first the time
        // the device reports, then the time a changed store must carry. 2028 is a leap year, which
        // makes 29 February a date the dialog has to be able to show.
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<config_testing::ClockProbe>(device, _T("2028/2/29 0:30:0"),
                                                                _T("2028/2/5 0:30:0"));
        };
        row.run = Runs<DateTime>();
        row.service = _T("CORE");
        row.fetch = _T("GetSystemDateTime");
        row.store = _T("SetSystemDateTime");
        row.fetchType = row.storeType = 0;
        row.storeButton = DateTime::kApplyId;
        row.fetchFailed = DefaultsShown(_T("Device Date Time Settings"));
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            // Without a time from the device there is nothing to send: the lists stay empty and
            // Apply is disabled. The tests still press it, and that is why neither kind of failed
            // fetch leads to a store in this row.
            EXPECT_FALSE(Enabled(panel, dialog, DateTime::kApplyId));
            EXPECT_TRUE(Selected(panel, dialog, DateTime::kYearId).IsEmpty());
        };
        row.okAfterFailedFetch = IDCANCEL;
        row.storesNeverStored = false;
        row.storeFailed = NotUpdated(_T("Device Date Time Settings"));
        // Only the day changes, from 29 to 5. The rest of the sent time has to stay as it was
        // fetched, down to the half hour after midnight.
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Choose(panel, dialog, DateTime::kDayId, 5);
        };
        // The parts are written without leading zeros, so the month is "2" and the seconds are
        // "0". A padded text would name the same time but fail the comparison.
        row.storeArgument1 = _T("2028/2/5 0:30:0");
        row.closesOnStore = false;
        // Apply sends the time chosen, whatever it is.
        row.storesUnchanged = true;
        row.unchangedResult = IDCANCEL;
        row.right = 0;
        row.rightEvenUnchanged = false;
        row.activity = -1;
        row.golden = "date_time.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Dts";
        row.install = Installs<CTOCCnfgDTSSettings>(
            _T("GetDTSConfiguration"), _T("SetDTSConfiguration"), 59, system_records::Dts(),
            [](const CTOCCnfgDTSSettings& sent) { return sent.dwRSXPort == 2001u; });
        row.run = Runs<Dts>();
        row.service = _T("CORE");
        row.fetch = _T("GetDTSConfiguration");
        row.store = _T("SetDTSConfiguration");
        row.fetchType = 0;
        row.storeType = 59;
        row.storeButton = IDOK;
        row.fetchFailed = NotRetrieved(_T("DTS Settings"), false);
        // The port shown, 2000, is what makes 2001 a change that the probe can tell from the
        // defaults as well.
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Dts::kIPAddressId), CString(_T("0.0.0.0")));
            EXPECT_EQ(TextOf(panel, dialog, Dts::kPortId), CString(_T("2000")));
            EXPECT_EQ(TextOf(panel, dialog, Dts::kPollingId), CString(_T("300")));
            EXPECT_FALSE(Checked(panel, dialog, Dts::kEnableId));
        };
        row.okAfterFailedFetch = IDOK;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("DTS Settings"), false);
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Dts::kPortId, _T("2001"));
        };
        // Told only after a successful store. The retry test clears the log between its two stores
        // and expects just this box after the second.
        row.storedBoxes = {_T("[N.02.0456] DTS Settings have been successfully saved.")};
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDOK;
        row.right = 0;
        row.rightEvenUnchanged = false;
        row.activity = -1;
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Dts::kPortId, _T("255"));
        };
        // Spelled out because this dialog indents its reason by two spaces after the break.
        row.badBox = NotSaved(_T("DTS Settings"),
                              _T("\n\r  RSX Port should be a numeric value between 256 and 65535."));
        row.golden = "dts_settings.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "EpcEfc";
        row.install = Installs<CTOCCnfgEPCEFCSettings>(
            _T("GetEPCEFCSettings"), _T("SetEPCEFCSettings"), 64, system_records::EpcEfc(),
            [](const CTOCCnfgEPCEFCSettings& sent) { return sent.EPCEFCAcceptanceCriteriaInPct == 75; });
        row.run = Runs<EpcEfc>();
        row.service = _T("LOCALDB");
        row.fetch = _T("GetEPCEFCSettings");
        row.store = _T("SetEPCEFCSettings");
        row.fetchType = 0;
        row.storeType = 64;
        // Save has its own control id, yet a successful store ends the dialog with IDOK like the
        // others.
        row.storeButton = EpcEfc::kSaveId;
        row.fetchFailed = NotRetrieved(_T("EPC-EFC Settings Configuration"), true);
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, EpcEfc::kAcceptanceId), CString(_T("50")));
            EXPECT_EQ(TextOf(panel, dialog, EpcEfc::kDelayId), CString(_T("30")));
        };
        row.okAfterFailedFetch = IDOK;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("EPC-EFC Settings Configuration"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, EpcEfc::kAcceptanceId, _T("75"));
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDOK;
        // EpcEfc and Printer ask the advanced right instead of the system one, which also changes
        // the name of the settings in the refusal.
        row.right = kAdvancedRight;
        row.rightEvenUnchanged = true;
        row.activity = 30;
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, EpcEfc::kAcceptanceId, _T("101"));
        };
        row.badBox = NotSaved(_T("EPC-EFC Settings Configuration"),
                              OutOfRange(_T("EPC-EFC Acceptance Criteria"), 0, 100));
        row.golden = "epc_efc_settings.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Lims";
        row.install = Installs<CTOCCnfgLIMSSettings>(
            _T("GetLIMSSettingsCnfg"), _T("SetLIMSSettingsCnfg"), 48, system_records::Lims(),
            [](const CTOCCnfgLIMSSettings& sent) { return sent.bEnableLIMSExport != 0; });
        row.run = Runs<Lims>();
        row.service = _T("CORE");
        row.fetch = _T("GetLIMSSettingsCnfg");
        row.store = _T("SetLIMSSettingsCnfg");
        row.fetchType = 0;
        row.storeType = 48;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("LIMS Settings Configurations"));
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_FALSE(Checked(panel, dialog, Lims::kEnableExportId));
            EXPECT_FALSE(Checked(panel, dialog, Lims::kEnableImportId));
            EXPECT_EQ(TextOf(panel, dialog, Lims::kPasswordId), CString());
        };
        row.okAfterFailedFetch = IDCANCEL;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("LIMS Settings Configurations"));
        // A tap toggles, so this is a change to "on" only because the stored page has the export
        // off. Were it on in that record, the tap would switch it off and the probe would not find
        // its edit.
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Tap(panel, dialog, Lims::kEnableExportId);
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDCANCEL;
        row.right = kSystemRight;
        row.rightEvenUnchanged = false;
        row.activity = 21;
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Tap(panel, dialog, Lims::kEnableExportId);
            Type(panel, dialog, Lims::kFileNameId, _T(""));
        };
        row.badBox = NotSaved(_T("LIMS Settings Configurations"), noBlankName);
        row.golden = "lims_settings.png";
        // The password is not read back from the device, so without typing one the picture would
        // show an empty field and not how an entry is masked.
        row.prepareGolden = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Lims::kPasswordId, _T("secret"));
        };
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Network";
        row.install = Installs<CNetworkSettings>(
            _T("GetNetworkSettings"), _T("UpdateNetworkSettings"), 7, system_records::Network(),
            [](const CNetworkSettings& sent) { return sent.nCRSLPort == 7001; });
        row.run = Runs<Network>();
        row.service = _T("CORE");
        row.fetch = _T("GetNetworkSettings");
        row.store = _T("UpdateNetworkSettings");
        row.fetchType = row.storeType = 7;
        row.storeButton = IDOK;
        // This box has a wording of its own and a space between the colon and the line break, so
        // none of the shared builders fits it.
        row.fetchFailed = [](const CString& error) {
            return _T("[E.02.0020] Failed to retrieve Network Settings from device\nReason(s): \n\r") + error;
        };
        // The port reads 0, which lies outside the 256 to 65535 the checks accept. It marks a
        // failed read and is not a value meant to be kept.
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Network::kCommandPortId), CString(_T("0")));
            EXPECT_EQ(TextOf(panel, dialog, Network::kGatewayId), CString(_T("0.0.0.0")));
            EXPECT_TRUE(Checked(panel, dialog, Network::kFixedAddressId));
        };
        row.okAfterFailedFetch = IDCANCEL;
        // What a failed read shows is never a change.
        row.storesNeverStored = false;
        row.storeFailed = NotUpdated(_T("Network Settings"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Network::kCommandPortId, _T("7001"));
        };
        row.storedBoxes = {
            _T("[N.03.0032]Network Settings have been changed.\nPlease press Exit and then press ")
            _T("Restart for the changes to take effect.")};
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDCANCEL;
        row.right = kSystemRight;
        row.rightEvenUnchanged = true;
        row.activity = 24;
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Network::kCommandPortId, _T("255"));
        };
        // Network puts its range line under a validation heading and not under the "Unable to
        // save" box of the other dialogs. 255 is the highest port just below the range.
        row.badBox = _T("[E.02.0192] Validation failed!\nReason(s):") +
                     OutOfRange(_T("Command Response Port"), 256, 65535);
        row.golden = "network_settings.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "NextBoot";
        row.install = Installs<CTOCCnfgGeneralOption>(
            _T("GetGeneralOptionCnfg"), _T("SetGeneralOptionCnfg"), 58, system_records::NextBoot(),
            [](const CTOCCnfgGeneralOption& sent) { return sent.wNextBootOxidationMode == 'W'; });
        row.run = Runs<NextBoot>();
        row.service = _T("CORE");
        row.fetch = _T("GetGeneralOptionCnfg");
        row.store = _T("SetGeneralOptionCnfg");
        row.fetchType = 0;
        row.storeType = 58;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("General Option Configuration"));
        // The trailing space belongs to the list's text and to the comparison.
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, NextBoot::kModeId), CString(_T("Wet Chemical ")));
        };
        row.okAfterFailedFetch = IDCANCEL;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("General Option Configuration"));
        // The choice goes in as 0 and has to come out in the sent record as 'W', so this covers
        // the translation from list to record too. The stored page must hold another mode for it
        // to be a change.
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Choose(panel, dialog, NextBoot::kModeId, 0);
        };
        row.storedBoxes = {
            _T("[N.02.0453] You have changed System Oxidation Mode.\nChanges will be effecive from ")
            _T("next Device session.")};
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDCANCEL;
        row.right = kSystemRight;
        row.rightEvenUnchanged = false;
        row.activity = -1;
        row.golden = "next_boot_option.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Preferences";
        row.install = Installs<CTOCCnfgPreferences>(
            _T("GetPreferencesCnfg"), _T("SetPreferencesCnfg"), 49, StoredPreferences(),
            [](const CTOCCnfgPreferences& sent) { return sent.wNumberOfReps == 5; });
        row.run = Runs<Preferences>();
        row.service = _T("CORE");
        row.fetch = _T("GetPreferencesCnfg");
        row.store = _T("SetPreferencesCnfg");
        row.fetchType = 0;
        row.storeType = 49;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("Preferences Configuration"));
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Preferences::kMinVolumeId), CString(_T("1.800")));
            EXPECT_EQ(TextOf(panel, dialog, Preferences::kSeqRepsId), CString(_T("3")));
        };
        row.okAfterFailedFetch = IDCANCEL;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("Preferences Configuration"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Preferences::kSeqRepsId, _T("5"));
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDCANCEL;
        row.right = kSystemRight;
        row.rightEvenUnchanged = false;
        row.activity = 22;
        // The limit of 15 is accepted, so 16 is the lowest whole number above it that must be
        // refused.
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Preferences::kSeqRepsId, _T("16"));
        };
        row.badBox = NotSaved(_T("Preferences Configuration"), OutOfRange(_T("Number of Reps"), 0, 15));
        row.golden = "preferences.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Printer";
        row.install = Installs<CTOCCnfgPrinterSettings>(
            _T("GetPrinterSettings"), _T("SetPrinterSettings"), 66, system_records::Printer(),
            [](const CTOCCnfgPrinterSettings& sent) { return sent.nSleepValue == 300; });
        row.run = Runs<Printer>();
        row.service = _T("LOCALDB");
        row.fetch = _T("GetPrinterSettings");
        row.store = _T("SetPrinterSettings");
        row.fetchType = 0;
        row.storeType = 66;
        row.storeButton = Printer::kSaveId;
        row.fetchFailed = NotRetrieved(_T("Printer Settings Configuration"), true);
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, Printer::kParityId), CString(_T("None")));
            EXPECT_EQ(TextOf(panel, dialog, Printer::kSleepId), CString(_T("200")));
        };
        row.okAfterFailedFetch = IDOK;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("Printer Settings Configuration"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Printer::kSleepId, _T("300"));
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDOK;
        row.right = kAdvancedRight;
        row.rightEvenUnchanged = true;
        row.activity = 28;
        row.bad = [](const PanelDriver& panel, CDialog& dialog) {
            Type(panel, dialog, Printer::kDataBitsId, _T("9"));
        };
        row.badBox = NotSaved(_T("Printer Settings Configuration"), OutOfRange(_T("Data Bits Value"), 1, 8));
        row.golden = "printer_settings.png";
        rows.push_back(row);
    }
    {
        SystemRow row;
        row.name = "Reminders";
        row.install = Installs<CTOCCnfgReminders>(
            _T("GetRemindersCnfg"), _T("SetRemindersCnfg"), 44, system_records::Reminders(),
            [](const CTOCCnfgReminders& sent) { return sent.bFreshReagentReminder != FALSE; });
        // This dialog is opened with a constructor argument, so the row brings its own opener in
        // place of the default one.
        row.run = Runs<Reminders>([] { return Reminders(324).DoModal(); });
        row.service = _T("CORE");
        row.fetch = _T("GetRemindersCnfg");
        row.store = _T("SetRemindersCnfg");
        row.fetchType = 0;
        row.storeType = 44;
        row.storeButton = IDOK;
        row.fetchFailed = DefaultsShown(_T("Reminder Configuration"));
        // The interval follows its check box: with the reminder off the field has to be disabled,
        // not merely empty.
        row.expectDefaults = [](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_FALSE(Checked(panel, dialog, Reminders::kRecalibId));
            EXPECT_FALSE(Enabled(panel, dialog, Reminders::kRecalibIntervalId));
        };
        row.okAfterFailedFetch = IDOK;
        row.storesNeverStored = true;
        row.storeFailed = NotUpdated(_T("Reminder Configuration"));
        row.change = [](const PanelDriver& panel, CDialog& dialog) {
            Tap(panel, dialog, Reminders::kReagentsId);
        };
        row.closesOnStore = true;
        row.storesUnchanged = false;
        row.unchangedResult = IDOK;
        row.right = kSystemRight;
        row.rightEvenUnchanged = true;
        row.activity = 22;
        row.golden = "reminders.png";
        // A fixed time keeps the picture the same from run to run. It is written straight into the
        // control, and therefore through OnGui, because windows may be touched only on the GUI
        // thread.
        row.prepareGolden = [](const PanelDriver& panel, CDialog& dialog) {
            panel.OnGui([&] { dialog.SetDlgItemText(Reminders::kLastRenewalId, _T("02/29/2028 13:05:09")); });
        };
        rows.push_back(row);
    }
    return rows;
}

// A test readies the probe, opens the dialog through Open with a script that acts as the operator,
// and then compares the result, the boxes and the count of sent stores with its row. The scripts
// run while the dialog is open; checks placed after Open see the state once the panel has ended.
class SystemSettingsLifeCycleTest : public panel_testing::PanelFixture,
                                    public ::testing::WithParamInterface<SystemRow> {
protected:
    // The base class goes first because the probe is installed on its fake device. The probe is in
    // place before a panel starts, so replies can be queued on it ahead of Open.
    void SetUp() override {
        PanelFixture::SetUp();
        m_probe = GetParam().install(Device());
    }
    // The dialog in a panel of its own, opened once the panel has started
    // (and `arm` has readied the device), the boxes so far forgotten.
    INT_PTR Open(
        const Script& script, const std::function<void()>& arm = [] {}) {
        // Neither IDOK nor IDCANCEL, nor the -1 of a dialog that could not be created, so a run
        // that never reached the dialog cannot pass for a normal close.
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            // Arming comes first so that the failure meets the dialog's own fetch. The log is
            // cleared next, before the dialog opens, so the box of that fetch is kept while those
            // of the start-up are gone.
            arm();
            platform::ui::ClearMessageBoxLog();
            result = GetParam().run(panel, script);
        });
        return result;
    }
    static void Store(const PanelDriver& panel, CDialog& dialog) {
        Press(panel, dialog, GetParam().storeButton);
    }
    // Closes, as Close does, a dialog that stays open after a store.
    static void CloseIfItStays(const PanelDriver& panel, CDialog& dialog) {
        if (!GetParam().closesOnStore)
            Press(panel, dialog, IDCANCEL);
    }
    // The existence check has to come before Cancel: it proves that the refusal left the dialog
    // open, which the result alone would not show.
    static void ExpectOpenAndCancel(const PanelDriver& panel, CDialog& dialog) {
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    }
    // The result of a dialog after a store succeeded and, when it stays
    // open, Close.
    static INT_PTR Stored() { return GetParam().closesOnStore ? IDOK : IDCANCEL; }
    // Picks the boxes whose text begins with "[E.", the mark of an error. Warnings "[W." and
    // notices "[N." are left out, so a box that merely announces a stored change is not taken for
    // a refusal.
    static std::vector<CString> Refusals() {
        std::vector<CString> refusals;
        for (const CString& text : BoxTexts())
            if (text.Find(_T("[E.")) == 0)
                refusals.push_back(text);
        return refusals;
    }

    // One probe serves the whole test and keeps counting when the test opens the dialog a second
    // time, so such a test must compare differences.
    std::unique_ptr<Probe> m_probe;
};

// The -1 stands for a failure that may pass. The device may well hold a good page, and an OK that
// stored the defaults shown in its place would overwrite it.
TEST_P(SystemSettingsLifeCycleTest, ATransientFetchFailureShowsDefaultsThatAnUnchangedOkNeverStores) {
    const INT_PTR result = Open(
        [&](const PanelDriver& panel, CDialog& dialog) {
            EXPECT_EQ(BoxTexts(), std::vector<CString>{GetParam().fetchFailed(_T("link down"))});
            GetParam().expectDefaults(panel, dialog);
            Store(panel, dialog);
            CloseIfItStays(panel, dialog);
        },
        [&] { m_probe->FailFetch(Reply::Result(-1, _T("link down"))); });
    EXPECT_EQ(result, GetParam().okAfterFailedFetch);
    EXPECT_EQ(m_probe->SentCount(), 0u) << "defaults after a transient failure are no change";
}

// Differs from the test above only in the result code: -15 tells that the device has no page, so
// there is nothing to overwrite and storing the defaults is useful. DateTime and Network still
// send nothing.
TEST_P(SystemSettingsLifeCycleTest, TheDefaultsOfAPageNeverStoredAreStoredByOk) {
    Open(
        [&](const PanelDriver& panel, CDialog& dialog) {
            Store(panel, dialog);
            CloseIfItStays(panel, dialog);
        },
        [&] { m_probe->FailFetch(Reply::Result(-15, _T("No configuration stored."))); });
    // Stops the test before the first element of an empty list is read. Only that element is
    // compared, because the store may add boxes of its own, as the one Dts shows on success.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0], GetParam().fetchFailed(_T("No configuration stored.")));
    EXPECT_EQ(m_probe->SentCount(), GetParam().storesNeverStored ? 1u : 0u);
}

TEST_P(SystemSettingsLifeCycleTest, WithoutTheRightOkIsRefusedWhereTheDialogAsksIt) {
    const SystemRow& row = GetParam();
    const CString refusal =
        _T("[E.02.0180] You are not authorized to modify ") +
        CString(row.right == kAdvancedRight ? _T("config-advanced") : _T("config-system")) +
        _T(" settings. ");
    // A row without a right can never refuse, whatever its other flag says.
    const bool refusesUnchanged = row.right != 0 && row.rightEvenUnchanged;
    // Unchanged: refused where OK asks the right first, else it goes on untold.
    const INT_PTR unchanged = Open([&](const PanelDriver& panel, CDialog& dialog) {
        // The right is taken away only once the dialog is open, so what is tested is the question
        // OK asks and not one asked on the way in.
        panel.OnGui([&] { SetCurrentUserRights(~row.right); });
        Store(panel, dialog);
        if (!refusesUnchanged) {
            CloseIfItStays(panel, dialog);
            return;
        }
        EXPECT_EQ(BoxTexts(), std::vector<CString>{refusal});
        ExpectOpenAndCancel(panel, dialog);
    });
    if (!refusesUnchanged) {
        EXPECT_EQ(unchanged, row.unchangedResult);
        EXPECT_TRUE(Refusals().empty());
    }
    // The first opening may have stored already. DateTime asks no right and sends at every Apply,
    // so it stands at 1 here and at 2 in the end, and the difference is the 1 that the last check
    // expects.
    const std::size_t before = m_probe->SentCount();
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        panel.OnGui([&] { SetCurrentUserRights(~row.right); });
        row.change(panel, dialog);
        Store(panel, dialog);
        if (row.right == 0) {
            CloseIfItStays(panel, dialog);
            return;
        }
        EXPECT_EQ(BoxTexts(), std::vector<CString>{refusal});
        ExpectOpenAndCancel(panel, dialog);
    });
    EXPECT_EQ(m_probe->SentCount() - before, row.right == 0 ? 1u : 0u);
}

TEST_P(SystemSettingsLifeCycleTest, ABusyDeviceRefusesOkOnlyWhereTheDialogAsksTheGuard) {
    const SystemRow& row = GetParam();
    // Every activity a settings dialog asks, or the row's own.
    DeviceState busy;
    // Bit n stands for activity n. The fixed mask joins 21 of Lims, 22 of Preferences and
    // Reminders, 24 of Network, 28 of Printer and 30 of EpcEfc, which is 0x51600000. A row with a
    // new activity needs its bit added here, or the rows that ask none are no longer tested
    // against it.
    busy.activities = row.activity < 0
                          ? (1ull << 21) | (1ull << 22) | (1ull << 24) | (1ull << 28) | (1ull << 30)
                          : 1ull << row.activity;
    CString reason;
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        // The change is made while the device is still idle, and only then does it become busy.
        // The order keeps the guard's answer tied to the store and ensures that OK has something
        // to send, as some dialogs close an unchanged OK early.
        row.change(panel, dialog);
        config_testing::ApplyState(Device(), panel, busy);
        platform::ui::ClearMessageBoxLog();
        // Asks the guard the same question as the dialog in order to learn its reason, which is
        // then expected word for word in the dialog's box. It has to run after the busy state is
        // applied, or the reason would stay empty.
        if (row.activity >= 0)
            panel.OnGui([&] { CanPerformActivity(row.activity, reason); });
        Store(panel, dialog);
        if (row.activity >= 0)
            ExpectOpenAndCancel(panel, dialog);
        else
            CloseIfItStays(panel, dialog);
    });
    if (row.activity < 0) {
        EXPECT_EQ(m_probe->SentCount(), 1u);
        EXPECT_EQ(BoxTexts(), row.storedBoxes);
        return;
    }
    // An empty reason would let the next comparison pass with a box that explains nothing.
    EXPECT_FALSE(reason.IsEmpty());
    EXPECT_EQ(BoxTexts(), std::vector<CString>{row.storeFailed(reason)});
    EXPECT_EQ(m_probe->SentCount(), 0u);
}

TEST_P(SystemSettingsLifeCycleTest, AnEntryTheChecksRefuseIsToldAndNothingIsSent) {
    const SystemRow& row = GetParam();
    // An empty std::function counts as false, so a row without a refused entry shows up as skipped
    // and not as passed.
    if (!row.bad)
        GTEST_SKIP() << "the dialog checks no field";
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        row.bad(panel, dialog);
        // Typing can already bring up a box, so the log is emptied between the entry and the
        // button: the first box left is the one the checks raised.
        platform::ui::ClearMessageBoxLog();
        Store(panel, dialog);
        // (Leaving the field may bring its own range message after it.)
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts()[0], row.badBox);
        ExpectOpenAndCancel(panel, dialog);
    });
    EXPECT_EQ(m_probe->SentCount(), 0u);
}

TEST_P(SystemSettingsLifeCycleTest, AFailedStoreKeepsTheChangeForTheNextOkAndBothSendItAsTheDeviceExpects) {
    const SystemRow& row = GetParam();
    // Just one reply is queued. The first store takes it and fails; the second gets the probe's
    // usual answer and succeeds.
    m_probe->QueueStoreReplies({Reply::Result(-1, _T("disk full"))});
    const INT_PTR result = Open([&](const PanelDriver& panel, CDialog& dialog) {
        row.change(panel, dialog);
        platform::ui::ClearMessageBoxLog();
        Store(panel, dialog);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{row.storeFailed(_T("disk full"))});
        EXPECT_TRUE(panel.Exists(&dialog));
        platform::ui::ClearMessageBoxLog();
        // Pressed again without touching a field. If the failed store had marked the change as
        // saved, this one would send nothing, or close the dialog with the edit lost.
        Store(panel, dialog);
        CloseIfItStays(panel, dialog);
    });
    EXPECT_EQ(result, Stored());
    EXPECT_EQ(BoxTexts(), row.storedBoxes) << "told after the store that succeeded";
    EXPECT_EQ(m_probe->SentCount(), 2u) << "the refused store and the one after it";
    // Both are checked because either may go wrong alone: the first could leave before the edit
    // was read from the field, the second could carry the page as it was fetched.
    EXPECT_TRUE(m_probe->FirstSentHasEdit());
    EXPECT_TRUE(m_probe->LastSentHasEdit());
    // The number of fetches is left open, since a dialog may read its page again after a store.
    // Each one found has to have the same form.
    const auto fetches = Device().RequestsOf(row.fetch);
    ASSERT_FALSE(fetches.empty());
    for (const auto& fetch : fetches) {
        EXPECT_EQ(fetch.m_strService, row.service);
        EXPECT_EQ(static_cast<int>(fetch.m_nPayloadType), row.fetchType);
        for (const CString& argument :
             {fetch.m_strArg1, fetch.m_strArg2, fetch.m_strArg3, fetch.m_strArg4, fetch.m_strArg5})
            EXPECT_TRUE(argument.IsEmpty());
    }
    const auto stores = Device().RequestsOf(row.store);
    // Fatal, unlike the count above: a fake that recorded more or fewer requests than the probe
    // would make the loop check the wrong ones.
    ASSERT_EQ(stores.size(), 2u);
    for (const auto& store : stores) {
        EXPECT_EQ(store.m_strService, row.service);
        EXPECT_EQ(static_cast<int>(store.m_nPayloadType), row.storeType);
        EXPECT_EQ(store.m_strArg1, row.storeArgument1);
        // No comment is asked at the audit level the fake starts with.
        for (const CString& argument : {store.m_strArg2, store.m_strArg3, store.m_strArg4, store.m_strArg5})
            EXPECT_TRUE(argument.IsEmpty());
    }
}

// Only Csv and DateTime expect one store here. For the others a store would mean that showing a
// page and reading it back had altered it, for instance by rounding or trimming a value.
TEST_P(SystemSettingsLifeCycleTest, AnUnchangedOkStoresOnlyWhereTheDialogAlwaysStores) {
    const INT_PTR result = Open([&](const PanelDriver& panel, CDialog& dialog) {
        Store(panel, dialog);
        CloseIfItStays(panel, dialog);
    });
    EXPECT_EQ(result, GetParam().unchangedResult);
    EXPECT_EQ(m_probe->SentCount(), GetParam().storesUnchanged ? 1u : 0u);
    EXPECT_TRUE(Refusals().empty());
}

TEST_P(SystemSettingsLifeCycleTest, LooksAsItsGolden) {
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        if (GetParam().prepareGolden)
            GetParam().prepareGolden(panel, dialog);
        system_page_testing::ExpectGolden(panel, dialog, GetParam().golden);
        // Cancel and not the store button, so that a state prepared for the picture, such as a
        // typed password, is never checked or sent.
        Press(panel, dialog, IDCANCEL);
    });
}

// The row's name ends the test's name, as in LooksAsItsGolden/Csv, so one dialog can be picked
// with a filter. GoogleTest requires these names to be unique and made of letters, digits and
// underscores. Eleven rows and eight tests make 88 cases, and a new row joins all eight.
INSTANTIATE_TEST_SUITE_P(Dialogs, SystemSettingsLifeCycleTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<SystemRow>& row) { return row.param.name; });

} // namespace
