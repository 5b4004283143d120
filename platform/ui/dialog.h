#pragma once

// Dialogs from templates by id: modal (DoModal, with its own loop that still
// delivers posted messages and timers) or modeless (Create, for pages inside
// another window). Enter presses the default button (IDOK unless set) and
// Escape cancels, as the original dialogs do.
#include "platform/ui/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_template.h"

#include <atomic>
#include <memory>
#include <vector>

namespace platform::ui::detail {
class ModalWindow;
} // namespace platform::ui::detail

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; its result (EndDialog's), -1 when the
    // template does not exist or the window cannot be made.
    virtual INT_PTR DoModal();
    // The next DoModal runs from this template (of a module's own table)
    // instead of looking its id up.
    BOOL InitModalIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
    // Makes the dialog modeless: a child page when the template says
    // WS_CHILD, else a top-level window.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    using CWnd::Create;
    // Ends the modal loop with `result` (from any thread, also inside
    // OnInitDialog); a modeless dialog is hidden.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // Exchanges the values with the controls; FALSE when a text could not be
    // converted (the operator has been told, the control has the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    void SetDefID(UINT id) { m_defaultId = id; }
    DWORD GetDefID() const { return m_defaultId; }
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    // Dialog units of this dialog's template font to pixels.
    void MapDialogRect(RECT* rect) const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()

    UINT m_templateId = 0;
    CWnd* m_parentWindow = nullptr;

private:
    BOOL CreateFromTemplate(const DialogTemplate& dialog, CWnd* parent);
    bool IsOwnDescendant(HWND hwnd) const;

    std::vector<std::unique_ptr<CWnd>> m_templateControls;
    const DialogTemplate* m_indirect = nullptr;
    int m_baseX = 4; // dialog base units of the template font
    int m_baseY = 8;
    DWORD m_defaultId = IDOK;
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_result{0};
    std::atomic<bool> m_modal{false};
    // While the dialog runs modally (GUI thread).
    std::unique_ptr<platform::ui::detail::ModalWindow> m_modalWindow;
};
