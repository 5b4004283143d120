/*
 * Runs the controls of an export that derived dialogs share, working on a record it reaches only
 * through Fields, a bundle of references supplied by the derived class. The exchange carries the
 * enable box, the file name and the two lists. The append, overwrite, stamp, header and statistics
 * boxes go another way: EnableFields sets them from the record, and OnOK writes them back before
 * the base stores. While the output is off, the record is held at fixed defaults instead.
 */
#include "operator_panel/config_system/dialogs/export_settings_dlg.h"

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

constexpr UINT kBlankName = 1772;
constexpr UINT kCrdsName = 58900;
constexpr const TCHAR* kCrdsSuffix = _T("_CRDS");
// The frequency list's texts and codes, in their order.
constexpr std::pair<UINT, DWORD> kFrequencies[] = {
    {1487, EXPORT_ONCE_PER_REPLICATE}, {1485, EXPORT_ONCE_PER_SAMPLE}, {1486, EXPORT_ONCE_PER_SEQUENCE}};
// Paired by index with the format texts of ExportIds, so both need the same three entries in the
// same order.
constexpr DWORD kFormatCodes[] = {DELIMITED_TAB, DELIMITED_COMMA, DELIMITED_SPACE};
// What the box enables besides the format list, which stays enabled.
constexpr UINT kOutputControls[] = {CExportSettingsDlg::kFrequencyId,     CExportSettingsDlg::kFileNameId,
                                    CExportSettingsDlg::kAppendId,        CExportSettingsDlg::kOverwriteId,
                                    CExportSettingsDlg::kDateTimeStampId, CExportSettingsDlg::kHeaderId,
                                    CExportSettingsDlg::kStatisticsId};
// Cleared when the output is switched off; the frequency and the file name are only disabled and
// keep their contents.
constexpr UINT kOutputBoxes[] = {CExportSettingsDlg::kAppendId, CExportSettingsDlg::kOverwriteId,
                                 CExportSettingsDlg::kDateTimeStampId, CExportSettingsDlg::kHeaderId,
                                 CExportSettingsDlg::kStatisticsId};

} // namespace

// Only the frequency list has an id fixed here. The enable box and the format list get theirs from
// ExportIds at run time, so a derived dialog maps them to the handlers itself.
BEGIN_MESSAGE_MAP(CExportSettingsDlg, CConfigDialog)
ON_CBN_SELENDOK(CExportSettingsDlg::kFrequencyId, OnSelEndOkFrequency)
END_MESSAGE_MAP()

CExportSettingsDlg::CExportSettingsDlg(UINT templateId, CWnd* parent, const ConfigDialogProfile& profile,
                                       const ExportIds& ids)
    : CConfigDialog(templateId, parent, profile), m_ids(ids) {}

void CExportSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kFileNameId, m_edtFileName);
    DDX_Control(dx, static_cast<int>(m_ids.formatList), m_cbFormat);
    DDX_Control(dx, kFrequencyId, m_cbFrequency);
    // Before the lists are filled there is nothing to select.
    if (m_cbFrequency.GetCount() == 0)
        return;
    // The bundle is const but its members are references, so assignments through it change the
    // derived dialog's record.
    const ExportFields fields = Fields();
    if (dx->m_bSaveAndValidate)
        fields.enabled = ExportChecked() ? 1 : 0;
    else
        SetCheck(m_ids.enableBox, fields.enabled != 0);
    DDX_Text(dx, kFileNameId, fields.fileName);
    // Runs after the exchange in both directions: on saving, the record gets the trimmed name,
    // while on loading the edit has already received the text as it was.
    fields.fileName.Trim();
    DDX_Code(dx, m_cbFrequency, fields.frequency);
    DDX_Code(dx, m_cbFormat, fields.format);
}

// Emptying the lists first keeps a second run from doubling their entries. Once the frequency list
// is filled, the exchange no longer stops at its count check.
void CExportSettingsDlg::SetUpFields() {
    m_cbFrequency.ResetContent();
    for (const auto& [text, code] : kFrequencies)
        ComboAddItemById(m_cbFrequency, text, code);
    m_cbFormat.ResetContent();
    for (int index = 0; index < 3; ++index)
        ComboAddItemById(m_cbFormat, m_ids.formatTexts[index], kFormatCodes[index]);
    ComboSelectByData(m_cbFormat, DELIMITED_TAB);
}

bool CExportSettingsDlg::ExportChecked() const {
    return IsDlgButtonChecked(static_cast<int>(m_ids.enableBox)) == BST_CHECKED;
}

void CExportSettingsDlg::SetCheck(UINT id, bool checked) {
    CheckDlgButton(static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

void CExportSettingsDlg::EnableFields() {
    const ExportFields fields = Fields();
    // These two boxes must be set first, because UpdateOutputControls zeroes both fields while the
    // output is on. With a stored header of 1 the box is checked, the field drops to 0, and OK
    // reads the box and writes 1 again.
    SetCheck(kHeaderId, fields.header != 0);
    SetCheck(kStatisticsId, fields.statistics != 0);
    UpdateOutputControls();
    UpdateChecksFromRecord();
    ApplyStatisticsRule();
}

void CExportSettingsDlg::UpdateOutputControls() {
    const ExportFields fields = Fields();
    const bool enabled = ExportChecked();
    for (const UINT id : kOutputControls)
        GetDlgItem(id)->EnableWindow(enabled);
    EnableMore(enabled);
    if (enabled) {
        // Append is the starting choice when the output is switched on; after a load,
        // UpdateChecksFromRecord replaces it with the stored one.
        SetCheck(kAppendId, true);
        fields.header = 0;
        fields.statistics = 0;
        if (ComboGetSelectedData(m_cbFrequency) != EXPORT_ONCE_PER_REPLICATE) {
            GetDlgItem(kStatisticsId)->EnableWindow(FALSE);
            SetCheck(kStatisticsId, false);
        }
        return;
    }
    for (const UINT id : kOutputBoxes)
        SetCheck(id, false);
    // These defaults stay in the record until the output is switched on again, since
    // UpdateRecordFromChecks returns at once while it is off.
    fields.append = 1;
    fields.withoutStamp = 1;
    fields.header = 0;
    fields.statistics = 0;
}

void CExportSettingsDlg::UpdateChecksFromRecord() {
    if (!ExportChecked())
        return;
    const ExportFields fields = Fields();
    // One field drives two boxes: append 1 checks Append and clears Overwrite, 0 does the reverse.
    // The stamp is stored inverted, so withoutStamp 0 means a checked box.
    SetCheck(kAppendId, fields.append != 0);
    SetCheck(kOverwriteId, fields.append == 0);
    SetCheck(kDateTimeStampId, fields.withoutStamp == 0);
}

void CExportSettingsDlg::UpdateRecordFromChecks() {
    if (!ExportChecked())
        return;
    const ExportFields fields = Fields();
    // Only the Append box is read; Overwrite is implied when it is unchecked.
    fields.append = IsDlgButtonChecked(kAppendId) == BST_CHECKED ? 1 : 0;
    fields.withoutStamp = IsDlgButtonChecked(kDateTimeStampId) == BST_CHECKED ? 0 : 1;
    fields.header = IsDlgButtonChecked(kHeaderId) == BST_CHECKED ? 1 : 0;
    fields.statistics = IsDlgButtonChecked(kStatisticsId) == BST_CHECKED ? 1 : 0;
    MarkChanged();
}

void CExportSettingsDlg::ApplyStatisticsRule() {
    // The list's selection decides, not the record's frequency, so a new choice takes effect
    // before any exchange.
    const bool perReplicate = ComboGetSelectedData(m_cbFrequency) == EXPORT_ONCE_PER_REPLICATE;
    // Only while the output is on may the box be enabled.
    GetDlgItem(kStatisticsId)->EnableWindow(perReplicate && ExportChecked());
    if (!perReplicate) {
        SetCheck(kStatisticsId, false);
        Fields().statistics = 0;
    }
}

void CExportSettingsDlg::OnEnableExport() {
    MarkChanged();
    UpdateOutputControls();
}

void CExportSettingsDlg::OnSelEndOkFrequency() {
    MarkChanged();
    ApplyStatisticsRule();
}

void CExportSettingsDlg::OnFormatChanged() {
    MarkChanged();
}

void CExportSettingsDlg::CheckFields(CString& reasons) {
    if (!ExportChecked())
        return;
    // The text as typed: blanks pass here and are trimmed at the exchange.
    const CString name = GetWindowTextString(GetDlgItem(kFileNameId));
    // The 5 matches the length of the suffix, so the two must change together. RUN_CRDS is
    // refused, CRDS_RUN is accepted.
    if (name.IsEmpty())
        reasons += Text(panel_text::kSeparator) + Text(kBlankName);
    else if (name.Right(5) == CString(kCrdsSuffix))
        reasons += Text(panel_text::kSeparator) + Text(kCrdsName);
}

void CExportSettingsDlg::OnOK() {
    // Must come before the base's OnOK, because the exchange does not carry these boxes and the
    // record would otherwise be stored without their state.
    UpdateRecordFromChecks();
    CConfigDialog::OnOK();
}
