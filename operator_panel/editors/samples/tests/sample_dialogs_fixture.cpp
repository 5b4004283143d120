/*
 * Gives the dialog tests a connected panel with a fake method store, and lets them read and
 * operate controls from the test thread. SetUp builds on the device, the store and the link in
 * that order, and TearDown undoes them in reverse. The reading helpers share one pattern: a lambda
 * runs through OnGui, fills a local by reference, and the local is returned afterwards.
 */
#include "operator_panel/editors/samples/tests/sample_dialogs_fixture.h"

namespace sample_testing {

// The suffix is the same for each root, so two stored methods differ only if their roots do. The
// two default methods are known by their whole names and get no suffix.
CString MethodName(const CString& root) {
    if (root == _T("DefaultCleanUpMethod") || root == _T("DefaultSSTMethod")) {
        return root;
    }
    return root + _T("_20261214_1421_0000000000000"); // 28 characters
}

CTOCSequenceRow SequenceRow(const CString& id, const CString& root) {
    CTOCSequenceRow row;
    row.strSmplID = id;
    row.usReps = 2;
    row.strPrimaryMthNm = root;
    row.smplType = SMPL_TYPE_SAMPLE;
    row.nSmplPriority = PRIORITY_NORMAL;
    return row;
}

void SampleDialogsTest::SetUp() {
    PanelFixture::SetUp();
    // The store is built on the device, so the base SetUp has to come first. It is in place before
    // the link connects, so requests find it there.
    m_store = std::make_unique<panel_testing::FakeMethodStore>(Device());
    ConnectLink();
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    SetCurrentUserRights(kAllRights);
}

void SampleDialogsTest::TearDown() {
    // The link goes down before the store, so no request can arrive for a store that is already
    // gone.
    DisconnectLink();
    m_store.reset();
    PanelFixture::TearDown();
}

void SampleDialogsTest::StoreMethod(const CString& root, AnalysisMode mode, bool calibrated) {
    TOCMethodStruct method;
    // The same oxidation mode that SetUp gives the device.
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = MethodName(root);
    method.amActive = mode;
    if (calibrated) {
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    }
    m_store->Store(method);
}

bool SampleDialogsTest::IsEnabled(PanelDriver& panel, CWnd& dialog, UINT id) {
    bool enabled = false;
    // The control is used without a null check, so the ID has to exist in the dialog's template.
    panel.OnGui([&] { enabled = dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; });
    return enabled;
}

bool SampleDialogsTest::IsChecked(PanelDriver& panel, CWnd& dialog, UINT id) {
    bool checked = false;
    panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(id) == BST_CHECKED; });
    return checked;
}

CString SampleDialogsTest::TextOf(PanelDriver& panel, CWnd& dialog, UINT id) {
    CString text;
    panel.OnGui([&] { dialog.GetDlgItem(id)->GetWindowText(text); });
    return text;
}

std::vector<CString> SampleDialogsTest::Entries(PanelDriver& panel, CWnd& dialog, UINT id) {
    std::vector<CString> entries;
    panel.OnGui([&] {
        auto* list = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
        // A failed ASSERT inside the lambda leaves only the lambda. The caller then gets an empty
        // list along with the recorded failure.
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetLBText(i, text);
            entries.push_back(text);
        }
    });
    return entries;
}

CString SampleDialogsTest::SelectedEntry(PanelDriver& panel, CWnd& dialog, UINT id) {
    CString text;
    panel.OnGui([&] {
        auto* list = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
        ASSERT_NE(list, nullptr);
        // With no selection the index is -1 and must not be used to fetch a text; the result stays
        // empty.
        if (list->GetCurSel() >= 0) {
            list->GetLBText(list->GetCurSel(), text);
        }
    });
    return text;
}

void SampleDialogsTest::Check(PanelDriver& panel, CWnd& dialog, UINT id, bool checked) {
    panel.OnGui([&] {
        auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
        // SetCheck changes the box without telling the dialog. The click message is sent by hand
        // so that the dialog's handler runs as it does for a user.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    });
}

} // namespace sample_testing
