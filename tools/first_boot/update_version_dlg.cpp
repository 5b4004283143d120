/*
 * Fills the version dialog from its public text members, which are read once in OnInitDialog, so a
 * caller sets them before showing it. The footnote's font is its current or template font at nine
 * tenths of the height, held in one shared CFont. From then on a timer closes the dialog through
 * OnCancel once the USB store is no longer mounted.
 */
#include "tools/first_boot/update_version_dlg.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/messages.h"
#include "tools/first_boot/update_files.h"

#include <cmath>

namespace {

constexpr UINT kCurrentVersion = 1007;
constexpr UINT kStickVersion = 1006;
constexpr UINT kFootnote = 1008;
constexpr double kPointsToPixels = 96.0 / 72.0;

// The font a control shows: the one set on it, else its dialog template's.
LOGFONT ControlFont(CWnd& control, UINT templateId) {
    LOGFONT font{};
    const auto set = reinterpret_cast<HGDIOBJ>(control.SendMessage(WM_GETFONT));
    if (set != nullptr && ::GetObject(set, sizeof font, &font) != 0) {
        return font;
    }
    if (const DialogTemplate* dialog = platform::ui::FindDialogTemplate(templateId); dialog != nullptr) {
        // A negative height asks for character height: 9 points give 12 pixels, so -12, which
        // OnInitDialog cuts to -10.
        font.lfHeight = -static_cast<LONG>(std::lround(dialog->fontSize * kPointsToPixels));
        const std::u16string face = CString(dialog->fontFace).GetString();
        // Copies one character less than the array holds; the zeroed struct supplies the
        // terminator.
        face.copy(font.lfFaceName, std::size(font.lfFaceName) - 1);
    }
    return font;
}

} // namespace

BEGIN_MESSAGE_MAP(CUpdateVersionDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CUpdateVersionDlg::CUpdateVersionDlg() : CDialog(IDD) {}

CFont& CUpdateVersionDlg::FootnoteFont() {
    // Never destroyed: a static font could outlive the drawing objects'
    // table at the program's end.
    static CFont& font = *new CFont;
    return font;
}

BOOL CUpdateVersionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDefID(IDCANCEL);
    SetTimer(kPollTimer, kPollMs, nullptr);
    SetWindowText(m_caption);
    SetDlgItemText(kCurrentVersion, m_currentVersion);
    SetDlgItemText(kStickVersion, m_stickVersion);
    if (CWnd* footnote = GetDlgItem(kFootnote); footnote != nullptr) {
        LOGFONT font = ControlFont(*footnote, IDD);
        font.lfHeight = font.lfHeight * 9 / 10;
        CFont& smaller = FootnoteFont();
        // An earlier dialog may have left its font in the shared object.
        smaller.DeleteObject();
        smaller.CreateFontIndirect(&font);
        footnote->SetFont(&smaller);
        footnote->SetWindowText(m_footnote);
    }
    return TRUE;
}

void CUpdateVersionDlg::OnTimer(UINT_PTR) {
    if (!IsUsbStoreMounted()) {
        CDialog::OnCancel();
    }
}
