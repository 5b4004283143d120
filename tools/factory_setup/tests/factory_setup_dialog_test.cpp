// FactorySetup's start and dialog off screen; what it stores is checked by
// DeviceHost's own identifier check, run as a program.
#include "platform/os/device_hooks.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/gui_test.h"
#include "tools/factory_setup/factory_setup_app.h"
#include "tools/factory_setup/factory_setup_dlg.h"
#include "tools/factory_setup/tests/factory_setup_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace {

using factory_setup_testing::Archived;
using factory_setup_testing::IdentityDevice;

// DeviceHost's verdict on the stored identifier: "<result> <identifier>".
std::string DeviceHostCheck() {
    const std::string command = "env QXCTOC_ROOT='" + platform::HostPath::Root() + "' '" +
                                platform::testing::BuildBin() + "/tools_instrument_id_check'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::array<char, 512> line{};
    if (!pipe || std::fgets(line.data(), line.size(), pipe.get()) == nullptr) {
        return "no answer";
    }
    std::string text = line.data();
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The operator's part: what the dialog showed, then a text typed and the
// set button pressed (once more after a refusal); with nothing to type, the
// cancel button.
class OperatorDialog : public CFactorySetupDlg {
public:
    explicit OperatorDialog(std::vector<CString> typed) : m_typed(std::move(typed)) {}

    BOOL OnInitDialog() override {
        CFactorySetupDlg::OnInitDialog();
        GetDlgItemText(kEditId, m_shown);
        if (m_typed.empty()) {
            PostMessage(WM_COMMAND, MAKEWPARAM(kCancelId, BN_CLICKED), 0);
        }
        TypeNext();
        return TRUE;
    }
    void OnSetInstrumentID() {
        CFactorySetupDlg::OnSetInstrumentID();
        TypeNext();
    }
    CString m_shown;

private:
    void TypeNext() {
        if (m_next < m_typed.size()) {
            SetDlgItemText(kEditId, m_typed[m_next++]);
            PostMessage(WM_COMMAND, MAKEWPARAM(kSetId, BN_CLICKED), 0);
        }
    }
    std::vector<CString> m_typed;
    std::size_t m_next = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OperatorDialog, CFactorySetupDlg)
ON_BN_CLICKED(CFactorySetupDlg::kSetId, OnSetInstrumentID)
END_MESSAGE_MAP()

class FactorySetupDialogTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        platform::ui::AddDialogTemplates(&QxctocDialogTable);
    }
};

TEST_F(FactorySetupDialogTest, AnIdentifierSetInTheDialogIsAcceptedByDeviceHost) {
    IdentityDevice device;
    device.SetName("QX_T3530");
    ui_testing::AnswerMessageBoxes(IDOK);
    OperatorDialog dialog({_T("QX_T3530"), _T("T-1000")});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_shown.ToUtf8(), "");
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(),
              "Failed to update device Instrument ID.\nReason: QX_T3530 is not a valid InstrumentID");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(device.Name(), "T-1000");
    EXPECT_EQ(device.File(), Archived("T-1000"));
    EXPECT_EQ(platform::AdapterRebinds(), std::vector<std::string>{"SMSC91181"});
    EXPECT_EQ(DeviceHostCheck(), "0 T-1000");
}

TEST_F(FactorySetupDialogTest, TheDialogShowsTheAgreedIdentifier) {
    IdentityDevice device;
    device.SetName("A123");
    device.SetFile(Archived("A123"));
    OperatorDialog dialog({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_shown.ToUtf8(), "A123");
}

// Consistent copies: the start writes its session lines and shows nothing.
TEST_F(FactorySetupDialogTest, ConsistentCopiesEndTheProgramWithoutAWindow) {
    IdentityDevice device;
    device.SetName("A123");
    device.SetFile(Archived("A123"));
    CFactorySetupApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(device.Log(), (std::vector<std::string>{"", "", "New session for FactorySetup tool",
                                                      "InstrumentID read from File = A123",
                                                      "InstrumentID read from Registry = A123"}));
    EXPECT_EQ(DeviceHostCheck(), "0 A123");
}

} // namespace
