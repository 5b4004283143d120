/*
 * Builds methods for the fake store and works the editor page on behalf of the tests. RunEditor
 * logs in and hands the page to a script, whose helpers touch the controls inside OnGui and bring
 * results back through captured variables. Answer and the message box script share one queue, so
 * questions raised while a handler runs are answered without the test's help. SentSince keeps a
 * mark in the device's request log, and each call moves it to the end.
 */
#include "operator_panel/editors/tests/method_editor_fixture.h"

#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/method/method_open_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/ui/controls.h"

namespace method_testing {

// Initialize comes first so that its defaults cannot replace the fields set afterwards. The mode's
// bit mask then decides which of the five primary analyses are added.
TOCMethodStruct StoredMethod(const CString& name, TOCOxidationMode oxidation, AnalysisMode mode,
                             bool calibrated) {
    TOCMethodStruct method;
    method.Initialize(oxidation);
    method.strName = name;
    method.amActive = mode;
    method.strCreatedBy = _T("creator");
    const DWORD mask = TOCMethodStruct::GetAnalysisModeBitMask(mode);
    for (const PrimaryAnalysisMode primary :
         {PRIMARY_TIC, PRIMARY_TOC, PRIMARY_TC, PRIMARY_POC, PRIMARY_TNB}) {
        if ((mask & static_cast<DWORD>(primary)) == 0) {
            continue;
        }
        // The list holds raw pointers and owns what they point to; CalibrateOnScreen empties the
        // same list with owned_list::DeleteAll.
        auto* analysis = new TOCMthCalibAnaStruct;
        analysis->amaMode = primary;
        auto* standard = new TOCMthCalibAnaStd;
        standard->nStdNo = 1;
        standard->dConc = 1000;
        analysis->lstStandards.AddTail(standard);
        method.lstCalibAna.AddTail(analysis);
    }
    if (calibrated) {
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    }
    return method;
}

void MethodEditorTest::SetUp() {
    PanelFixture::SetUp();
    // The store is built on the fake device, so the base fixture is set up first.
    m_store = std::make_unique<panel_testing::FakeMethodStore>(Device());
}

void MethodEditorTest::TearDown() {
    // These hooks are set through free functions, not on the fixture, so one left in place could
    // reach the next test.
    method_dialogs::SetTimesDialog(nullptr);
    method_dialogs::SetCalibrationDialog(nullptr);
    // Dropped before the base teardown, because the store was built on that fixture's device.
    m_store.reset();
    PanelFixture::TearDown();
}

void MethodEditorTest::RunEditor(const std::function<void(PanelDriver&, CEditorMethodDlg&)>& script) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CEditorMethodDlg* page = main.GetMethodPage();
        ASSERT_NE(page, nullptr);
        // The result is discarded on purpose: the call moves the mark past the requests of the
        // login, so the script sees its own only.
        SentSince();
        script(panel, *page);
    });
}

void MethodEditorTest::Press(PanelDriver& panel, CWnd& page, UINT id) {
    panel.OnGui([&] {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)->GetSafeHwnd()));
    });
}

void MethodEditorTest::ChooseMode(PanelDriver& panel, CEditorMethodDlg& page, int code, UINT listId) {
    panel.OnGui([&] {
        auto* list = dynamic_cast<CComboBox*>(page.GetDlgItem(listId));
        ASSERT_NE(list, nullptr);
        // Selected by the entry's data, not its text; a negative result means that the list does
        // not offer the mode.
        ASSERT_GE(ComboSelectByData(*list, static_cast<DWORD>(code)), 0) << code;
        // Selecting an entry from code sends no notification, so the page would not react without
        // this message.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(listId, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
    });
}

void MethodEditorTest::Type(PanelDriver& panel, CWnd& page, UINT id, const CString& text) {
    panel.OnGui([&] { page.GetDlgItem(id)->SetWindowText(text); });
}

void MethodEditorTest::Check(PanelDriver& panel, CWnd& page, UINT id, bool checked) {
    panel.OnGui([&] {
        auto* button = dynamic_cast<CButton*>(page.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        // SetCheck does not notify the parent, so the click is sent afterwards, when the handler
        // can already read the new state.
        button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    });
}

bool MethodEditorTest::IsEnabled(PanelDriver& panel, CWnd& page, UINT id) {
    bool enabled = false;
    panel.OnGui([&] { enabled = page.GetDlgItem(id)->IsWindowEnabled() != FALSE; });
    return enabled;
}

CString MethodEditorTest::TextOf(PanelDriver& panel, CWnd& page, UINT id) {
    CString text;
    panel.OnGui([&] { page.GetDlgItem(id)->GetWindowText(text); });
    return text;
}

void MethodEditorTest::PickFromList(PanelDriver& panel, const CString& name) {
    PickFromListOf<CEditorMethodOpenDlg>(panel, 1028, name);
}

// Replaces the dialog with a hook that stays set until TearDown, which is why pagesChanged is
// captured by value.
void MethodEditorTest::CalibrateOnScreen(BOOL pagesChanged) {
    method_dialogs::SetCalibrationDialog([pagesChanged](UINT, TOCMethodStruct& method, BOOL& changed) {
        const TOCMethodStruct calibrated =
            StoredMethod(method.strName, OXIDATION_MODE_WET_CHEMISTRY, method.amActive);
        // The old analyses are deleted first, otherwise the copies would be added to them as
        // duplicates.
        owned_list::DeleteAll(method.lstCalibAna);
        owned_list::AppendCopies(method.lstCalibAna, calibrated.lstCalibAna);
        changed = pagesChanged;
        return static_cast<INT_PTR>(IDOK);
    });
}

void MethodEditorTest::Answer(std::deque<bool> answers) {
    *m_answers = std::move(answers);
    // The script holds its own share of the queue. After Answer({false}) the first Yes/No question
    // gets No and the second, with the queue empty, gets Yes; a box with three buttons uses up no
    // answer.
    platform::ui::SetMessageBoxScript([queue = m_answers](const platform::ui::MessageBoxRecord& box) {
        const auto buttons = platform::ui::MessageBoxButtons(box.type);
        if (buttons.size() == 2 && buttons[0] == IDYES && !queue->empty()) {
            const bool yes = queue->front();
            queue->pop_front();
            return std::optional<int>(yes ? IDYES : IDNO);
        }
        return std::optional<int>(buttons.front());
    });
    platform::ui::ClearMessageBoxLog();
}

std::vector<CString> MethodEditorTest::SentSince() {
    const auto requests = Device().Requests();
    std::vector<CString> sent;
    for (std::size_t i = m_seen; i < requests.size(); ++i) {
        const CString& command = requests[i].m_strCommand;
        // Not the editors': the reminders' checks and the monitor's fetches.
        if (command.Find(_T("Reminder")) < 0 && !panel_testing::IsMonitorFetch(command)) {
            sent.push_back(command + _T(" ") + requests[i].m_strArg1);
        }
    }
    // The mark also passes the filtered requests: with a mark of 3 and five requests, entries 3
    // and 4 are examined and the mark becomes 5.
    m_seen = requests.size();
    return sent;
}

} // namespace method_testing
