// FactorySetup's start and dialog off screen; what it stores is checked by
// DeviceHost's own identifier check, run as a program.
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/os/device_hooks.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/menu.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/input.h"
#include "tools/factory_setup/factory_setup_app.h"
#include "tools/factory_setup/factory_setup_dlg.h"
#include "tools/factory_setup/tests/factory_setup_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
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

// The dialog as it opened (its text, its system menu's entries as
// "id text" and its icons), then cancelled.
class CancelledDialog : public CFactorySetupDlg {
public:
    BOOL OnInitDialog() override {
        CFactorySetupDlg::OnInitDialog();
        GetDlgItemText(kEditId, m_shown);
        if (const CMenu* menu = GetSystemMenu(FALSE)) {
            for (int n = 0; n < menu->GetMenuItemCount(); ++n) {
                CString text;
                menu->GetMenuString(static_cast<UINT>(n), text, MF_BYPOSITION);
                m_menu.push_back(std::to_string(menu->GetMenuItemID(n)) + " " + text.ToUtf8());
            }
        }
        m_icons = {GetIcon(TRUE), GetIcon(FALSE)};
        PostMessage(WM_COMMAND, MAKEWPARAM(kCancelId, BN_CLICKED), 0);
        return TRUE;
    }
    CString m_shown;
    std::vector<std::string> m_menu;
    std::array<HICON, 2> m_icons{};
};

// The operator at the dialog, one step a tick: the default name set and
// refused, then an identifier typed on the keypad, a refused character
// tried, and the set button.
class KeypadOperator : public CFactorySetupDlg {
public:
    BOOL OnInitDialog() override {
        CFactorySetupDlg::OnInitDialog();
        SetTimer(kStepTimer, 20, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR) {
        const std::u16string typed = u"ab-1000";
        if (m_step == 0) {
            SetDlgItemText(kEditId, _T("QX_T3530"));
            PostMessage(WM_COMMAND, MAKEWPARAM(kSetId, BN_CLICKED), 0);
        } else if (m_step == 1) {
            SetDlgItemText(kEditId, _T(""));
            ui_testing::Tap(m_edit);
        } else if (m_keypad == nullptr || m_keypad->GetShowState() != 5) {
            return; // the keypad is still coming up
        } else if (m_step - 2 < static_cast<int>(typed.size())) {
            ui_testing::Tap(*m_keypad->GetDlgItem(static_cast<int>(kKeyOf.at(typed[m_step - 2]))));
        } else {
            m_edit.SendMessage(WM_CHAR, '#', 1);
            GetDlgItemText(kEditId, m_typedText);
            KillTimer(kStepTimer);
            PostMessage(WM_COMMAND, MAKEWPARAM(kSetId, BN_CLICKED), 0);
        }
        ++m_step;
    }
    CString m_typedText;

private:
    static constexpr UINT kStepTimer = 77;
    // The keys of the keypad's first layout.
    const std::map<char16_t, UINT> kKeyOf = {
        {u'0', 31448}, {u'1', 31449}, {u'-', 31492}, {u'a', 31468}, {u'b', 31482}};
    int m_step = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeypadOperator, CFactorySetupDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

class FactorySetupDialogTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        platform::ui::AddDialogTemplates(&QxctocDialogTable);
        platform::ui::SetBitmapResourceFolder(platform::testing::BuildBin() + "/" +
                                              CFactorySetupDlg::kPictureFolder);
    }
    void TearDown() override {
        platform::ui::SetBitmapResourceFolder("");
        GuiTest::TearDown();
    }
};

TEST_F(FactorySetupDialogTest, AnIdentifierTypedOnTheKeypadIsAcceptedByDeviceHost) {
    IdentityDevice device;
    device.SetName("QX_T3530");
    ui_testing::AnswerMessageBoxes(IDOK);
    KeypadOperator dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_typedText.ToUtf8(), "ab-1000");
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(),
              "Failed to update device Instrument ID.\nReason: QX_T3530 is not a valid InstrumentID");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(GetKeypadWindow(), nullptr);
    EXPECT_EQ(device.Name(), "ab-1000");
    EXPECT_EQ(device.File(), Archived("ab-1000"));
    EXPECT_EQ(platform::AdapterRebinds(), std::vector<std::string>{"SMSC91181"});
    EXPECT_EQ(DeviceHostCheck(), "0 ab-1000");
}

// The dialog shows the identifier both copies agree on; its system menu
// ends with the about entry after a separator, and it carries the program's
// icon as its large and small icon.
TEST_F(FactorySetupDialogTest, TheDialogShowsTheAgreedIdentifier) {
    IdentityDevice device;
    device.SetName("A123");
    device.SetFile(Archived("A123"));
    CancelledDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_shown.ToUtf8(), "A123");
    EXPECT_EQ(dialog.m_menu, (std::vector<std::string>{"0 ", "16 &About FactorySetup..."}));
    ASSERT_NE(dialog.m_icons[0], nullptr);
    EXPECT_EQ(dialog.m_icons[1], dialog.m_icons[0]);
    EXPECT_EQ(platform::ui::IconImage(dialog.m_icons[0]).size(), QSize(32, 32));
    EXPECT_EQ(GetKeypadWindow(), nullptr);
    EXPECT_EQ(device.Name(), "A123");
    EXPECT_TRUE(platform::AdapterRebinds().empty());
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
