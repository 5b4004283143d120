#pragma once

// The method editor page in the running panel, against the fake device and
// its method store: the page's buttons pressed as the operator presses them,
// the questions answered in turn, and what the page shows read back on the
// GUI thread.
#include <deque>

#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/editors/method/method_editor_ids.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/windows.h"

namespace method_testing {

using panel_testing::PanelDriver;

using namespace method_editor;

// A stored method (stored units) of the oxidation mode and analysis mode,
// with one calibration standard for every primary analysis of the mode.
TOCMethodStruct StoredMethod(const CString& name, TOCOxidationMode oxidation, AnalysisMode mode,
                             bool calibrated = false);

class MethodEditorTest : public panel_testing::PanelFixture {
public:
    // The button pressed and its handler run to its end (message boxes are
    // answered meanwhile).
    static void Press(PanelDriver& panel, CWnd& page, UINT id);
    // The list entry chosen and the list's notification sent.
    static void ChooseMode(PanelDriver& panel, CEditorMethodDlg& page, int code, UINT listId = kMode);
    static void Type(PanelDriver& panel, CWnd& page, UINT id, const CString& text);
    static void Check(PanelDriver& panel, CWnd& page, UINT id, bool checked);
    static bool IsEnabled(PanelDriver& panel, CWnd& page, UINT id);
    static CString TextOf(PanelDriver& panel, CWnd& page, UINT id);
    // The method list, once shown, answered with the name (Cancel for an
    // empty one); returns once it has closed.
    static void PickFromList(PanelDriver& panel, const CString& name);
    // The same for any list dialog of names, by its list's control id.
    template <class Dialog> static void PickFromListOf(PanelDriver& panel, UINT listId, const CString& name) {
        auto* list = panel.WaitForWindow<Dialog>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        if (name.IsEmpty()) {
            panel.Click(list, IDCANCEL);
        } else {
            panel.OnGui([&] {
                auto* box = dynamic_cast<CListBox*>(list->GetDlgItem(listId));
                ASSERT_NE(box, nullptr);
                ASSERT_GE(box->SetCurSel(box->FindStringExact(-1, name)), 0) << name.ToUtf8();
                list->SendMessage(WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
            });
            panel.Click(list, IDOK);
        }
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<Dialog>() == nullptr; }));
    }
    // The calibration dialog closes with OK, having given the method one
    // standard for each primary analysis of its mode.
    static void CalibrateOnScreen(BOOL pagesChanged = TRUE);

protected:
    void SetUp() override;
    void TearDown() override;
    panel_testing::FakeMethodStore& Store() { return *m_store; }
    // The panel logged in with the Editor tab's method page at hand.
    void RunEditor(const std::function<void(PanelDriver&, CEditorMethodDlg&)>& script);
    // The answers to the Yes/No questions from now on, in turn (Yes when
    // none is left); other boxes take their first button. The log is cleared.
    void Answer(std::deque<bool> answers);
    // The commands sent since the last call, "command arg1" each.
    std::vector<CString> SentSince();

private:
    std::unique_ptr<panel_testing::FakeMethodStore> m_store;
    std::shared_ptr<std::deque<bool>> m_answers = std::make_shared<std::deque<bool>>();
    std::size_t m_seen = 0;
};

} // namespace method_testing
