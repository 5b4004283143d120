/*
 * Lets the operator pick one of two modes for the next start and tells them when a store has
 * really changed it. The fetched record is copied in AfterFetch, the list edits the live record
 * through DoDataExchange, and OnOK compares the two once Store has succeeded. Fetching, storing
 * and closing are left to the base class, steered by the profile.
 */
#include "operator_panel/config_system/dialogs/next_boot_option_dlg.h"

#include "operator_panel/shell/panel_texts.h"
#include "platform/ui/message_box.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 58;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;
constexpr UINT kLoading = 57437;
constexpr UINT kDisplayName = 57438;
constexpr UINT kWetChemical = 57439;
constexpr UINT kCombustion = 57440;
constexpr UINT kModeChanged = 57615;
// The list's item data.
constexpr DWORD kWetItem = 0;
constexpr DWORD kCombustionItem = 1;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetGeneralOptionCnfg");
    profile.storeCommand = _T("SetGeneralOptionCnfg");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.right = kSystemRight;
    profile.verb = kSystemVerb;
    profile.activity = ConfigDialogProfile::kNoActivity;
    profile.loadingText = kLoading;
    profile.helpPage = _T("Cnfg-Sys-General-Option.html");
    // Unchanged (defaults after a transient failure included), OK closes
    // before any check, as Cancel does.
    profile.unchangedCancelsFirst = true;
    return profile;
}

} // namespace

// SELENDOK also arrives when the entry already shown is picked again, so a marked change does not
// prove another mode; OnOK therefore compares the records.
BEGIN_MESSAGE_MAP(CCnfgSysGeneralOptionDlg, CConfigDialog)
ON_CBN_SELENDOK(CCnfgSysGeneralOptionDlg::kModeId, OnFieldChanged)
END_MESSAGE_MAP()

CCnfgSysGeneralOptionDlg::CCnfgSysGeneralOptionDlg(CWnd* parent) : CConfigDialog(IDD, parent, ::Profile()) {}

void CCnfgSysGeneralOptionDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Control(dx, kModeId, m_cbOxidationMode);
    // The reference serves both directions. The list's 0 and 1 are never stored: on saving, 1
    // becomes kCombustion and any other value kWetChemical; on loading, any letter but kCombustion
    // selects the wet entry.
    WORD& letter = m_cnfgGeneralOption.wNextBootOxidationMode;
    if (dx->m_bSaveAndValidate) {
        letter = ComboGetSelectedData(m_cbOxidationMode) == kCombustionItem
                     ? CTOCCnfgGeneralOption::kCombustion
                     : CTOCCnfgGeneralOption::kWetChemical;
    } else {
        ComboSelectByData(m_cbOxidationMode,
                          letter == CTOCCnfgGeneralOption::kCombustion ? kCombustionItem : kWetItem);
    }
}

void CCnfgSysGeneralOptionDlg::SetUpFields() {
    ComboAddItemById(m_cbOxidationMode, kWetChemical, kWetItem);
    ComboAddItemById(m_cbOxidationMode, kCombustion, kCombustionItem);
}

void CCnfgSysGeneralOptionDlg::AfterFetch(bool) {
    m_cnfgGeneralOptionLoaded = m_cnfgGeneralOption;
}

void CCnfgSysGeneralOptionDlg::OnFieldChanged() {
    MarkChanged();
}

// Store must run first: the comparison is meant for a stored record, and a false return skips the
// notice.
void CCnfgSysGeneralOptionDlg::OnOK() {
    if (Store() &&
        m_cnfgGeneralOption.wNextBootOxidationMode != m_cnfgGeneralOptionLoaded.wNextBootOxidationMode) {
        AfxMessageBox(Text(kModeChanged), MB_ICONINFORMATION | MB_TOPMOST);
    }
}
