#pragma once

// The sample dialogs run on their own as the editors run them: the panel's
// link connected to the fake device and its method store, methods stored
// under generated names (a root and a 28-character suffix), and what the
// dialogs show read back on the GUI thread.
#include <memory>
#include <mutex>

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/sequence.h"

namespace sample_testing {

using panel_testing::PanelDriver;
using panel_testing::Reply;

// The stored name of a method of that root.
CString MethodName(const CString& root);
// A row as the device reads it from a file: the sample ID, 2 replicates,
// the method root, type "Sample", priority normal, no mass.
CTOCSequenceRow SequenceRow(const CString& id, const CString& root);

class SampleDialogsTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    panel_testing::FakeMethodStore& Store() { return *m_store; }
    // A method under its generated name (whole for the clean-up method).
    void StoreMethod(const CString& root, AnalysisMode mode, bool calibrated = false);

    static bool IsEnabled(PanelDriver& panel, CWnd& dialog, UINT id);
    static bool IsChecked(PanelDriver& panel, CWnd& dialog, UINT id);
    static CString TextOf(PanelDriver& panel, CWnd& dialog, UINT id);
    // The entries of a drop-down list, and the selected one (empty: none).
    static std::vector<CString> Entries(PanelDriver& panel, CWnd& dialog, UINT id);
    static CString SelectedEntry(PanelDriver& panel, CWnd& dialog, UINT id);
    // A check box set and its click sent.
    static void Check(PanelDriver& panel, CWnd& dialog, UINT id, bool checked);

private:
    std::unique_ptr<panel_testing::FakeMethodStore> m_store;
};

} // namespace sample_testing
