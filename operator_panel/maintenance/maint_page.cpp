/*
 * Builds the maintenance tab for the device's oxidation mode, opens the screens behind its buttons
 * and passes life-line updates on to them. A click goes from OnButton through the kMaintButtons
 * table and the right check to OpenScreen, which runs the chosen screen modally and returns when
 * it ends. Updates arriving during that modal run find the screen through a slot pointer, which
 * RunInSlot fills just for the time of the run. The heaters, valves and fans dialog needs no slot,
 * because the page owns it from OnInitDialog on.
 */
#include "operator_panel/maintenance/maint_page.h"

#include <algorithm>
#include <iterator>

#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"
#include "operator_panel/maintenance/autosamplers/maint_xyz_as_dlg.h"
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/external_io/maint_at_line_dlg.h"
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"
#include "operator_panel/maintenance/sysinfo/maint_system_info_dlg.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/records/enums.h"

// These pointers own nothing and are null while no such screen is registered. Being static, they
// can be filled by code that has no page object at hand.
CMaintUpdatable* CMaintPage::ms_pLeakTestDlg = nullptr;
CMaintUpdatable* CMaintPage::ms_pEPCCalibDlg = nullptr;
CMaintUpdatable* CMaintPage::ms_pEFCCalibDlg = nullptr;
CMaintUpdatable* CMaintPage::ms_pSelfTestDlg = nullptr;
CMaintUpdatable* CMaintPage::ms_pSysCounterDlg = nullptr;

namespace {

// The enum is local to these functions, so OpenScreen, declared in the header, takes the value as
// an int and casts it back.
enum class MaintScreen {
    rotary,
    xyz,
    syringePump,
    atLine,
    heatersValvesFans,
    systemInfo,
    systemCounters,
    diagnosticTests,
    instrumentLog,
    epcCalibration,
    efcCalibration,
    ndir,
    solids,
    solidsCrds,
    pocModule,
    co2Trap,
    tnbModule,
};

// Both controls of a pair (picture, caption) open the same screen.
struct MaintButton {
    UINT picture;
    UINT caption;
    MaintScreen screen;
};

// Each control id occurs once, so the first match in OnButton is the only one. A caption's id
// cannot be computed from its picture's: 1044 goes with 1167, and 1259 with 1258.
constexpr MaintButton kMaintButtons[] = {
    {1012, 1013, MaintScreen::rotary},
    {1014, 1015, MaintScreen::xyz},
    {1020, 1021, MaintScreen::syringePump},
    {1044, 1167, MaintScreen::atLine},
    {1026, 1027, MaintScreen::heatersValvesFans},
    {1028, 1029, MaintScreen::systemInfo},
    {1030, 1031, MaintScreen::systemCounters},
    {1032, 1033, MaintScreen::diagnosticTests},
    {1034, 1035, MaintScreen::instrumentLog},
    {1208, 1209, MaintScreen::epcCalibration},
    {1210, 1211, MaintScreen::efcCalibration},
    {1259, 1258, MaintScreen::ndir},
    {1172, 1198, MaintScreen::solids},
    {1173, 1199, MaintScreen::solidsCrds},
    {1018, 1019, MaintScreen::pocModule},
    {1024, 1025, MaintScreen::co2Trap},
    {1022, 1023, MaintScreen::tnbModule},
};

// The bounds must enclose every id in the table, since a click outside them never reaches
// OnButton. Other static controls inside the range do reach it and are dropped by the lookup.
constexpr UINT kFirstButton = 1012, kLastButton = 1259;
constexpr UINT kSolidsPicture = 1172, kSolidsCaption = 1198, kNdirPicture = 1259, kNdirCaption = 1258;

// The placeholder screens: a caption, "TBD", OK and Cancel.
constexpr UINT kPocModuleTemplate = 288, kCo2TrapTemplate = 281, kTnbModuleTemplate = 280;

// 0 means that the mode has no such dialog; OnInitDialog then leaves m_pFVHDlg null, and the code
// using it has to allow for that.
UINT FVHTemplate(int mode) {
    switch (mode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        return CMaintFVHDlg::kWetTemplate;
    case OXIDATION_MODE_COMBUSTION:
        return CMaintFVHDlg::kCombustionTemplate;
    case OXIDATION_MODE_SOLIDS:
        return CMaintFVHDlg::kSolidsTemplate;
    default:
        return 0;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintPage, CGreyDialog)
ON_CONTROL_RANGE(STN_CLICKED, kFirstButton, kLastButton, OnButton)
END_MESSAGE_MAP()

CMaintPage::CMaintPage() : CGreyDialog(GetTemplateId()) {}

// Defined here and not in the header, where CMaintFVHDlg is only declared: the unique_ptr needs
// the complete type to delete the dialog.
CMaintPage::~CMaintPage() = default;

// A mode other than combustion and solids gets the page 336, whereas FVHTemplate returns 0 for a
// mode it does not know.
UINT CMaintPage::GetTemplateId() {
    switch (GetDeviceOxidationMode()) {
    case OXIDATION_MODE_COMBUSTION:
        return 338;
    case OXIDATION_MODE_SOLIDS:
        return 337;
    default:
        return 336;
    }
}

BOOL CMaintPage::CreatePage(CWnd* parent) {
    return Create(m_templateId, parent);
}

BOOL CMaintPage::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (const UINT fvhTemplate = FVHTemplate(GetDeviceOxidationMode()); fvhTemplate != 0)
        m_pFVHDlg = std::make_unique<CMaintFVHDlg>(fvhTemplate);
    // The page can come from three different templates, so a control that is absent is passed over
    // instead of being taken for granted.
    const auto hide = [this](UINT picture, UINT caption) {
        for (const UINT id : {picture, caption})
            if (CWnd* control = GetDlgItem(id); control != nullptr)
                control->ShowWindow(SW_HIDE);
    };
    if (!IsSolidsModuleInstalled())
        hide(kSolidsPicture, kSolidsCaption);
    if (!IsSkateOkapiDetectorPresent())
        hide(kNdirPicture, kNdirCaption);
    return TRUE;
}

void CMaintPage::OnButton(UINT id) {
    const auto* button =
        std::find_if(std::begin(kMaintButtons), std::end(kMaintButtons),
                     [id](const MaintButton& b) { return b.picture == id || b.caption == id; });
    if (button == std::end(kMaintButtons))
        return;
    // The solids ringdown screen is the one a user without the maintenance
    // right may open.
    if (button->screen != MaintScreen::solidsCrds && !CheckMaintenanceRight())
        return;
    OpenScreen(static_cast<int>(button->screen));
}

// The same object comes in twice, as the dialog to run and as the updatable to store, because the
// two base classes are unrelated. The guard ends with this function, while the caller's screen
// object still exists, so the slot does not point to a destroyed screen, even if DoModal throws.
void CMaintPage::RunInSlot(CDialog& screen, CMaintUpdatable* updatable, CMaintUpdatable*& slot) {
    const CMaintSlotGuard guard(slot, updatable);
    screen.DoModal();
}

void CMaintPage::OpenScreen(int screen) {
    switch (static_cast<MaintScreen>(screen)) {
    case MaintScreen::heatersValvesFans:
        // One object serves every opening, so its members keep their values from one run to the
        // next. Without a template for the mode there is no dialog and the click does nothing.
        if (m_pFVHDlg != nullptr)
            m_pFVHDlg->DoModal();
        return;
    case MaintScreen::diagnosticTests:
        // Oxidation mode 3 ends at the login: its menu is not built.
        if (GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY ||
            GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION)
            CMaintDiagTestsDlg(CMaintDiagTestsDlg::kTemplate).DoModal();
        return;
    case MaintScreen::atLine:
        CMaintAtLineDlg().DoModal();
        return;
    case MaintScreen::epcCalibration:
        CMaintEPCCalibDlg().DoModal();
        return;
    case MaintScreen::efcCalibration:
        CMaintEFCCalibDlg().DoModal();
        return;
    // A screen with a slot is a named local, since RunInSlot needs it under two base types and it
    // must outlive the guard. The screens without one run as temporaries that are gone at the end
    // of their statement.
    case MaintScreen::ndir: {
        CMaintNDIRDlg screen;
        RunInSlot(screen, &screen, m_pNDIRDlg);
        return;
    }
    case MaintScreen::solids: {
        CMaintSolidsDlg screen;
        RunInSlot(screen, &screen, m_pSolidsDlg);
        return;
    }
    case MaintScreen::solidsCrds: {
        CMaintSolidsCRDSDlg screen;
        RunInSlot(screen, &screen, m_pSolidsCRDSDlg);
        return;
    }
    case MaintScreen::rotary: {
        CMaintRotaryASDlg screen;
        RunInSlot(screen, &screen, m_pRotaryASDlg);
        return;
    }
    case MaintScreen::systemCounters: {
        CMaintSysCounterDlg screen;
        RunInSlot(screen, &screen, ms_pSysCounterDlg);
        return;
    }
    case MaintScreen::systemInfo:
        CMaintSystemInfoDlg().DoModal();
        return;
    case MaintScreen::instrumentLog:
        CMaintInstLogDlg().DoModal();
        return;
    case MaintScreen::xyz:
        CMaintXYZASDlg().DoModal();
        return;
    case MaintScreen::syringePump:
        CMaintSyringePumpDlg().DoModal();
        return;
    case MaintScreen::pocModule:
        CGreyDialog(kPocModuleTemplate).DoModal();
        return;
    case MaintScreen::co2Trap:
        CGreyDialog(kCo2TrapTemplate).DoModal();
        return;
    case MaintScreen::tnbModule:
        CGreyDialog(kTnbModuleTemplate).DoModal();
        return;
    default:
        // The screens still to come open nothing yet.
        return;
    }
}

// The page's own dialog comes first and gets the update whenever it exists, open or not; the
// others get it only while their slot is filled. The list holds the addresses of the slots, so if
// the rotary screen's update lets the solids screen close, the solids slot already reads null when
// the loop comes to it.
LRESULT CMaintPage::OnLifeLineUpdate(WPARAM, LPARAM) {
    if (m_pFVHDlg != nullptr)
        m_pFVHDlg->OnLifeLineUpdate();
    // An update may end a screen (a message box runs a loop of its own): each
    // slot is read when its turn comes.
    for (CMaintUpdatable* const* slot :
         {&m_pRotaryASDlg, &ms_pLeakTestDlg, &ms_pEPCCalibDlg, &ms_pEFCCalibDlg, &ms_pSelfTestDlg,
          &ms_pSysCounterDlg, &m_pSolidsDlg, &m_pNDIRDlg, &m_pSolidsCRDSDlg})
        if (*slot != nullptr)
            (*slot)->OnLifeLineUpdate();
    return 0;
}
