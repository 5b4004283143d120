#pragma once

// The sequence editor and sample-ID pages in the running panel, against the
// fake device with its sequence and method stores: buttons pressed, grid
// events raised and dialogs worked as the operator works them, and what the
// pages show read back on the GUI thread.
#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/editors/sequence/sequence_ids.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "operator_panel/test_support/fake_sequence_store.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/windows.h"

namespace sequence_testing {

using panel_testing::PanelDriver;

using namespace sequence_ids;

// A stored method of the analysis mode (wet chemistry).
inline TOCMethodStruct Method(const CString& name, AnalysisMode mode) {
    return method_testing::StoredMethod(name, OXIDATION_MODE_WET_CHEMISTRY, mode);
}
// A stored sequence of the rows.
CTOCSequence Sequence(const CString& name, const std::vector<CTOCSequenceRow>& rows);

// The method editor's fixture gives the method store, the answers to the
// questions and the log of the commands sent.
class SequenceEditorTest : public method_testing::MethodEditorTest {
public:
    // A grid cell's text, and a cell set as the operator types it.
    static CString Cell(PanelDriver& panel, CGrid& grid, int row, int column);
    static void SetCell(PanelDriver& panel, CGrid& grid, int row, int column, const CString& text);
    static int Rows(PanelDriver& panel, CGrid& grid);
    // Selects one whole row (0: none), as a tap on its number does.
    static void SelectRow(PanelDriver& panel, CGrid& grid, int row);
    // The type cell changed, and the page told.
    static void ChangeType(PanelDriver& panel, CEditorSequencePage& page, int row, const CString& type);
    // Runs `work` on the GUI thread from a thread of its own while `dialog`
    // works the modal window it opens (posted messages wait meanwhile, so
    // its buttons are pressed, not clicked); returns once both are done.
    static void WithModal(PanelDriver& panel, const std::function<void()>& work,
                          const std::function<void()>& dialog);
    // The list dialog, once shown, answered with the name (Cancel for an
    // empty one).
    static void PickFromList(PanelDriver& panel, const CString& name);

protected:
    void SetUp() override;
    void TearDown() override;
    panel_testing::FakeSequenceStore& Sequences() { return *m_store; }
    panel_testing::FakeMethodStore& Methods() { return Store(); }
    // The panel logged in, with the page at hand.
    template <class Page> void RunPage(const std::function<void(PanelDriver&, Page&)>& script) {
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            Page* page = nullptr;
            panel.OnGui([&] { page = ui_testing::FindWindowOf<Page>(); });
            ASSERT_NE(page, nullptr);
            SentSince();
            script(panel, *page);
        });
    }
    void RunSequence(const std::function<void(PanelDriver&, CEditorSequencePage&)>& script) {
        RunPage<CEditorSequencePage>(script);
    }
    void RunSampleIds(const std::function<void(PanelDriver&, CEditorSampleIDPage&)>& script) {
        RunPage<CEditorSampleIDPage>(script);
    }

private:
    std::unique_ptr<panel_testing::FakeSequenceStore> m_store;
};

} // namespace sequence_testing
