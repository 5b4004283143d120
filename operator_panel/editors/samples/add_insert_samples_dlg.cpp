/*
 * Collects the entries for one or more sequence rows, either for the sequence editor or for the
 * monitor, and builds the rows from them. The fetched method list fills three combos whose item
 * data are indexes into m_entries, and the chosen type and primary method decide which controls
 * are open. Data exchange copies the controls into members, and GetSequenceRows works from those
 * members, so it belongs after an accepted dialog. Monitor mode must be set before the dialog
 * opens, because initialisation already reads it. The last type and the primary's position are
 * remembered so that refilled lists can be restored.
 */
#include "operator_panel/editors/samples/add_insert_samples_dlg.h"

#include "operator_panel/editors/samples/lims_rows.h"
#include "operator_panel/editors/samples/method_list_request.h"
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>

namespace {

using panel_text::Text;

enum : UINT {
    kType = 1122,
    kReplicates = 1015,
    kSamples = 1002,
    kPrimary = 1040,
    kAlternate1Check = 1041,
    kAlternate1 = 1042,
    kAlternate2Check = 1043,
    kAlternate2 = 1044,
    kSampleId = 1004,
    kPickSampleId = 1026,
    kUseIncrementer = 1439,
    kStartLabel = 1443,
    kStart = 1008,
    kMassLabel = 1218,
    kMass = 1207,
    kComments = 1019,
    kPriority = 1124,
    kVial = 1056,
    kAppend = 1021,
    kInsert = 1022,
    kHelp = 1186,
};

enum : UINT {
    kHigh = 1559,
    kNormal = 1585,
    kCalText = 1572,
    kCleanUpText = 2438,
    kAlternateNotice = 2386,
    kCouldNotAdd = 1752,
    kBlankSampleId = 1760,
    kBlankType = 1761,
    kBlankPrimary = 1762,
    kSampleIdTooLong = 57742,
    kEnterMass = 57884,
    kAdditionalDilution = 57902,
    kManualDilution = 57923,
};

constexpr DWORD kRangeFlags = 0xF0;
constexpr int kTextLimit = 32;
// Bounds the ID together with the incrementer's suffix, whereas kTextLimit bounds what can be
// typed into the edit.
constexpr int kMaxSampleIdLength = 50;
constexpr int kCountDigits = 3;
// The device's code of a dilution factor out of its range.
constexpr int kFactorOutOfRange = -3;
// The values of a method's bCalibrated, which has three states despite its name, so it must be
// compared and not used as a plain truth value.
enum CalibrationState { kNotCalibrated = 0, kCalibrated = 1, kQueuedStandards = 2 };

// Sample type codes with their texts.
struct TypeText {
    int code;
    UINT text;
};
constexpr TypeText kQcs[] = {{2, 1573}, {3, 1574}, {4, 108}, {5, 109}};
// The order matters: the at-line list of the monitor offers the first three entries only.
constexpr TypeText kCheckStandards[] = {{6, 1575},  {7, 1576},  {8, 1577},   {9, 1578},
                                        {10, 1579}, {11, 1580}, {12, 1581},  {13, 1582},
                                        {14, 1583}, {15, 1584}, {26, 57707}, {27, 57708}};
constexpr TypeText kSample{SMPL_TYPE_SAMPLE, 1455};
constexpr TypeText kCal{SMPL_TYPE_CALIBRATION, kCalText};
constexpr TypeText kCleanUp{SMPL_TYPE_CLEAN_UP, kCleanUpText};
constexpr TypeText kQcBlank{SMPL_TYPE_QC_BLANK, 110};
constexpr TypeText kReagentBlank{SMPL_TYPE_REAGENT_BLANK, 2432};
constexpr TypeText kSst{SMPL_TYPE_SST, 2457};

// Types whose mass is the standard's own: calibration and check standards.
bool IsStandardType(int type) {
    // The first ten check standards are tested as one range and the last two singly, so a new code
    // outside that range needs its own test.
    return type == SMPL_TYPE_CALIBRATION || (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) ||
           type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12;
}

bool IsSolids(const CTOCMethodKeyInfo* method) {
    // A missing method, as when nothing is selected, counts as not solids.
    return method != nullptr && TOCGenUtil::IsSolidsAnalysisMode(method->anaMode);
}

// An optional sign and digits, nothing else.
bool IsWholeNumber(const CString& text) {
    // "12", "+5" and "-3" pass; an empty text, a lone "-" and "1.5" do not.
    const std::u16string& chars = text.Utf16();
    const std::size_t first = !chars.empty() && (chars[0] == u'-' || chars[0] == u'+') ? 1 : 0;
    return chars.size() > first &&
           std::all_of(chars.begin() + static_cast<std::ptrdiff_t>(first), chars.end(),
                       [](char16_t ch) { return ch >= u'0' && ch <= u'9'; });
}

// The item data is the type code itself, which SelectedType reads back.
void AddType(CComboBox& combo, const TypeText& type) {
    ComboAddItemById(combo, type.text, static_cast<DWORD>(type.code));
}

} // namespace

BEGIN_MESSAGE_MAP(CAddInsertSamplesDlg, CGreyDialog)
ON_STN_CLICKED(kHelp, OnHelp)
ON_BN_CLICKED(kPickSampleId, OnPickSampleId)
ON_BN_CLICKED(kUseIncrementer, OnUseIncrementer)
ON_BN_CLICKED(kAlternate1Check, OnAlternateChecked)
ON_BN_CLICKED(kAlternate2Check, OnAlternateChecked)
ON_CBN_SELENDOK(kPrimary, OnPrimarySelected)
ON_CBN_SELENDOK(kAlternate1, OnAlternate1Selected)
ON_CBN_SELENDOK(kAlternate2, OnAlternate2Selected)
ON_CBN_SELCHANGE(kType, OnSampleTypeChanged)
ON_EN_CHANGE(kMass, OnMassChanged)
END_MESSAGE_MAP()

CAddInsertSamplesDlg::CAddInsertSamplesDlg(UINT templateId, CWnd* parent) : CGreyDialog(templateId, parent) {
    m_sampleId.SetMaxCharacters(kTextLimit);
    m_comments.SetMaxCharacters(kTextLimit);
}

void CAddInsertSamplesDlg::SetMonitorMode(BOOL monitor) {
    m_bMonitor = monitor;
    m_bInsertAllowed = monitor;
}

// Exchanges a whole number but takes the fallback when the text is not one. Without this, DDX_Text
// would report an error on a blank field or on the "-" that a calibration shows for its
// replicates. Writing to the control goes straight to DDX_Text.
void CAddInsertSamplesDlg::DDX_IntOrDefault(CDataExchange* dx, int id, int& value, int fallback) {
    if (dx->m_bSaveAndValidate) {
        CString text;
        GetDlgItemText(id, text);
        text.Trim();
        if (!IsWholeNumber(text)) {
            value = fallback;
            return;
        }
    }
    DDX_Text(dx, id, value);
}

void CAddInsertSamplesDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kType, m_type);
    DDX_Control(dx, kReplicates, m_replicates);
    DDX_Control(dx, kSamples, m_samples);
    DDX_Control(dx, kPrimary, m_primary);
    DDX_Control(dx, kAlternate1, m_alternate1);
    DDX_Control(dx, kAlternate2, m_alternate2);
    DDX_Control(dx, kSampleId, m_sampleId);
    DDX_Control(dx, kStart, m_start);
    DDX_Control(dx, kMass, m_mass);
    DDX_Control(dx, kComments, m_comments);
    DDX_Control(dx, kPriority, m_priority);
    DDX_Control(dx, kVial, m_vial);
    // The fallbacks carry meaning: a blank sample count still yields one row, while 0 replicates
    // tells UpdateControlStates to put in the preferred number.
    DDX_IntOrDefault(dx, kSamples, m_nSamples, 1);
    DDX_IntOrDefault(dx, kStart, m_nStartValue, 0);
    DDX_IntOrDefault(dx, kReplicates, m_nReplicates, 0);
    DDX_IntOrDefault(dx, kVial, m_nVial, 0);
    DDX_Text(dx, kMass, m_dMass);
    DDX_Text(dx, kSampleId, m_strSampleId);
    DDX_Text(dx, kComments, m_strComments);
    DDX_Check(dx, kUseIncrementer, m_bUseIncrementer);
    m_strCode = _T("00000000");
    // The radio index runs opposite to the flag: 0 is append and 1 is insert.
    int append = m_bAppend ? 0 : 1;
    DDX_Radio(dx, kAppend, append);
    m_bAppend = append == 0 ? TRUE : FALSE;
    if (dx->m_bSaveAndValidate) {
        m_strPrimary = ComboGetSelectedText(m_primary);
        // A disabled combo may still show a selection, so its name is taken only while it is
        // enabled; otherwise the alternate is stored as empty.
        m_strAlternate1 = m_alternate1.IsWindowEnabled() ? ComboGetSelectedText(m_alternate1) : CString();
        m_strAlternate2 = m_alternate2.IsWindowEnabled() ? ComboGetSelectedText(m_alternate2) : CString();
        m_nSampleType = SelectedType();
        const DWORD priority = ComboGetSelectedData(m_priority);
        // Without a selection the priority becomes 1, the normal one.
        m_nPriority = priority == static_cast<DWORD>(-1) ? 1 : static_cast<int>(priority);
    }
}

BOOL CAddInsertSamplesDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // The types come first because LoadMethodList filters the methods by the selected type.
    FillSampleTypeList();
    if (LoadMethodList() != 0) {
        // EndDialog merely marks the dialog for closing, so the rest of this method still runs,
        // with empty method lists.
        EndDialog(IDCANCEL);
    }
    Enable(kMass, FALSE);
    Enable(kMassLabel, FALSE);
    PrepareEdits();
    // Runs after PrepareEdits, because it reads the edits' contents into the members and may then
    // override them for the selected type.
    UpdateControlStates(TRUE);
    ComboAddItemById(m_priority, kHigh, 0);
    ComboAddItemById(m_priority, kNormal, 1);
    if (m_bMonitor) {
        ComboSelectByData(m_priority, 0);
        const int intro = LatestStatus().GetSampleIntroInUse();
        // With these two sample introductions the vial is neither asked for nor checked.
        if (intro == SI_ATLINE_AS || intro == SI_SOLIDS) {
            m_vial.SetWindowText(CString());
            Enable(kVial, FALSE);
        } else {
            Enable(kVial, SelectedType() != SMPL_TYPE_CLEAN_UP);
        }
    } else {
        // Outside the monitor the priority is fixed at normal and no vial is entered.
        ComboSelectByData(m_priority, 1);
        Enable(kPriority, FALSE);
        Enable(kVial, FALSE);
    }
    CheckRadioButton(kAppend, kInsert, kAppend);
    const BOOL insert = m_bInsertAllowed && !m_bMonitor;
    Enable(kAppend, insert);
    Enable(kInsert, insert);
    // Brings the start field into line with the incrementer box as it stands now.
    OnUseIncrementer();
    return TRUE;
}

void CAddInsertSamplesDlg::PrepareEdits() {
    m_sampleId.SetKeypadPrompt(Text(1753));
    m_comments.SetKeypadPrompt(Text(1754));
    m_samples.SetKeypadPrompt(Text(1755));
    m_start.SetKeypadPrompt(Text(1756));
    m_replicates.SetKeypadPrompt(Text(1757));
    m_mass.SetKeypadPrompt(Text(57844));
    m_vial.SetKeypadPrompt(Text(1758));
    m_samples.SetRange(1, 100);
    m_samples.SetMaxWholeDigits(kCountDigits);
    m_samples.SetInt(1);
    m_start.SetRange(1, 100);
    m_start.SetMaxWholeDigits(kCountDigits);
    m_start.SetInt(1);
    m_replicates.SetRange(1, 15);
    m_replicates.SetMaxWholeDigits(kCountDigits);
    m_replicates.SetInt(LatestStatus().GetPrefSeqRepl());
    const int intro = LatestStatus().GetSampleIntroInUse();
    // The highest vial follows the autosampler: 96 for the XYZ, 88 for the rotary, 100 for
    // anything else.
    m_vial.SetRange(1, intro == SI_XYZ_AS ? 96 : intro == SI_ROTARY_AS ? 88 : 100);
    if (m_bMonitor) {
        m_vial.SetInt(1);
    } else {
        // Blank here is not an error, because ValidateEntries checks enabled edits only and the
        // vial is disabled outside the monitor.
        m_vial.SetWindowText(CString());
    }
    // The casts bring the different edit classes to one pointer type, which the initializer list
    // needs.
    for (CNumberEdit* edit :
         {static_cast<CNumberEdit*>(&m_samples), static_cast<CNumberEdit*>(&m_start),
          static_cast<CNumberEdit*>(&m_replicates), static_cast<CNumberEdit*>(&m_vial), &m_mass}) {
        edit->ModifyFlags(kRangeFlags, 0);
    }
}

bool CAddInsertSamplesDlg::IsAtLine() const {
    return LatestStatus().GetSampleIntroInUse() == SI_ATLINE_AS;
}

void CAddInsertSamplesDlg::Enable(UINT id, BOOL enable) {
    // The template is the caller's choice, so a control that it lacks is passed over.
    if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(enable);
    }
}

int CAddInsertSamplesDlg::SelectedType() const {
    const DWORD data = ComboGetSelectedData(m_type);
    return data == static_cast<DWORD>(-1) ? -1 : static_cast<int>(data);
}

const CTOCMethodKeyInfo* CAddInsertSamplesDlg::Selected(const CDataComboBox& list) const {
    const DWORD data = ComboGetSelectedData(list);
    // No selection reads as the largest DWORD, which fails the size test and gives null. The
    // pointer belongs to m_methods and must not be kept across a call of LoadMethodList.
    return data < m_entries.size() ? m_entries[data] : nullptr;
}

const CTOCMethodKeyInfo* CAddInsertSamplesDlg::FindMethod(const CString& name) const {
    for (const CTOCMethodKeyInfo* entry : m_entries) {
        if (entry->strName == name) {
            return entry;
        }
    }
    return nullptr;
}

bool CAddInsertSamplesDlg::IsPrimarySolids() const {
    // Looks the method up by its saved name and not by the combo's selection, so it still works
    // when the combo no longer has a window.
    return IsSolids(FindMethod(m_strPrimary));
}

void CAddInsertSamplesDlg::FillSampleTypeList() {
    m_type.ResetContent();
    // At-line in the monitor gets its own short list with nothing selected, so the user must
    // choose a type before OK is accepted.
    if (m_bMonitor && IsAtLine()) {
        AddType(m_type, kCleanUp);
        for (const TypeText& qc : kQcs) {
            AddType(m_type, qc);
        }
        for (int i = 0; i < 3; ++i) {
            AddType(m_type, kCheckStandards[i]);
        }
        m_type.SetCurSel(-1);
        return;
    }
    // A solids primary method takes clean-up, both blanks and the SST out of the list, which is
    // why OnPrimarySelected refills it.
    const bool solids = IsSolids(Selected(m_primary));
    AddType(m_type, kSample);
    if (!m_bMonitor) {
        AddType(m_type, kCal);
    }
    if (!solids) {
        AddType(m_type, kCleanUp);
        AddType(m_type, kQcBlank);
    }
    for (const TypeText& qc : kQcs) {
        AddType(m_type, qc);
    }
    for (const TypeText& standard : kCheckStandards) {
        AddType(m_type, standard);
    }
    if (!solids) {
        AddType(m_type, kReagentBlank);
        AddType(m_type, kSst);
    }
    // Refilling dropped the selection, so the last type is selected again.
    ComboSelectByData(m_type, static_cast<DWORD>(m_lastType));
}

// Fetches the methods and refills the primary combo, leaving both alternates empty. It returns 0,
// or -1 when the request fails, in which case all three combos and m_entries stay empty.
int CAddInsertSamplesDlg::LoadMethodList() {
    // The entries point into m_methods, so they are dropped before the request can replace that
    // list.
    m_entries.clear();
    m_primary.ResetContent();
    m_alternate1.ResetContent();
    m_alternate2.ResetContent();
    const LPCTSTR command =
        m_bMonitor ? _T("FindAllMethodKeyInfoForMonitorSequence") : _T("FindAllMethodKeyInfo");
    if (sample_dialogs::LoadMethodList(command, m_methods) != 0) {
        return -1;
    }
    POSITION position = m_methods.lstMethodKeyInfo.GetHeadPosition();
    while (position != nullptr) {
        if (const CTOCMethodKeyInfo* entry = m_methods.lstMethodKeyInfo.GetNext(position)) {
            m_entries.push_back(entry);
        }
    }
    const bool cleanUp = SelectedType() == SMPL_TYPE_CLEAN_UP;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const bool isCleanUpMethod = m_entries[i]->strName == lims_rows::kCleanUpMethod;
        // The clean-up type lists only the clean-up method and selects it; every other type lists
        // all methods except that one.
        if (isCleanUpMethod == cleanUp) {
            // The data is the index into m_entries, which differs from the combo position once a
            // method is filtered out: if entry 0 is left out, entry 1 stands at position 0.
            const int item = ComboAddItem(m_primary, m_entries[i]->strName, static_cast<DWORD>(i));
            if (cleanUp) {
                m_primary.SetCurSel(item);
            }
        }
    }
    if (!cleanUp) {
        // Returns to the position that OnPrimarySelected remembered, since refilling cleared the
        // selection.
        m_primary.SetCurSel(m_primaryIndex);
    }
    return 0;
}

void CAddInsertSamplesDlg::FillAlternate1() {
    // The second alternate depends on the first, so both lists are emptied even when no primary is
    // selected.
    m_alternate1.ResetContent();
    m_alternate2.ResetContent();
    const CTOCMethodKeyInfo* primary = Selected(m_primary);
    if (primary == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CTOCMethodKeyInfo* entry = m_entries[i];
        const bool listed =
            !m_bMonitor || entry->bCalibrated == kCalibrated || entry->bCalibrated == kQueuedStandards;
        // An alternate must share the primary's analysis mode and be a different method. The
        // monitor also demands that it is calibrated or has its standards queued.
        if (listed && entry->anaMode == primary->anaMode && entry->strName != primary->strName) {
            ComboAddItem(m_alternate1, entry->strName, static_cast<DWORD>(i));
        }
    }
}

void CAddInsertSamplesDlg::FillAlternate2() {
    m_alternate2.ResetContent();
    const CTOCMethodKeyInfo* first = Selected(m_alternate1);
    if (first == nullptr) {
        return;
    }
    const CString primary = ComboGetSelectedText(m_primary);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CTOCMethodKeyInfo* entry = m_entries[i];
        const bool listed =
            !m_bMonitor || entry->bCalibrated == kCalibrated || entry->bCalibrated == kQueuedStandards;
        // Follows the rules of the first alternate and leaves out both methods already chosen, so
        // that no method appears twice in a row.
        if (listed && entry->anaMode == first->anaMode && entry->strName != first->strName &&
            entry->strName != primary) {
            ComboAddItem(m_alternate2, entry->strName, static_cast<DWORD>(i));
        }
    }
}

void CAddInsertSamplesDlg::SetIncrementer(BOOL checked, BOOL enabled) {
    CheckDlgButton(kUseIncrementer, checked ? BST_CHECKED : BST_UNCHECKED);
    Enable(kUseIncrementer, enabled);
    // Setting the box from code sends no click notice, so the start field is updated here. The
    // handler reads the box's tick and enabled state, hence its place at the end.
    OnUseIncrementer();
}

// Opens, closes and fills the controls to suit the selected type and methods. Reloading the method
// list clears the alternates, so callers that have just handled a method selection pass FALSE.
void CAddInsertSamplesDlg::UpdateControlStates(BOOL reload) {
    UpdateData(TRUE);
    const int type = SelectedType();
    const int preferred = LatestStatus().GetPrefSeqRepl();
    auto keepReplicates = [&] {
        // After a calibration the field holds "-", which reads as 0; the preferred number then
        // replaces it. A count the user entered is kept.
        if (m_nReplicates == 0) {
            m_replicates.SetInt(preferred);
        }
        Enable(kReplicates, TRUE);
    };
    if (type != SMPL_TYPE_REAGENT_BLANK && reload) {
        // This is what swaps the primary list between the clean-up method and the others when the
        // type changes.
        LoadMethodList();
    }
    switch (type) {
    case SMPL_TYPE_CALIBRATION:
        m_replicates.SetWindowText(_T("-"));
        Enable(kReplicates, FALSE);
        m_sampleId.SetWindowText(Text(kCalText));
        Enable(kSampleId, FALSE);
        Enable(kPickSampleId, FALSE);
        SetIncrementer(FALSE, FALSE);
        break;
    case SMPL_TYPE_REAGENT_BLANK:
        m_vial.SetWindowText(CString());
        Enable(kVial, FALSE);
        break;
    case SMPL_TYPE_CLEAN_UP:
        keepReplicates();
        m_sampleId.SetWindowText(Text(kCleanUpText));
        Enable(kSampleId, FALSE);
        Enable(kPickSampleId, FALSE);
        SetIncrementer(FALSE, FALSE);
        m_vial.SetWindowText(CString());
        Enable(kVial, FALSE);
        break;
    default:
        // An SST in the monitor only loses the incrementer and gains the vial; the ID and the
        // replicates stay as they are.
        if (type == SMPL_TYPE_SST && m_bMonitor) {
            SetIncrementer(FALSE, FALSE);
            Enable(kVial, TRUE);
            break;
        }
        keepReplicates();
        Enable(kSampleId, TRUE);
        Enable(kPickSampleId, TRUE);
        if (!m_bMonitor) {
            Enable(kUseIncrementer, TRUE);
            OnUseIncrementer();
        } else if (IsAtLine()) {
            // At-line in the monitor, the incrementer is ticked and locked.
            SetIncrementer(TRUE, FALSE);
        }
        if (m_bMonitor && !IsAtLine()) {
            Enable(kVial, TRUE);
        }
    }
    ApplyAlternateRules();
    ApplyMassRules();
    // Reads the controls again, because the steps above changed some of them after the first
    // exchange.
    UpdateData(TRUE);
}

void CAddInsertSamplesDlg::ApplyAlternateRules() {
    // Alternates are offered only to a plain sample with a primary method. Clearing both ticks
    // also shuts both combos through OnAlternateChecked below.
    if (Selected(m_primary) == nullptr || SelectedType() != SMPL_TYPE_SAMPLE) {
        CheckDlgButton(kAlternate1Check, BST_UNCHECKED);
        CheckDlgButton(kAlternate2Check, BST_UNCHECKED);
        Enable(kAlternate1Check, FALSE);
    } else {
        Enable(kAlternate1Check, TRUE);
    }
    // The second alternate opens only once the first is both ticked and chosen.
    if (Selected(m_alternate1) != nullptr && IsDlgButtonChecked(kAlternate1Check) == BST_CHECKED) {
        Enable(kAlternate2Check, TRUE);
    } else {
        CheckDlgButton(kAlternate2Check, BST_UNCHECKED);
        Enable(kAlternate2Check, FALSE);
    }
    OnAlternateChecked();
}

void CAddInsertSamplesDlg::ApplyMonitorPriorityRule() {
    if (!m_bMonitor) {
        return;
    }
    bool queued = false;
    for (const CDataComboBox* list : {&m_primary, &m_alternate1, &m_alternate2}) {
        const CTOCMethodKeyInfo* entry = Selected(*list);
        queued = queued || (entry != nullptr && entry->bCalibrated == kQueuedStandards);
    }
    // One chosen method with queued standards is enough to fix the priority at normal and lock it;
    // otherwise the user may choose.
    Enable(kPriority, !queued);
    if (queued) {
        ComboSelectByData(m_priority, 1);
    }
}

void CAddInsertSamplesDlg::ApplyMassRules() {
    const CTOCMethodKeyInfo* primary = Selected(m_primary);
    if (primary == nullptr) {
        return;
    }
    if (!IsSolids(primary)) {
        Enable(kMass, FALSE);
        Enable(kMassLabel, FALSE);
        return;
    }
    // A solids method takes no vial, so this overrides what the type rules may have opened.
    Enable(kVial, FALSE);
    if (IsStandardType(SelectedType())) {
        Enable(kMass, FALSE);
        Enable(kMassLabel, FALSE);
        m_mass.SetWindowText(_T("0"));
    } else {
        Enable(kMass, TRUE);
        Enable(kMassLabel, TRUE);
        CString text;
        m_mass.GetWindowText(text);
        // Writing the same text back raises the change notice, which sets m_bMassChanged, so
        // GetSequenceRows will put the mass shown into the rows.
        m_mass.SetWindowText(text);
    }
    ApplyAlternateRules();
}

void CAddInsertSamplesDlg::OnUseIncrementer() {
    CWnd* box = GetDlgItem(kUseIncrementer);
    if (box == nullptr) {
        return;
    }
    if (!box->IsWindowEnabled()) {
        Enable(kStartLabel, FALSE);
        m_start.SetWindowText(CString());
        Enable(kStart, FALSE);
        return;
    }
    Enable(kStartLabel, TRUE);
    const bool checked = IsDlgButtonChecked(kUseIncrementer) == BST_CHECKED;
    if (!checked) {
        m_start.SetWindowText(CString());
    } else if (!m_start.IsWindowEnabled()) {
        m_start.SetWindowText(_T("1"));
    }
    Enable(kStart, checked);
}

void CAddInsertSamplesDlg::OnAlternateChecked() {
    Enable(kAlternate1, IsDlgButtonChecked(kAlternate1Check) == BST_CHECKED);
    Enable(kAlternate2, IsDlgButtonChecked(kAlternate2Check) == BST_CHECKED);
    ApplyMonitorPriorityRule();
}

void CAddInsertSamplesDlg::OnPrimarySelected() {
    // Remembered so that a later reload of the method list can select the same position again.
    m_primaryIndex = m_primary.GetCurSel();
    FillSampleTypeList();
    FillAlternate1();
    // FALSE keeps the selection just made and the alternates just listed.
    UpdateControlStates(FALSE);
}

void CAddInsertSamplesDlg::OnAlternate1Selected() {
    const int index = m_alternate1.GetCurSel();
    // The notice appears only when the selection really moved, and only if the user has notices
    // switched on.
    if (index != m_alternate1Index) {
        m_alternate1Index = index;
        if (IsUserNoticeEnabled()) {
            AfxMessageBox(Text(kAlternateNotice), MB_ICONINFORMATION | MB_TOPMOST);
        }
    }
    FillAlternate2();
    UpdateControlStates(FALSE);
}

void CAddInsertSamplesDlg::OnAlternate2Selected() {
    const int index = m_alternate2.GetCurSel();
    if (index != m_alternate2Index) {
        m_alternate2Index = index;
        if (IsUserNoticeEnabled()) {
            AfxMessageBox(Text(kAlternateNotice), MB_ICONINFORMATION | MB_TOPMOST);
        }
    }
    UpdateControlStates(FALSE);
}

void CAddInsertSamplesDlg::OnSampleTypeChanged() {
    const int type = SelectedType();
    // Clean-up put its own fixed text into the ID field, which must not remain as the ID of
    // another type.
    if (m_lastType == SMPL_TYPE_CLEAN_UP && type != SMPL_TYPE_CLEAN_UP) {
        m_sampleId.SetWindowText(CString());
    }
    UpdateControlStates(TRUE);
    // FillSampleTypeList restores this type after a refill, and ValidateEntries uses it to decide
    // whether the comments are examined.
    m_lastType = type;
}

void CAddInsertSamplesDlg::OnMassChanged() {
    m_bMassChanged = TRUE;
}

void CAddInsertSamplesDlg::OnPickSampleId() {
    CSampleIDListDlg picker(this);
    if (picker.DoModal() == IDOK) {
        m_strSampleId = picker.m_strSampleID;
        m_sampleId.SetWindowText(m_strSampleId);
    }
}

void CAddInsertSamplesDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(m_bMonitor ? _T("Mon-Seq-AddInserSample.html") : _T("Rd-Seq-AddInserSample.html"), caption);
}

CString CAddInsertSamplesDlg::ValidateEntries() {
    CString reasons;
    auto add = [&](const CString& reason) { reasons += Text(panel_text::kSeparator) + reason; };
    auto check = [&](const CNumberEdit& edit) {
        CString message;
        // Disabled edits are passed over, so the "-" of a calibration or an emptied vial does not
        // block OK.
        if (edit.IsWindowEnabled() && !edit.CheckValue(message)) {
            add(message);
        }
    };
    check(m_samples);
    check(m_vial);
    CString id;
    m_sampleId.GetWindowText(id);
    const bool increment = IsDlgButtonChecked(kUseIncrementer) == BST_CHECKED;
    // A blank ID is accepted with the incrementer, because the suffix alone still gives each row a
    // text.
    if (id.IsEmpty() && !increment) {
        add(Text(kBlankSampleId));
    }
    // With the incrementer the last of the IDs must fit as well.
    CString longest = id;
    if (increment) {
        // A start of 5 with 3 samples ends at 5 + 3 - 1, so "#7" is appended for the length test.
        // A count below 1 is taken as 1.
        longest.AppendFormat(_T("#%d"), m_start.GetInt() + std::max(m_samples.GetInt(), 1) - 1);
    }
    if (longest.GetLength() > kMaxSampleIdLength) {
        add(Text(kSampleIdTooLong));
    }
    check(m_start);
    check(m_replicates);
    if (Selected(m_primary) == nullptr) {
        add(Text(kBlankPrimary));
    }
    if (SelectedType() < 0) {
        add(Text(kBlankType));
    }
    CString comments;
    m_comments.GetWindowText(comments);
    if (!comments.IsEmpty() && m_lastType == SMPL_TYPE_SAMPLE) {
        int factor = 0;
        // The device's own parser reads the factors from the comments of a plain sample. Only the
        // out-of-range code is refused; any other result passes, and the factor itself is not
        // used.
        if (CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(factor, comments) == kFactorOutOfRange) {
            add(Text(kAdditionalDilution));
        }
        if (CTOCActiveSequenceRow::GetSampleManualDilutionFactor(factor, comments) == kFactorOutOfRange) {
            add(Text(kManualDilution));
        }
    }
    return reasons;
}

void CAddInsertSamplesDlg::OnOK() {
    // All reasons are gathered first and shown in one message; the dialog stays open until none is
    // left.
    if (const CString reasons = ValidateEntries(); !reasons.IsEmpty()) {
        CString text;
        text.Format(Text(kCouldNotAdd).GetString(), reasons.GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    m_nSampleType = SelectedType();
    const bool solids = IsSolidsModuleInstalled() && IsSolids(Selected(m_primary));
    CString mass;
    m_mass.GetWindowText(mass);
    if (solids && mass.IsEmpty()) {
        AfxMessageBox(Text(kEnterMass), MB_ICONINFORMATION);
        CGreyDialog::OnOK();
        return;
    }
    if (solids) {
        // A standard's mass is set by the dialog and not typed, so this flag makes GetSequenceRows
        // include it even without a change by the user.
        m_bSolidsStandard = IsStandardType(m_nSampleType) ? TRUE : FALSE;
    }
    CGreyDialog::OnOK();
}

// Replaces the contents of rows with one row per sample, all alike except for the number at the
// end of the ID. It reads members only, so the dialog must have exchanged its data beforehand.
void CAddInsertSamplesDlg::GetSequenceRows(std::vector<CTOCSequenceRow>& rows) {
    rows.clear();
    // A mass goes into the rows only for a solids primary, and then only if it was changed or
    // belongs to a standard.
    const bool withMass = IsPrimarySolids() && (m_bMassChanged || m_bSolidsStandard);
    for (int i = 0; i < m_nSamples; ++i) {
        CTOCSequenceRow row;
        row.strSmplID = m_strSampleId;
        if (m_bUseIncrementer) {
            // An ID of "A" with a start of 5 and 3 samples gives "A#5", "A#6" and "A#7".
            row.strSmplID.AppendFormat(_T("#%d"), m_nStartValue + i);
        }
        row.usReps = static_cast<unsigned short>(m_nReplicates);
        row.strPrimaryMthNm = m_strPrimary;
        row.strAltMthNm1 = m_strAlternate1;
        row.strAltMthNm2 = m_strAlternate2;
        row.smplType = static_cast<SmplType>(m_nSampleType);
        row.strCustID = m_strCode;
        row.nSmplPriority = static_cast<SmplPriority>(m_nPriority);
        row.strComments = m_strComments;
        if (withMass) {
            // The row holds a thousandth of the number entered: 250 becomes 0.25.
            row.dSampleMass = m_dMass / 1000.0;
        }
        rows.push_back(row);
    }
    // Without a mass the rows keep the initial value of their mass field and m_dMass is
    // overwritten with -1.0, so a caller must not expect the entered number there afterwards.
    if (!withMass) {
        m_dMass = -1.0;
    }
}
