// The CSV, LIMS and data transfer settings stored from the panel on
// DeviceHost and the simulated instrument as processes, and read back by a
// second opening; the LIMS import folder checked on a private loopback SMB
// share. The share password goes to the device once, never comes back, is
// in no file in clear, and survives an OK with its edit left empty.
#include "local_records/share/smb_share.h"
#include "local_records/testing/smb_server.h"
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/tests/box_driver.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "platform/ui/gui_thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

using config_testing::Checked;
using config_testing::Choose;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Selected;
using config_testing::Tap;
using config_testing::TextOf;

constexpr const char* kDevicePassword = "Settings-E2e-1";

class SystemSettingsEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        if (!export_test::SmbServer::Available())
            GTEST_SKIP() << "smbd is not installed";
        std::string reason;
        ASSERT_TRUE(m_server.Start(reason, {{"Tables.imp", "S1,2\n"}})) << reason;
        // The device and the panel reach the share at the server's port.
        StartDevice(kDevicePassword, kTimeScale, [&] { export_test::UseSharePort(m_server.Port()); });
        ASSERT_TRUE(WaitUntilReady());
    }

    // Opens the dialog as a tap would, never inside a page's request (whose
    // loop holds the messages), runs the script once its fetch is done, and
    // waits for it to close.
    template <class Dialog> void OnDevice(PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        std::atomic<bool> done{false};
        std::function<void()> open = [&] {
            if (platform::ui::MessagesHeld()) {
                QTimer::singleShot(5, QCoreApplication::instance(), open);
                return;
            }
            Dialog().DoModal();
            done = true;
        };
        panel.OnGui([&] { QTimer::singleShot(0, QCoreApplication::instance(), open); });
        Dialog* dialog = panel.WaitForWindow<Dialog>(kReadySeconds * 1000);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        script(*dialog);
        ASSERT_TRUE(panel.WaitUntil([&] { return done.load(); }, kReadySeconds * 1000));
    }

    // The device's own listing of the import folder, with the logon it holds.
    static int ListImportFiles(PanelDriver& panel) {
        int result = -100;
        panel.OnGui([&] {
            CStringArray names;
            CString error, out1, out2, out3, out4, out5;
            const int sent = CUICommunication::SendRequest(
                _T("CORE"), _T("GetAllLIMSImportFileNames"), 18, CString(), CString(), CString(), CString(),
                CString(), nullptr, &names, result, error, out1, out2, out3, out4, out5);
            if (sent != 0)
                result = -100;
        });
        return result;
    }

    export_test::SmbServer m_server;
};

TEST_F(SystemSettingsEndToEndTest, TheSystemSettingsAreStoredOnTheDeviceAndReadBack) {
    const CString folder =
        CString(_T("\\\\127.0.0.1\\")) + CString(export_test::SmbServer::kShare) + _T("\\in");
    const CString user(export_test::SmbServer::kUser);
    const CString password(export_test::SmbServer::kPassword);
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        ASSERT_NE(panel.WaitForMainWindow(kReadySeconds * 1000), nullptr);
        using Csv = CCnfgSysCSVSettingsDlg;
        OnDevice<Csv>(panel, [&](Csv& dialog) {
            Tap(panel, dialog, Csv::kEnableId);
            panel.Type(&dialog, Csv::kFileNameId, _T("results"));
            Choose(panel, dialog, Csv::kFrequencyId, EXPORT_ONCE_PER_SEQUENCE);
            Choose(panel, dialog, Csv::kFormatId, DELIMITED_COMMA);
            Press(panel, dialog, IDOK);
        });
        OnDevice<Csv>(panel, [&](Csv& dialog) {
            EXPECT_TRUE(Checked(panel, dialog, Csv::kEnableId));
            EXPECT_EQ(TextOf(panel, dialog, Csv::kFileNameId), CString(_T("results")));
            EXPECT_EQ(Selected(panel, dialog, Csv::kFrequencyId), CString(_T("Once Per Sequence")));
            EXPECT_EQ(Selected(panel, dialog, Csv::kFormatId), CString(_T("Comma Delimited")));
            Press(panel, dialog, IDCANCEL);
        });

        using Lims = CCnfgSysLIMSSettingsDlg;
        OnDevice<Lims>(panel, [&](Lims& dialog) {
            Tap(panel, dialog, Lims::kEnableImportId);
            panel.Type(&dialog, Lims::kImportFolderId, folder);
            panel.Type(&dialog, Lims::kUserNameId, user);
            // A wrong password is refused by the share check; the right one stores.
            panel.Type(&dialog, Lims::kPasswordId, _T("wrong"));
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            panel.Type(&dialog, Lims::kPasswordId, password);
            Press(panel, dialog, IDOK);
        });
        // The factory laid out both pages: each opens without a box; the
        // import's notice; the refused password.
        EXPECT_EQ(BoxTexts(),
                  (std::vector<CString>{
                      _T("[N.02.0298] LIMS Import has been Enabled.\n\rBe sure the LIMS program and PC are ")
                      _T("properly configured to share data files."),
                      _T("[E.02.0019] Unable to save LIMS Settings Configurations.\r\nReason(s):\nUnable to ")
                      _T("authenticate shared folder.Logon failure: unknown user name or bad password.")}));
        EXPECT_EQ(ListImportFiles(panel), 0) << "the device reaches the share with the stored logon";
        EXPECT_TRUE(m_server.NoSessionLeft())
            << "neither the panel's check nor the device's listing keeps one";
        OnDevice<Lims>(panel, [&](Lims& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Lims::kPasswordId), CString()) << "never read back";
            EXPECT_EQ(TextOf(panel, dialog, Lims::kImportFolderId), folder);
            EXPECT_EQ(TextOf(panel, dialog, Lims::kUserNameId), user);
            // Another change with the edit empty: no check, and the secret stays.
            Tap(panel, dialog, Lims::kEnableExportId);
            panel.Type(&dialog, Lims::kFileNameId, _T("lims"));
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(ListImportFiles(panel), 0) << "the secret survived an OK with the edit empty";
        EXPECT_TRUE(m_server.NoSessionLeft());

        using Dts = CCnfgSysDtsSettingsDlg;
        OnDevice<Dts>(panel, [&](Dts& dialog) {
            Tap(panel, dialog, Dts::kEnableId);
            Tap(panel, dialog, Dts::kByNameId);
            panel.Type(&dialog, Dts::kPCNameId, _T("rsx-host"));
            panel.Type(&dialog, Dts::kPortId, _T("2100"));
            panel.Type(&dialog, Dts::kFileCheckId, _T("45"));
            Tap(panel, dialog, Dts::kPortraitId);
            Press(panel, dialog, IDOK);
        });
        OnDevice<Dts>(panel, [&](Dts& dialog) {
            EXPECT_TRUE(Checked(panel, dialog, Dts::kEnableId));
            EXPECT_TRUE(Checked(panel, dialog, Dts::kByNameId));
            EXPECT_FALSE(Checked(panel, dialog, Dts::kByIPId));
            EXPECT_EQ(TextOf(panel, dialog, Dts::kPCNameId), CString(_T("rsx-host")));
            EXPECT_EQ(TextOf(panel, dialog, Dts::kPortId), CString(_T("2100")));
            EXPECT_EQ(TextOf(panel, dialog, Dts::kFileCheckId), CString(_T("45")));
            EXPECT_TRUE(Checked(panel, dialog, Dts::kPortraitId));
            Press(panel, dialog, IDCANCEL);
        });
    });
    security_testing::ExpectNoFileHolds(Root(), export_test::SmbServer::kPassword);
}

} // namespace
