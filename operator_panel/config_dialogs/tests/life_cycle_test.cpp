// The life cycle that every configuration dialog shares, run on each dialog
// from a table: what is fetched, what OK sends and when, the boxes on the
// way (texts and flags), the modified flag and the enabled store button.
// A row holds the dialog's profile, so its deviations show as its cells.
#include "operator_panel/config_dialogs/atline_as_dlg.h"
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/co2_trap_dlg.h"
#include "operator_panel/config_dialogs/drain_settings_dlg.h"
#include "operator_panel/config_dialogs/epc_efc_module_dlg.h"
#include "operator_panel/config_dialogs/heated_zones_dlg.h"
#include "operator_panel/config_dialogs/manual_syringe_dlg.h"
#include "operator_panel/config_dialogs/peak_settings_dlg.h"
#include "operator_panel/config_dialogs/poc_module_dlg.h"
#include "operator_panel/config_dialogs/rotary_as_dlg.h"
#include "operator_panel/config_dialogs/rwrb_settings_dlg.h"
#include "operator_panel/config_dialogs/sipper_dlg.h"
#include "operator_panel/config_dialogs/solids_dlg.h"
#include "operator_panel/config_dialogs/solids_ringdown_dlg.h"
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_dialogs/tnb_module_dlg.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/gui_program.h"

#include <QImage>

#include <string>

namespace {

using config_testing::DeviceState;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Probe;
using config_testing::RecordProbe;
using config_testing::Reply;

// Boxes are compared by their whole type value, so a dialog that drops MB_TOPMOST fails as surely
// as one with the wrong icon. kNotice is expected for the notice before a store, kStop for a
// failed fetch and for a refusal that has a fixed text of its own.
constexpr UINT kStop = MB_ICONSTOP | MB_TOPMOST, kNotice = MB_ICONINFORMATION | MB_TOPMOST;
// Stands in the expected message where the device answers with a failure but no error text.
// Expected and shown texts are compared character for character, so spelling and line breaks here
// must stay exactly as the dialogs show them.
const CString kUnexpected = _T("[E.02.0007] An unexpected error has occured.\nThe system will not be able ")
                            _T("to process the operation requested.");

using Script = std::function<void(CConfigDialog&)>;

// A row sets what differs from the defaults below. The numbers without an initializer (fetchType,
// storeType, storeButton, printCode, editId) hold garbage until assigned, so each new row has to
// set them, even where the value is 0.
struct DialogRow {
    // Becomes the suffix of the test's name and the file name of the golden picture, so it must be
    // unique among the rows and consist of characters that googletest accepts in a name.
    std::string name;
    // The tests use fetch and store to look up recorded requests, while the row's install lambda
    // registers its handlers under literals of its own. Both spellings must agree, or the fake
    // answers one command and the test counts another.
    CString service, fetch, store;
    // The payload type numbers expected on the two requests. The type of the record in the fake's
    // answer is given separately in install: for the CO2 trap the fetch carries 0, yet the answer
    // is marked 43.
    int fetchType, storeType;
    CString displayName, verb;
    UINT storeButton;
    // The message of a failed fetch with the device's error text (empty
    // when it gave none), and the reason of a failed store.
    std::function<CString(const CString&)> fetchFailure;
    // Also words a refusal by the guard at OK, unless the row has a blockedText or a
    // refusalFailure.
    std::function<CString(const CString&)> storeFailure;
    // Holds after a good fetch. After a transient fetch failure, an OK without a change must send
    // nothing even in a row that sets this.
    bool storesUnchanged = false; // every OK stores
    // Also decides the expected result after a store: IDOK when the store closes the dialog,
    // IDCANCEL when the test has to close it afterwards.
    bool closesOnStore = true;    // else it stays open to store again, and Close ends it
    // Covers a fetch answered with -15. When true, the dialog opens already modified and one OK
    // sends the defaults; when false, it opens unmodified and OK sends nothing.
    bool storesDefaults = true;   // OK after a fetch of a page never stored stores the defaults
    // Passed to CanPerformActivity to obtain the reason that the refusal box should quote. Rows
    // that leave it at -1 either give a blockedText or do not ask the guard at the store, so that
    // reason is never compared for them.
    int activity = -1;            // the guard's activity; -1: no sequence may run
    // When false, a state that turns blocking while the dialog is open no longer stops the store,
    // and the guard test expects one record sent and no box.
    bool guardAtStore = true;     // else only the opening asks the guard
    // When false, the modified flag is not checked after a fetch of a page never stored or after a
    // failed store. The other tests still expect it clear after a good fetch and set after a
    // refusal for lack of rights.
    bool keepsModified = true;
    CString notice; // empty: none
    int printCode;  // 0: no print
    DeviceState blocked;
    // When given, the box must show exactly this text with the type kStop; refusalType applies to
    // the other case, where the guard's reason is put into a failure message.
    CString blockedText; // the refusal at OK; empty: the guard's own text
    // The guard test also expects this field to be enabled while storing is blocked.
    UINT editId;         // a field the operator changes (typing the text, or a click without one)
    // Must differ from what the installed record and the defaults show, or typing it would prove
    // nothing. After a failed store it is read back and compared as text, so it has to be in the
    // form that the field keeps.
    CString editText;
    DWORD right = 0x100000;
    UINT refusalType = MB_ICONSTOP | MB_TOPMOST; // the box of a refusal at OK
    // The message of failed field checks; empty: "Unable to save".
    std::function<CString(const CString&)> checksFailure;
    // IDCANCEL fits a dialog that treats an OK with nothing to store as a cancel, and one that
    // stays open until the test presses Cancel.
    INT_PTR unchangedResult = IDOK;  // OK without a change
    bool unchangedStaysOpen = false; // a store without a change does nothing, not even close
    UINT printId = 1185;             // the Print picture
    // The message of a refusal at OK; empty: the store's failure.
    std::function<CString(const CString&)> refusalFailure;
    // Left at 0, the range test is skipped for the row. Otherwise badText lies outside the field's
    // range and badReasons is the complaint with its own leading line break.
    UINT badId = 0; // 0: the dialog checks no field
    CString badText, badReasons;
    CString storeArgument1; // argument string 1 of a store
    // Corrects the defaults where the dialog's own checks refuse them.
    std::function<void(PanelDriver&, CConfigDialog&)> fixDefaults;
    // Registers the fetch and store handlers on the device and gives the test the probe. The
    // handlers point into the RecordDevice inside the probe, so the probe must stay alive while
    // the dialog can still send requests.
    std::function<std::unique_ptr<Probe>(panel_testing::FakeDeviceHost&)> install;
    std::function<INT_PTR(const PanelDriver&, const Script&)> run;
};

// The fetch's warning that defaults are shown, with the error on a line of its own.
std::function<CString(const CString&)> DefaultsShown(const CString& name, bool unexpectedWhenEmpty = true) {
    // The name is captured by value because the function lives on in the row after this call. With
    // unexpectedWhenEmpty false, an empty device error leaves nothing between the reason heading
    // and the sentence about the defaults.
    return [name, unexpectedWhenEmpty](const CString& error) {
        return _T("[W.02.0017] Unable to retrieve ") + name + _T(".\nReason(s):\n\r") +
               (error.IsEmpty() && unexpectedWhenEmpty ? kUnexpected : error) +
               _T("\nDefault Values will be shown which can be modified and saved.");
    };
}
// The fetch's failure with the error as the device gave it.
std::function<CString(const CString&)> NotRetrieved(const CString& name, bool ownLine) {
    // With ownLine the error starts on a new line; without it the error follows the colon
    // directly. An empty error is replaced by kUnexpected in both cases.
    return [name, ownLine](const CString& error) {
        return _T("[E.02.0008] Unable to retrieve ") + name + _T(".\nReason(s):") +
               (ownLine ? _T("\n\r") : _T("")) + (error.IsEmpty() ? kUnexpected : error);
    };
}
// Unlike the fetch messages, this one puts nothing in place of an empty error: the text then ends
// after "Reason(s):" and the optional line break. Field checks pass ownLine false, because their
// reasons already begin with a line break.
std::function<CString(const CString&)> NotUpdated(const CString& name, bool ownLine) {
    return [name, ownLine](const CString& error) {
        return _T("[E.02.0013] Unable to update ") + name + _T(".\n\rReason(s):") +
               (ownLine ? _T("\n\r") : _T("")) + error;
    };
}

// Opens the dialog as a page does: made on the stack by `make`, run modally.
template <class Dialog>
std::function<INT_PTR(const PanelDriver&, const Script&)> Runs(std::function<INT_PTR()> open = [] {
    // Used where the dialog has a default constructor. Heated zones and peak settings take a
    // template argument, so their rows pass an opener of their own.
    return Dialog().DoModal();
}) {
    // Hides the dialog's class from the table: RunDialog waits for a window of exactly this class,
    // and the script receives it as a CConfigDialog. Capturing the script by reference is enough,
    // since RunDialog runs it before returning.
    return [open](const PanelDriver& panel, const Script& script) {
        return config_testing::RunDialog<Dialog>(panel, open, [&](Dialog& dialog) { script(dialog); });
    };
}

// The exponent is -7 so that the row's edit to -8 can be told apart: a stored record sent back
// unchanged does not count as holding the edit.
CTOCCnfgCO2Detector StoredDetector() {
    CTOCCnfgCO2Detector record;
    record.sDetectorType = CTOCCnfgCO2Detector::kGolayCell;
    record.m_dMantissaCoeff0 = 2.5;
    record.m_nExponentCoeff0 = -7;
    return record;
}

// Each row is built in a block of its own, so no cell can leak from one dialog into the next.
// Inside a block displayName is assigned before the message builders are called, because they copy
// it at that moment.
std::vector<DialogRow> Rows() {
    std::vector<DialogRow> rows;
    {
        DialogRow row;
        row.name = "CO2Detector";
        row.service = _T("CORE");
        row.fetch = _T("GetCO2Detector");
        row.store = _T("SetCO2Detector");
        // This fetch already names the record's type; several other dialogs send 0 with the fetch
        // and name the type only when they store.
        row.fetchType = row.storeType = 30;
        row.displayName = _T("CO2 Detector Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.notice =
            _T("[N.02.0291] Changing Detector settings may have significant effects on the performance ")
            _T("of the instrument.\n\rConsult the Operator's Manual for details.");
        row.printCode = 30;
        // The guard is asked about activity 14, and the blocked state sets bit 14 of the activity
        // mask: the same activity already running is what refuses the store.
        row.activity = 14;
        row.blocked.activities = 1ull << 14; // another update of the detector
        row.editId = 1201;
        row.editText = _T("-8");
        row.badId = 1188;
        // One above the upper limit of 50. Most rows choose a value just past the limit in this
        // way, so that a check that is off by one shows up.
        row.badText = _T("51");
        row.badReasons = _T("\n\rExponent of Coef #1 should be a numeric value between -50 and 50.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgCO2Detector>>(
                device, _T("GetCO2Detector"), _T("SetCO2Detector"), 30, StoredDetector(),
                [](const CTOCCnfgCO2Detector& sent) { return sent.m_nExponentCoeff0 == -8; });
        };
        row.run = Runs<CCnfgAdvCO2DetectorDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "CO2Trap";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetCO2Trap");
        row.store = _T("SetCO2Trap");
        row.fetchType = 0;
        row.storeType = 43;
        row.displayName = _T("CO2 Trap Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        // The trap's message puts the error straight behind the colon, in the fetch failure as in
        // the store failure.
        row.fetchFailure = NotRetrieved(row.displayName, false);
        row.storeFailure = NotUpdated(row.displayName, false);
        // An OK on an untouched trap page after a good fetch must send one record and close with
        // IDOK.
        row.storesUnchanged = true;
        row.keepsModified = false;
        row.printCode = 0;
        // This dialog is blocked by the operational mode, not by an activity bit, so activity
        // stays at -1 and the refusal has a fixed text instead of the guard's reason.
        row.blocked.operationalMode = 1;
        row.blockedText =
            _T("[E.02.0167] Unable to change Configuration since device is running a Sequence.");
        row.editId = 1199;
        // Minutes and seconds: "02:00" must reach the device as 120 seconds, which is what the
        // probe looks for.
        row.editText = _T("02:00");
        // In this dialog 1185 is the Standby Temp field, although the same number is the default
        // for the Print picture. With printCode 0 the print test clicks this id and expects no
        // print request.
        row.badId = 1185;
        row.badText = _T("251");
        row.badReasons = _T("\n\r  Standby Temp should be a numeric value between 0 and 250.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgCO2Trap>>(
                device, _T("GetCO2Trap"), _T("SetCO2Trap"), 43, CTOCCnfgCO2Trap(),
                [](const CTOCCnfgCO2Trap& sent) { return sent.ctspDesorbTime.GetTotalSeconds() == 120; });
        };
        row.run = Runs<CCnfgAdvCO2TrapDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "Drain";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetDrainSettings");
        row.store = _T("SetDrainSettings");
        row.fetchType = 0;
        row.storeType = 63;
        row.displayName = _T("Drain Settings Configuration");
        row.verb = _T("modify config-advanced settings");
        // This dialog stores with a button other than IDOK, so the tests press and inspect the
        // row's button and never assume IDOK.
        row.storeButton = 1062;
        row.fetchFailure = NotRetrieved(row.displayName, true);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.printCode = 0;
        row.activity = 29;
        row.blocked.activities = 1ull << 29;
        row.editId = 1088;
        row.editText = _T("12");
        row.badId = 1089;
        row.badText = _T("25001");
        row.badReasons = _T("\n\rDrain Acid Chase volume should be a numeric value between 0 and 25000.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgDrainSettings>>(
                device, _T("GetDrainSettings"), _T("SetDrainSettings"), 63, CTOCCnfgDrainSettings(),
                [](const CTOCCnfgDrainSettings& sent) { return sent.DrainPressurizeTimeInSec == 12; });
        };
        row.run = Runs<CCnfgAdvDrainSettingsDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "EpcEfcModule";
        row.service = _T("CORE");
        row.fetch = _T("GetEPCSettings");
        row.store = _T("SetEPCSettings");
        row.fetchType = 0;
        row.storeType = 31;
        row.displayName = _T("EPC configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = 1202;
        // The false means that a failure without error text is shown with an empty reason, not
        // with the unexpected-error sentence.
        row.fetchFailure = DefaultsShown(row.displayName, false);
        // The store failure names the page "EPC Settings", while the fetch and the field checks
        // use the display name "EPC configuration".
        row.storeFailure = NotUpdated(_T("EPC Settings"), true);
        // A changed page stays open after its store and the test then cancels it, so the expected
        // result is IDCANCEL. An unchanged page sends nothing and closes by itself with IDOK.
        row.closesOnStore = false;
        row.storesDefaults = false;
        row.notice =
            _T("[N.02.0304] Changing the EPC pressure may affect system performance.\n\rConsult the ")
            _T("Operator's Manual for details.");
        row.printCode = 0;
        row.blocked.operationalMode = 1;
        row.blockedText =
            _T("[E.02.0167] Unable to change Configuration since device is running a Sequence.");
        row.editId = 1203;
        // Typed with two decimals because the field's text is compared as it stands after a failed
        // store. The value 25.5 has an exact float form, so the probe can compare with == and
        // needs no tolerance.
        row.editText = _T("25.50");
        row.badId = 1203;
        row.badText = _T("35.5");
        row.badReasons = _T("\n\rSystem Pressure should be a numeric value between 0 and 35.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgEpcModules>>(
                device, _T("GetEPCSettings"), _T("SetEPCSettings"), 31, CTOCCnfgEpcModules(),
                [](const CTOCCnfgEpcModules& sent) { return sent.fSystemPressure == 25.5f; });
        };
        row.run = Runs<CCnfgAdvEPCEFCModuleDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "HeatedZones";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetHeatedZones");
        row.store = _T("SetHeatedZones");
        row.fetchType = 0;
        row.storeType = 45;
        row.displayName = _T("Heated Zones Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.fetchFailure = NotRetrieved(row.displayName, true);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.notice = _T("[N.02.0306] Changing the Furnace Temperature Offset may affect system performance.")
                     _T("\n\rConsult the Operator's Manual for details.");
        row.printCode = 45;
        // The guard is asked about activity 16, but the blocked state sets bit 0: this row shows
        // that a different activity can refuse the store too.
        row.activity = 16;
        row.blocked.activities = 1ull << 0; // a running sequence
        row.editId = 1374;
        // The lower limit itself, which must be accepted, while the bad value 26 lies one above
        // the upper limit.
        row.editText = _T("-25");
        row.badId = 1375;
        row.badText = _T("26");
        row.badReasons = _T("\n\rChamber2 Thermocouple Offset Temperature(°C) should be a numeric value ")
                         _T("between -25 and 25.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgHeatedZones>>(
                device, _T("GetHeatedZones"), _T("SetHeatedZones"), 45, CTOCCnfgHeatedZones(),
                [](const CTOCCnfgHeatedZones& sent) { return sent.m_sOffsetTempChamber1 == -25; });
        };
        row.run = Runs<CCnfgAdvHeatedZonesDlg>(
            [] { return CCnfgAdvHeatedZonesDlg(CCnfgAdvHeatedZonesDlg::kWetChemistryTemplate).DoModal(); });
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "PocModule";
        row.service = _T("CORE");
        row.fetch = _T("GetPOCModule");
        row.store = _T("SetPOCModule");
        row.fetchType = row.storeType = 46;
        row.displayName = _T("POC Module Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        // With no page stored, the dialog shows defaults but stays unmodified, so OK closes it
        // with IDOK and sends nothing.
        row.storesDefaults = false;
        // The guard test changes the operational mode after opening and still expects the record
        // to be sent, so no refusal text is needed here.
        row.guardAtStore = false;
        row.notice =
            _T("[N.02.0305] Changing POC Reactor settings may affect POC performance.\n\rConsult the ")
            _T("Operator's Manual for details.");
        row.printCode = 0;
        row.blocked.operationalMode = 1;
        row.editId = 1193;
        // The highest temperature that is accepted; the range test types 951 into the same field
        // and must be refused.
        row.editText = _T("950");
        row.badId = 1193;
        row.badText = _T("951");
        row.badReasons =
            _T("\n\rPOC Reactor Settings - React Temp should be a numeric value between 0 and 950.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgPOCModule>>(
                device, _T("GetPOCModule"), _T("SetPOCModule"), 46, CTOCCnfgPOCModule(),
                [](const CTOCCnfgPOCModule& sent) { return sent.wPOCReactorReactTemp == 950; });
        };
        row.run = Runs<CCnfgAdvPOCModuleDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "RwrbSettings";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetRWRBSettings");
        row.store = _T("SetRWRBSettings");
        row.fetchType = row.storeType = 68;
        row.displayName = _T("RW/RB Settings Config");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.guardAtStore = false;
        row.printCode = 0;
        row.activity = 56;
        // The 1ull matters: bit 56 does not fit in an int, and the mask has 64 bits.
        row.blocked.activities = 1ull << 56;
        row.editId = 1098;
        row.editText = _T("2.5");
        row.badId = 1098;
        row.badText = _T("0.5");
        row.badReasons =
            _T("\n\rReagent Water Weighting Factor should be a numeric value between 1 and 100.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgRWRBSettings>>(
                device, _T("GetRWRBSettings"), _T("SetRWRBSettings"), 68, CTOCCnfgRWRBSettings(),
                [](const CTOCCnfgRWRBSettings& sent) { return sent.fReagentWaterWeightingFactor == 2.5f; });
        };
        row.run = Runs<CCnfgAdvRWRBSettingsDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "TnbModule";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetTNbDetector");
        row.store = _T("SetTNbDetector");
        row.fetchType = row.storeType = 54;
        row.displayName = _T("TNb Detector configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        // After a good fetch, OK sends the record even if nothing was touched; after a transient
        // fetch failure it must not.
        row.storesUnchanged = true;
        row.printCode = 54;
        row.activity = 15;
        row.blocked.activities = 1ull << 15;
        row.editId = 1123;
        row.editText = _T("250");
        row.badId = 1201;
        row.badText = _T("51");
        row.badReasons = _T("\n\rExponent of Coef #0 should be a numeric value between -50 and 50.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgTNbModule>>(
                device, _T("GetTNbDetector"), _T("SetTNbDetector"), 54, CTOCCnfgTNbModule(),
                [](const CTOCCnfgTNbModule& sent) { return sent.m_wNOxTempValue == 250; });
        };
        row.run = Runs<CCnfgAdvTnbModuleDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "ManualSyringe";
        row.service = _T("CORE");
        row.fetch = _T("GetMnlSyringeCnfg");
        row.store = _T("SetMnlSyringeCnfg");
        row.fetchType = 0;
        row.storeType = 37;
        row.displayName = _T("Manual Syringe configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        // An OK with nothing to store ends this dialog as a cancel would.
        row.unchangedResult = IDCANCEL;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.printCode = 37;
        row.activity = 12;
        row.blocked.activities = 1ull << 12;
        // With editText left empty, Change turns the check box over. The edit then shows as a 0 in
        // the sent record, which works because the page starts with the box checked. badId is left
        // at 0 as well, so the range test skips this row.
        row.editId = 1154; // "Prompt" unchecked
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgMnlSyringe>>(
                device, _T("GetMnlSyringeCnfg"), _T("SetMnlSyringeCnfg"), 37, CTOCCnfgMnlSyringe(),
                [](const CTOCCnfgMnlSyringe& sent) { return sent.bPromptStartSmpl == 0; });
        };
        row.run = Runs<CCnfgSIManualSyringeDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "AtLineAS";
        row.service = _T("CORE");
        row.fetch = _T("GetCnfgAtLineAS");
        row.store = _T("SetCnfgAtLineAS");
        row.fetchType = row.storeType = 36;
        row.displayName = _T("At-Line Autosampler configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        row.unchangedResult = IDCANCEL;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        // The field-check message uses the store failure's wording without its line break, since
        // badReasons brings one.
        row.checksFailure = NotUpdated(row.displayName, false);
        // The refusal box of this dialog is expected without MB_TOPMOST; the comparison is exact,
        // so the default would fail.
        row.refusalType = MB_ICONSTOP;
        row.printCode = 36;
        row.activity = 10;
        row.blocked.activities = 1ull << 10;
        row.editId = 1157;
        row.editText = _T("01:30");
        row.badId = 1157;
        // One second beyond the limit of 05:00. The edit "01:30" is well inside and arrives as 90
        // seconds.
        row.badText = _T("05:01");
        row.badReasons =
            _T("\n\r[E.02.0206] Delay Prior to Sampling should be a time between 00:00 and 05:00.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgAtLineAS>>(
                device, _T("GetCnfgAtLineAS"), _T("SetCnfgAtLineAS"), 36, CTOCCnfgAtLineAS(),
                [](const CTOCCnfgAtLineAS& sent) {
                    return sent.ctspDelayPriorSampling.GetTotalSeconds() == 90;
                });
        };
        row.run = Runs<CCnfgSIAtLineASDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "Sipper";
        row.service = _T("CORE");
        row.fetch = _T("GetSipperCnfg");
        row.store = _T("SetSipperCnfg");
        row.fetchType = 0;
        row.storeType = 38;
        row.displayName = _T("Sipper Configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.checksFailure = NotUpdated(row.displayName, false);
        row.refusalType = MB_ICONSTOP;
        row.notice = _T("[N.02.0286] Values have been changed from the Default settings.");
        row.printCode = 38;
        row.activity = 11;
        row.blocked.activities = 1ull << 11;
        row.editId = 1154; // "Prompt" unchecked
        // The edit is a check box, so the range test needs a different control, one that takes
        // text: 10.5 is above the limit of 10.
        row.badId = 1145;
        row.badText = _T("10.5");
        row.badReasons = _T("\n\rSample Prime Volume (mL) should be a numeric value between 0 and 10.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgSipper>>(
                device, _T("GetSipperCnfg"), _T("SetSipperCnfg"), 38, CTOCCnfgSipper(),
                [](const CTOCCnfgSipper& sent) { return sent.bPromptStartOfSmpl == 0; });
        };
        row.run = Runs<CCnfgSISipperDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "SolidsRingdown";
        row.service = _T("CORE");
        row.fetch = _T("GetSolidsRingdownCnfg");
        row.store = _T("SetSolidsRingdownCnfg");
        row.fetchType = 0;
        row.storeType = 75;
        row.displayName = _T("Solids Ringdown");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        // Failed field checks name the page "Solids Configuration", although the display name used
        // in the other messages is "Solids Ringdown".
        row.checksFailure = NotUpdated(_T("Solids Configuration"), false);
        row.refusalType = MB_ICONSTOP;
        row.notice = _T("[N.02.0286] Values have been changed from the Default settings.");
        row.printCode = 0;
        row.activity = 59;
        row.blocked.activities = 1ull << 59;
        row.editId = 1303;
        row.editText = _T("00:30");
        row.badId = 1301;
        row.badText = _T("41");
        row.badReasons =
            _T("\n\rSolids E F C Standby Flowrate (mL/min) should be a numeric value between 5 and 40.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgSolidsRingdown>>(
                device, _T("GetSolidsRingdownCnfg"), _T("SetSolidsRingdownCnfg"), 75,
                CTOCCnfgSolidsRingdown(), [](const CTOCCnfgSolidsRingdown& sent) {
                    return sent.ctsBaselineReturnDelay.GetTotalSeconds() == 30;
                });
        };
        row.run = Runs<CCnfgSISolidsRingdownDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "XyzAS";
        row.service = _T("CORE");
        row.fetch = _T("GetCnfgXyzAS");
        row.store = _T("SetCnfgXyzAS");
        row.fetchType = 0;
        row.storeType = 34;
        row.displayName = _T("XYZ Autosampler configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.checksFailure = NotUpdated(row.displayName, false);
        row.refusalType = MB_ICONSTOP;
        row.notice = _T("[N.02.0286] Values have been changed from the Default settings.");
        row.printCode = 34;
        row.activity = 9;
        row.blocked.activities = 1ull << 9;
        row.editId = 1148;
        row.editText = _T("90");
        // The wash needle depth's default (96) is beyond its field's range.
        row.fixDefaults = [](PanelDriver& panel, CConfigDialog& dialog) {
            // 95 is the highest depth that the field accepts. The never-stored test needs this
            // because it sends the defaults as they are; the transient-failure test types 90 into
            // the same field before it stores.
            panel.Type(&dialog, 1148, _T("95"));
        };
        row.badId = 1148;
        row.badText = _T("96");
        row.badReasons = _T("\n\rWash Needle Depth should be a numeric value between 0 and 95.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            CTOCCnfgXyzAS stored;
            CTOCCnfgXyzAS::Initialize(stored);
            // Within the field's range and different from both the edit 90 and the bad value 96,
            // so an unchanged record cannot pass for an edited one.
            stored.sWshNeedleDpthpct = 80;
            return std::make_unique<RecordProbe<CTOCCnfgXyzAS>>(
                device, _T("GetCnfgXyzAS"), _T("SetCnfgXyzAS"), 34, stored,
                [](const CTOCCnfgXyzAS& sent) { return sent.sWshNeedleDpthpct == 90; });
        };
        row.run = Runs<CCnfgSIXYZASDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "RotaryAS";
        row.service = _T("CORE");
        row.fetch = _T("GetCnfgRotaryAS");
        row.store = _T("SetCnfgRotaryAS");
        row.fetchType = 0;
        row.storeType = 35;
        row.displayName = _T("Rotary Autosampler configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.checksFailure = NotUpdated(row.displayName, false);
        row.refusalType = MB_ICONSTOP;
        row.notice = _T("[N.02.0286] Values have been changed from the Default settings.");
        row.printCode = 35;
        row.activity = 8;
        row.blocked.activities = 1ull << 8;
        row.editId = 1151;
        row.editText = _T("3");
        row.badId = 1150;
        row.badText = _T("11");
        row.badReasons = _T("\n\rSample Stirring Speed should be a numeric value between 0 and 10.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgRotaryAS>>(
                device, _T("GetCnfgRotaryAS"), _T("SetCnfgRotaryAS"), 35, CTOCCnfgRotaryAS(),
                [](const CTOCCnfgRotaryAS& sent) { return sent.sNumberOfNeedleWashStartSample == 3; });
        };
        row.run = Runs<CCnfgSIRotaryASDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "PeakSettings";
        row.service = _T("LOCALDB");
        row.fetch = _T("GetPeakSettings");
        row.store = _T("SetPeakSettings");
        row.fetchType = row.storeType = 65;
        row.displayName = _T("Peak Settings Configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = 1062;
        row.fetchFailure = NotRetrieved(row.displayName, true);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.printCode = 0;
        row.activity = 27;
        row.blocked.activities = 1ull << 27;
        row.editId = 1072;
        row.editText = _T("3");
        row.badId = 1095;
        row.badText = _T("201");
        row.badReasons = _T("\n\rMin Peak Width should be a numeric value between 1 and 200.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            CTOCCnfgPeakSettings stored;
            // Filled explicitly before the probe copies it, so what the dialog fetches, and what
            // the golden picture shows, has settled values.
            stored.Initialize();
            return std::make_unique<RecordProbe<CTOCCnfgPeakSettings>>(
                device, _T("GetPeakSettings"), _T("SetPeakSettings"), 65, stored,
                [](const CTOCCnfgPeakSettings& sent) { return sent.nPeakStartD1VThreshold == 3; });
        };
        row.run = Runs<CCnfgAdvPeakSettingsDlg>(
            [] { return CCnfgAdvPeakSettingsDlg(CCnfgAdvPeakSettingsDlg::kWetChemistryTemplate).DoModal(); });
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "Solids";
        row.service = _T("CORE");
        row.fetch = _T("GetSolidsCnfg");
        row.store = _T("SetSolidsCnfg");
        row.fetchType = 0;
        row.storeType = 62;
        row.displayName = _T("Solids Configuration");
        row.verb = _T("modify sample-intro device configuartion");
        row.right = 0x80000;
        row.storeButton = IDOK;
        // The store of this dialog carries "0" as its first argument; for the other rows the audit
        // test expects that argument to be empty.
        row.storeArgument1 = _T("0");
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        row.checksFailure = NotUpdated(row.displayName, false);
        row.refusalType = MB_ICONSTOP;
        row.notice = _T("[N.02.0286] Values have been changed from the Default settings.");
        row.printCode = 62;
        row.activity = 31;
        // With a plain int, 1 << 31 is negative and would widen to a mask with bits 31 to 63 set;
        // 1ull keeps it to the one bit.
        row.blocked.activities = 1ull << 31;
        row.editId = 1001;
        row.editText = _T("950");
        row.badId = 1203;
        row.badText = _T("301");
        row.badReasons = _T("\n\rThermocouple Offset should be a numeric value between 0 and 300.");
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            return std::make_unique<RecordProbe<CTOCCnfgSolids>>(
                device, _T("GetSolidsCnfg"), _T("SetSolidsCnfg"), 62, CTOCCnfgSolids(),
                [](const CTOCCnfgSolids& sent) { return sent.nStandbyTemp == 950; });
        };
        row.run = Runs<CCnfgSISolidsDlg>();
        rows.push_back(row);
    }
    {
        DialogRow row;
        row.name = "SyringePump";
        row.service = _T("CORE");
        row.fetch = _T("FindAllSyringePumps");
        row.store = _T("UpdateSyringePumps");
        row.fetchType = 0;
        row.storeType = 16;
        row.displayName = _T("Syringe Pump configuration");
        row.verb = _T("modify config-advanced settings");
        row.storeButton = 1028;
        row.fetchFailure = DefaultsShown(row.displayName);
        row.storeFailure = NotUpdated(row.displayName, true);
        // A refusal by the guard is worded as "Unable to save", while a store that the device
        // fails is worded as "Unable to update". The reason follows the colon without a line
        // break.
        row.refusalFailure = [](const CString& reason) {
            return _T("[E.02.0019] Unable to save Syringe Pump configuration.\r\nReason(s):") + reason;
        };
        row.closesOnStore = false;
        row.storesDefaults = false;
        // An OK without a change leaves the dialog open, so the test presses Cancel, which is why
        // unchangedResult is IDCANCEL. A store with a change also leaves it open.
        row.unchangedStaysOpen = true;
        row.unchangedResult = IDCANCEL;
        row.notice = _T("[N.02.0290] Changing the Syringe settings may have a significant effect on the ")
                     _T("ability to properly aspirate and dispense sample.\n\rConsult the Operator's ")
                     _T("Manual for details.");
        row.printCode = 16;
        // The Print picture has a different id here than in the other dialogs.
        row.printId = 1186;
        row.activity = 13;
        row.blocked.activities = 1ull << 13;
        row.editId = 1189;
        row.editText = _T("200");
        row.badId = 1190;
        row.badText = _T("48001");
        row.badReasons = _T("\n\rSyringe Backlash Steps should be a numeric value between 0 and 48000.");
        // The syringe size is set when the probe is installed, before the dialog opens. ApplyState
        // does not undo it, since it writes just the members of DeviceState.
        row.install = [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
            // A 1 mL syringe fitted: its settings are shown.
            device.ChangeStatus([](CTOCStatusStruct& status) { status.SetActiveSyringeSize(SYRINGE_1ML); });
            CTOCCnfgSyringePumpHeader stored;
            CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(stored);
            return std::make_unique<RecordProbe<CTOCCnfgSyringePumpHeader>>(
                device, _T("FindAllSyringePumps"), _T("UpdateSyringePumps"), 16, stored,
                [](const CTOCCnfgSyringePumpHeader& sent) { return sent.nBubbleAspirateMotorSteps == 200; });
        };
        row.run = Runs<CCnfgAdvSyringePumpDlg>();
        rows.push_back(row);
    }
    return rows;
}

// Joins the panel session with the table row. A test installs the probe, opens the dialog with a
// script, and afterwards compares what the probe, the device and the box log recorded.
class LifeCycleTest : public config_testing::DialogFixture, public ::testing::WithParamInterface<DialogRow> {
protected:
    // The panel logged in, the device in `state`, the dialog opened; the
    // script then drives it. The dialog's result.
    INT_PTR Open(const DeviceState& state, const std::function<void(PanelDriver&, CConfigDialog&)>& script) {
        // Neither IDOK nor IDCANCEL, so a dialog that never ran cannot be taken for one that
        // closed normally.
        INT_PTR result = -2;
        const auto open = [&](PanelDriver& panel) {
            config_testing::ApplyState(Device(), panel, state);
            // Makes the box checks concern this opening alone: when several dialogs open in one
            // session, boxes from the one before would otherwise still be in the log.
            platform::ui::ClearMessageBoxLog();
            // The monitor's pages fetch some of the same records (the
            // solids settings) at login: the dialog's fetches come after.
            m_fetchesBefore = Device().RequestsOf(GetParam().fetch).size();
            result = GetParam().run(panel, [&](CConfigDialog& dialog) { script(panel, dialog); });
        };
        // Opens a fresh logged-in panel, or uses the running one inside InOneSession; the tests
        // call Open the same way in both cases.
        InPanel(open);
        return result;
    }
    // Called before Open, so that the handlers are in place when the panel logs in and when the
    // dialog makes its fetch.
    std::unique_ptr<Probe> Install() { return GetParam().install(Device()); }
    // The fetches of the dialog opened last.
    std::vector<CTOCRequestPacket> DialogFetches() {
        auto fetches = Device().RequestsOf(GetParam().fetch);
        // Drops the requests counted before the dialog opened: with one fetch at login and two in
        // total, the dialog's single fetch remains.
        fetches.erase(fetches.begin(), fetches.begin() + static_cast<std::ptrdiff_t>(m_fetchesBefore));
        return fetches;
    }
    void Change(PanelDriver& panel, CConfigDialog& dialog) {
        const DialogRow& row = GetParam();
        if (row.editText.IsEmpty()) {
            // A tap on a check box turns it over, then tells the dialog.
            panel.OnGui([&] {
                auto* box = static_cast<CButton*>(dialog.GetDlgItem(row.editId));
                box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            });
            // SetCheck alone changes the picture of the box without notifying the parent, and the
            // command alone would not turn the box, so both steps are needed.
            Press(panel, dialog, row.editId);
        } else
            Type(panel, dialog, row.editId, row.editText);
    }
    void Type(PanelDriver& panel, CConfigDialog& dialog, UINT id, const CString& text) {
        panel.Type(&dialog, id, text);
        ASSERT_TRUE(panel.WaitUntil([&] { return dialog.GetDlgItem(id) != nullptr; }));
    }
    // Stores with the row's button, answering boxes with their first button.
    void StoreNow(PanelDriver& panel, CConfigDialog& dialog) { Press(panel, dialog, GetParam().storeButton); }
    // Stores without a change, and closes a dialog that then stays open.
    void StoreUnchanged(PanelDriver& panel, CConfigDialog& dialog) {
        StoreNow(panel, dialog);
        // The dialog must still be there before it is cancelled; the Cancel then gives the
        // IDCANCEL that the row expects as its unchanged result.
        if (GetParam().unchangedStaysOpen) {
            EXPECT_TRUE(panel.Exists(&dialog));
            Press(panel, dialog, IDCANCEL);
        }
    }
    // Stores, and closes a dialog that stays open after a store (one with
    // nothing to store closes by itself).
    void StoreAndClose(PanelDriver& panel, CConfigDialog& dialog) {
        // Read before the store, because afterwards the dialog may be gone or its flag reset. An
        // unmodified dialog closes by itself, and a further click on it would be reported as a
        // failure.
        const bool staysOpen = !GetParam().closesOnStore && Modified(panel, dialog);
        StoreNow(panel, dialog);
        if (staysOpen)
            Press(panel, dialog, IDCANCEL);
    }
    // The result of a dialog closed by a successful store.
    INT_PTR Stored() const { return GetParam().closesOnStore ? IDOK : IDCANCEL; }
    // The flag is read on the GUI thread, which owns the dialog, while the script waits for it on
    // its own thread.
    static BOOL Modified(PanelDriver& panel, CConfigDialog& dialog) {
        BOOL modified = FALSE;
        panel.OnGui([&] { modified = dialog.IsModified(); });
        return modified;
    }
    // The types come in the order in which the boxes appeared, so index 0 belongs to the same box
    // as index 0 of BoxTexts.
    static std::vector<UINT> BoxTypes() {
        std::vector<UINT> types;
        for (const auto& box : platform::ui::MessageBoxLog())
            types.push_back(box.type);
        return types;
    }

    // Overwritten at each opening, so within one session DialogFetches covers the latest dialog.
    size_t m_fetchesBefore = 0;
};

TEST_P(LifeCycleTest, AFetchedRecordIsShownAndOkWithoutAChangeSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    // The default state has notices off, no audited operations and nothing running, so no box or
    // comment dialog should come between OK and the result.
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        EXPECT_FALSE(Modified(panel, dialog));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, row.storeButton));
        StoreUnchanged(panel, dialog);
    });
    EXPECT_EQ(probe->SentCount(), row.storesUnchanged ? 1u : 0u);
    EXPECT_EQ(result, row.storesUnchanged ? IDOK : row.unchangedResult);
    const auto fetches = DialogFetches();
    // Asserted, not just expected, because the lines below index the first fetch. It also proves
    // that opening the dialog reads the record once.
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].m_strService, row.service);
    EXPECT_EQ(static_cast<int>(fetches[0].m_nPayloadType), row.fetchType);
    for (const CString& argument : {fetches[0].m_strArg1, fetches[0].m_strArg2, fetches[0].m_strArg3,
                                    fetches[0].m_strArg4, fetches[0].m_strArg5})
        EXPECT_TRUE(argument.IsEmpty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_P(LifeCycleTest, AFetchOfAPageNeverStoredShowsDefaultsThatOkStores) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    // The code -15 tells the dialog that no page exists yet, so storing the defaults overwrites
    // nothing. The transient-failure test uses -4, where settings may exist that could not be
    // read.
    probe->FailFetch(Reply::Result(-15, _T("No configuration stored.")));
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        if (row.keepsModified) {
            EXPECT_EQ(Modified(panel, dialog), row.storesDefaults ? TRUE : FALSE);
        }
        if (row.fixDefaults)
            row.fixDefaults(panel, dialog);
        // Where the defaults are stored, the dialog counts as modified and may stay open after
        // sending. Otherwise this is an OK with nothing to store.
        if (row.storesDefaults)
            StoreAndClose(panel, dialog);
        else
            StoreUnchanged(panel, dialog);
    });
    EXPECT_EQ(result, row.storesDefaults ? Stored() : row.unchangedResult);
    EXPECT_EQ(probe->SentCount(), row.storesDefaults ? 1u : 0u);
    ASSERT_FALSE(BoxTexts().empty());
    // The first box must be the fetch's warning; later boxes are not examined here.
    EXPECT_EQ(BoxTexts()[0], row.fetchFailure(_T("No configuration stored.")));
    EXPECT_EQ(BoxTypes()[0], kStop);
}

TEST_P(LifeCycleTest, AfterATransientFetchFailureOkStoresOnlyOnceTheOperatorChangedSomething) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    InOneSession([&] {
        // The failure stays in force for both openings below, since nothing switches the fetch
        // back to the stored record.
        probe->FailFetch(Reply::Result(-4, CString()));
        const INT_PTR unchanged =
            Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) { StoreUnchanged(panel, dialog); });
        // This holds for the rows with storesUnchanged too: their habit of storing at each OK must
        // not apply when the shown values did not come from the device.
        EXPECT_EQ(unchanged, row.unchangedResult);
        EXPECT_EQ(probe->SentCount(), 0u)
            << "one OK after an error never puts defaults over the stored settings";
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], row.fetchFailure(CString()));

        const INT_PTR changed = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
            Change(panel, dialog);
            StoreAndClose(panel, dialog);
        });
        EXPECT_EQ(changed, Stored());
        // The probe counts across both openings, so one record in total means that the first OK
        // added none.
        EXPECT_EQ(probe->SentCount(), 1u);
        EXPECT_TRUE(probe->LastSentHasEdit());
    });
}

TEST_P(LifeCycleTest, WithoutTheRightOkTellsTheOperatorAndStaysOpen) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Change(panel, dialog);
        // Takes away just the bit that this dialog needs, for example 0x80000 for a sample-intro
        // device. It happens after opening, so the check at OK is what is tested and not one at
        // the start.
        panel.OnGui([&] { SetCurrentUserRights(~row.right); });
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        // The refusal must not discard the edit: the dialog still knows that it has something to
        // store.
        EXPECT_TRUE(Modified(panel, dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[E.02.0180] You are not authorized to ") + row.verb + _T(". ")});
}

TEST_P(LifeCycleTest, TheGuardDisablesStoringAtOpeningAndRefusesAtOk) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    InOneSession([&] {
        // First half: the state is blocked before the dialog opens, so the store button must come
        // up disabled.
        Open(row.blocked, [&](PanelDriver& panel, CConfigDialog& dialog) {
            EXPECT_FALSE(config_testing::Enabled(panel, dialog, row.storeButton));
            EXPECT_TRUE(config_testing::Enabled(panel, dialog, row.editId)) << "the fields stay editable";
            Press(panel, dialog, IDCANCEL);
        });
        EXPECT_EQ(probe->SentCount(), 0u);

        CString reason;
        Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
            Change(panel, dialog);
            // Second half: the dialog opened while storing was allowed, and the state turns
            // blocking under it. ApplyState waits until the panel has seen the change, so the
            // click below cannot run ahead of it.
            config_testing::ApplyState(Device(), panel, row.blocked);
            // Called for its reason text, not its answer. The expected box quotes the guard's own
            // words, so the test does not repeat them.
            panel.OnGui([&] { CanPerformActivity(row.activity, reason); });
            StoreNow(panel, dialog);
            // Refused, it stays open; stored (when only the opening asks
            // the guard), it may have closed.
            if (row.guardAtStore || !row.closesOnStore)
                Press(panel, dialog, IDCANCEL);
        });
        // A dialog that asks at opening alone stores in spite of the new state, without a box, and
        // the refusal checks below do not apply.
        if (!row.guardAtStore) {
            // Only the opening asks this dialog's guard.
            EXPECT_EQ(probe->SentCount(), 1u);
            EXPECT_TRUE(BoxTexts().empty());
            return;
        }
        EXPECT_EQ(probe->SentCount(), 0u);
        // The row's own wording for a refusal comes first, then the store failure's. Both give way
        // to blockedText when the row has one.
        const auto refusal = row.refusalFailure ? row.refusalFailure : row.storeFailure;
        const CString expected = row.blockedText.IsEmpty() ? refusal(reason) : row.blockedText;
        EXPECT_EQ(BoxTexts(), std::vector<CString>{expected});
        EXPECT_EQ(BoxTypes(), std::vector<UINT>{row.blockedText.IsEmpty() ? row.refusalType : kStop});
    });
}

TEST_P(LifeCycleTest, TheNoticeComesBeforeTheStoreWhenTheOperatorWantsNotices) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    InOneSession([&] {
        // The same edit is stored once with notices on and once with them off; a row without a
        // notice must show no box in either round.
        for (const BOOL notices : {TRUE, FALSE}) {
            DeviceState state;
            state.notices = notices;
            const INT_PTR result = Open(state, [&](PanelDriver& panel, CConfigDialog& dialog) {
                Change(panel, dialog);
                StoreAndClose(panel, dialog);
            });
            EXPECT_EQ(result, Stored());
            if (notices && !row.notice.IsEmpty()) {
                EXPECT_EQ(BoxTexts(), std::vector<CString>{row.notice});
                EXPECT_EQ(BoxTypes(), std::vector<UINT>{kNotice});
            } else {
                EXPECT_TRUE(BoxTexts().empty());
            }
        }
        // Counted, not checked for the edit: after the first round the device's copy already holds
        // it, so in a check box row the second change turns the box back.
        EXPECT_EQ(probe->SentCount(), 2u);
    });
}

TEST_P(LifeCycleTest, AFieldOutOfItsRangeIsReportedAndNothingIsSent) {
    const DialogRow& row = GetParam();
    if (row.badId == 0)
        GTEST_SKIP() << "no field to check";
    auto probe = Install();
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Type(panel, dialog, row.badId, row.badText);
        // The check must stop the store in the dialog itself; the fake device would accept the
        // value.
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(probe->SentCount(), 0u);
    // (Leaving the field afterwards may bring its own range message.)
    ASSERT_FALSE(BoxTexts().empty());
    // The wording is that of a failed save unless the row gives another. The reasons are appended
    // directly, since they begin with their own line break.
    EXPECT_EQ(BoxTexts()[0], row.checksFailure ? row.checksFailure(row.badReasons)
                                               : _T("[E.02.0019] Unable to save ") + row.displayName +
                                                     _T(".\r\nReason(s):") + row.badReasons);
}

TEST_P(LifeCycleTest, TheAuditCommentTravelsAsTheFifthArgumentAndCancellingItSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    InOneSession([&] {
        DeviceState audited;
        audited.auditLevel = 3;
        // The comment is asked for when the audited operations include the right this dialog
        // needs, so the mask is that right's bit.
        audited.auditMask = row.right;
        Open(audited, [&](PanelDriver& panel, CConfigDialog& dialog) {
            Change(panel, dialog);
            // Click is used because Press returns only when the handler has finished, and the
            // handler waits here for the comment dialog that this script still has to answer.
            panel.Click(&dialog, row.storeButton);
            auto* comment = panel.WaitForWindow<CAuditLogCommentDlg>();
            ASSERT_NE(comment, nullptr);
            panel.Click(comment, IDCANCEL);
            // Waits until the first comment dialog is gone; otherwise the next WaitForWindow could
            // find the closing one and type into it.
            ASSERT_TRUE(
                panel.WaitUntil([&] { return ui_testing::FindWindowOf<CAuditLogCommentDlg>() == nullptr; }));
            EXPECT_TRUE(panel.Exists(&dialog));
            // Cancelling the comment abandons the store but not the edit: the second click below
            // sends the same change.
            EXPECT_EQ(probe->SentCount(), 0u);
            panel.Click(&dialog, row.storeButton);
            comment = panel.WaitForWindow<CAuditLogCommentDlg>();
            ASSERT_NE(comment, nullptr);
            panel.Type(comment, CAuditLogCommentDlg::kCommentId, _T("New lamp"));
            panel.Click(comment, IDOK);
            // The click on the comment's OK does not wait for the store, so the request is awaited
            // before a dialog that stays open is cancelled.
            ASSERT_TRUE(Device().WaitForRequests(row.store));
            if (!row.closesOnStore)
                Press(panel, dialog, IDCANCEL);
        });
        // Not asked at level 2: the comment is empty.
        Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
            Change(panel, dialog);
            StoreAndClose(panel, dialog);
        });
        const auto stores = Device().RequestsOf(row.store);
        // One store from each opening: the attempt whose comment was cancelled must not show up as
        // a request.
        ASSERT_EQ(stores.size(), 2u);
        EXPECT_EQ(stores[0].m_strService, row.service);
        EXPECT_EQ(static_cast<int>(stores[0].m_nPayloadType), row.storeType);
        for (const auto& store : stores) {
            EXPECT_EQ(store.m_strArg1, row.storeArgument1);
            for (const CString& argument : {store.m_strArg2, store.m_strArg3, store.m_strArg4})
                EXPECT_TRUE(argument.IsEmpty());
        }
        EXPECT_EQ(stores[0].m_strArg5, CString(_T("New lamp")));
        EXPECT_TRUE(stores[1].m_strArg5.IsEmpty());
        // The first record is examined because the second opening starts from the copy that
        // already has the edit, and a check box row turns it back there.
        EXPECT_TRUE(probe->FirstSentHasEdit());
    });
}

TEST_P(LifeCycleTest, AFailedStoreKeepsTheOperatorsValuesAndTheNextOkTriesAgain) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    // Two failures, one with a text and one without. Once the queue is empty the fake answers with
    // success, so the third store is accepted.
    probe->QueueStoreReplies({Reply::Result(-1, _T("Flash store full.")), Reply::Result(-1, CString())});
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        Change(panel, dialog);
        StoreNow(panel, dialog);
        EXPECT_TRUE(panel.Exists(&dialog));
        // The flag must survive a failed store, or the next OK would find nothing to send.
        if (row.keepsModified) {
            EXPECT_TRUE(Modified(panel, dialog));
        }
        if (!row.editText.IsEmpty()) {
            EXPECT_EQ(config_testing::TextOf(panel, dialog, row.editId), row.editText);
        }
        // Meets the second queued failure, so the dialog is still open for the third attempt,
        // which succeeds and closes it or is followed by a Cancel.
        StoreNow(panel, dialog);
        StoreAndClose(panel, dialog);
    });
    EXPECT_EQ(result, Stored());
    // The probe keeps records from failed stores as well, so three attempts give three records.
    EXPECT_EQ(probe->SentCount(), 3u);
    EXPECT_TRUE(probe->LastSentHasEdit());
    // The second box ends with the reason heading and nothing behind it, because the device gave
    // no text.
    EXPECT_EQ(BoxTexts(),
              (std::vector<CString>{row.storeFailure(_T("Flash store full.")), row.storeFailure(CString())}));
}

TEST_P(LifeCycleTest, PrintAsksTheDeviceForItsStoredPageAndCancelSendsNothing) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    const INT_PTR result = Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        // The page is changed before printing to show that Print does not store the edit first:
        // the device prints what it holds, and no record is sent.
        Change(panel, dialog);
        // Clicked in rows without a Print picture too, where it must have no effect.
        Press(panel, dialog, row.printId, STN_CLICKED);
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(probe->SentCount(), 0u);
    const auto prints = Device().RequestsOf(_T("PerformContextPrinting"));
    if (row.printCode == 0) {
        EXPECT_TRUE(prints.empty());
        return;
    }
    ASSERT_EQ(prints.size(), 1u);
    CString code, volume, concentration;
    // The arguments travel as decimal text, so print code 30 is expected as "30". The two unit
    // modes are read from the panel, so the test follows whichever units are set.
    code.Format(_T("%d"), row.printCode);
    volume.Format(_T("%d"), GetVolumeUnitMode());
    concentration.Format(_T("%d"), GetConcUnitMode());
    EXPECT_EQ(prints[0].m_strService, CString(_T("CORE")));
    EXPECT_EQ(static_cast<int>(prints[0].m_nPayloadType), 0);
    EXPECT_EQ(prints[0].m_strArg1, code);
    EXPECT_TRUE(prints[0].m_strArg2.IsEmpty());
    EXPECT_EQ(prints[0].m_strArg3, volume);
    EXPECT_EQ(prints[0].m_strArg4, concentration);
    EXPECT_TRUE(prints[0].m_strArg5.IsEmpty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_P(LifeCycleTest, LooksAsItsGoldenAfterAFetch) {
    const DialogRow& row = GetParam();
    auto probe = Install();
    Open({}, [&](PanelDriver& panel, CConfigDialog& dialog) {
        QImage picture;
        // The focus on the storing button: no caret blinks in the picture.
        panel.OnGui([&] {
            // Focus and picture are taken in one call on the GUI thread, so no other message can
            // move the focus between them.
            dialog.GetDlgItem(row.storeButton)->SetFocus();
            picture = GrabWindow(dialog);
        });
        // Compared with a file named after the row, such as CO2Detector.png; a new row needs a
        // golden picture under its name.
        ui_testing::GoldenFolder(CONFIG_DIALOGS_GOLDEN_DIR).ExpectPng(row.name + ".png", picture);
        Press(panel, dialog, IDCANCEL);
    });
}

// Runs each test above once per row and names it after the row, so a failure shows at once which
// dialog deviates.
INSTANTIATE_TEST_SUITE_P(Dialogs, LifeCycleTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return info.param.name; });

} // namespace
