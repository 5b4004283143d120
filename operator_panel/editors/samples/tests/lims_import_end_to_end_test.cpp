// A LIMS import against DeviceHost as a process and a private SMB share: the
// device lists the share's import files and reads the chosen one with its
// stored credentials, and the panel resolves the rows' method roots against
// the methods a PC stored.
#include "operator_panel/editors/samples/import_samples_dlg.h"
#include "operator_panel/editors/samples/tests/lims_share.h"
#include "operator_panel/editors/samples/tests/sample_dialogs_fixture.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/gui_thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using panel_testing::PanelDriver;

// The device is started with this password, and both the PC script and the panel log in with it,
// so the three uses have to agree.
constexpr const char* kDevicePassword = "Lims-E2e-1";

// The share has to be up before the device starts, because the device takes the port from its
// store at that moment. The test then waits for the device, stores the methods through the PC
// client, and only then runs the panel, whose dialog needs both the files and the methods.
class LimsImportEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        if (!export_test::SmbServer::Available()) {
            // Skipping here leaves SetUp before the share or the device is started, and GoogleTest
            // then does not run the test body.
            GTEST_SKIP() << "smbd is not installed";
        }
        // The text starts with a zero byte, so its length is taken from sizeof, less the
        // terminator; built from the pointer alone, the file would be empty. Its single quote mark
        // is never closed, which is the reason the device is expected to give.
        const char garbage[] = "\0\xff\xfe,,,\"\n\x80\x81";
        std::string reason;
        // In a line the first field is the sample, the second the replicates, the third the method
        // root, the ninth the comment and the tenth the mass. Big.imp holds 1,048,577 bytes, one
        // more than the 1 MiB allowed.
        ASSERT_TRUE(m_server.Start(reason,
                                   {// Two rows with a mass in milligrams, one without.
                                    {"Solids.imp", "G1,2,Soil,,,0,,1,first,12.5\r\n"
                                                   "G2,1,\"soil\",,,0,,1,second,250\r\n"
                                                   "G3,3,Clay,,,0,,1,third\r\n"},
                                    // Files the import refuses, each for its own reason.
                                    {"BadMass.imp", "G1,2,Soil,,,0,,1,first,heavy\n"},
                                    {"Mixed.imp", "G1,2,Soil,,,0,,1,first,12.5\nW1,2,River,,,0,,1,water\n"},
                                    {"Big.imp", std::string(1024 * 1024 + 1, 'x')},
                                    {"Empty.imp", ""},
                                    {"Garbage.imp", std::string(garbage, sizeof garbage - 1)}}))
            << reason;
        // The device reads its share port from the store it starts on.
        StartDevice(kDevicePassword, kTimeScale, [&] { export_test::UseSharePort(m_server.Port()); });
    }

    // Stores the methods as a PC stores them.
    void StoreMethods() {
        const auto folder = Root() / "pc";
        std::filesystem::create_directories(folder);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the client reads them.
        std::ofstream(folder / "soil.json")
            << R"({"record": "TOCMethodStruct", "strName": "Soil", "amActive": 27})";
        std::ofstream(folder / "clay.json")
            << R"({"record": "TOCMethodStruct", "strName": "Clay", "amActive": 28})";
        // River is what makes Mixed.imp fail: Soil and Clay rows may share a sequence, Soil and
        // River rows may not.
        std::ofstream(folder / "river.json")
            << R"({"record": "TOCMethodStruct", "strName": "River", "amActive": 23})";
        std::ofstream(folder / "script")
            << "LOGIN admin " << kDevicePassword << "\nSTORE " << (folder / "soil.json").string()
            << "\nSTORE " << (folder / "clay.json").string() << "\nSTORE " << (folder / "river.json").string()
            << "\n";
        // The paths are quoted for the shell, and the client's output and errors go to a file that
        // is printed if it fails.
        const std::string command = "'" + platform::testing::BuildBin() + "/pc_client' --port " +
                                    std::to_string(m_run->CommandPort()) + " --script '" +
                                    (folder / "script").string() + "' >'" + (folder / "out").string() +
                                    "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder / "out").rdbuf();
    }

    // The share lives as long as the fixture, because the device goes back to it for every import,
    // not only for the listing.
    export_test::SmbServer m_server;
};

TEST_F(LimsImportEndToEndTest, TheDeviceReadsTheShareAndThePanelResolvesTheRows) {
    ASSERT_TRUE(WaitUntilReady());
    StoreMethods();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        ASSERT_NE(panel.WaitForMainWindow(kReadySeconds * 1000), nullptr);
        // The settings have to be in place before the dialog opens, since it lists the files while
        // opening.
        lims_share::SetImportSettings(panel);
        // The dialog as the sequence editor runs it, then its import.
        CImportSamplesDlg dialog;
        // Set on the GUI thread and polled from this one, hence atomic. The lambda below captures
        // it and the other locals by reference, so the test must wait for it before they go out of
        // scope.
        std::atomic<bool> done{false};
        INT_PTR closed = 0;
        // No import is expected to return -100, so this value still being there shows that the
        // import never ran.
        int imported = -100;
        std::vector<CTOCSequenceRow> rows;
        std::vector<CString> listed;
        CString error;
        // Opened as a tap would open it: never inside a page's request, whose
        // loop holds the messages the dialog's buttons send.
        std::function<void()> open = [&] {
            if (platform::ui::MessagesHeld()) {
                QTimer::singleShot(5, QCoreApplication::instance(), open);
                return;
            }
            closed = dialog.DoModal();
            if (closed == IDOK) {
                imported = dialog.ImportSamples(dialog.GetFileName(), rows, error);
            }
            // Set last: the result, rows and error are plain variables, and this thread reads them
            // only after it has seen the flag.
            done = true;
        };
        // The timer lets OnGui return at once. Calling open directly would hold this thread in
        // DoModal until the dialog closed, and nobody would be left to press OK.
        panel.OnGui([&] { QTimer::singleShot(0, QCoreApplication::instance(), open); });
        ASSERT_NE(panel.WaitForWindow<CImportSamplesDlg>(), nullptr);
        // The list fills once the device answered; the solids file is then picked.
        const auto pickSolids = [&] {
            bool picked = false;
            panel.OnGui([&] {
                auto* files = static_cast<CListBox*>(dialog.GetDlgItem(1046));
                // WaitUntil calls this repeatedly, so the names are collected afresh each time;
                // otherwise an early, partial list would be counted twice.
                listed.clear();
                for (int i = 0; files != nullptr && i < files->GetCount(); ++i) {
                    CString name;
                    files->GetText(i, name);
                    listed.push_back(name);
                    if (name == _T("Solids")) {
                        files->SetCurSel(i);
                        picked = true;
                    }
                }
            });
            return picked;
        };
        ASSERT_TRUE(panel.WaitUntil(pickSolids, kReadySeconds * 1000));
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        panel.Click(&dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return done.load(); }, kReadySeconds * 1000));
        EXPECT_EQ(closed, IDOK);
        EXPECT_EQ(dialog.GetFileName(), _T("Solids"));
        ASSERT_EQ(imported, 0) << error.ToUtf8();
        ASSERT_EQ(rows.size(), 3u);
        // Milligrams become grams: 12.5 gives 0.0125 and 250 gives 0.25. The third line has no
        // mass field and gets 0.001. The quoted, lower-case "soil" of the second line still
        // resolves to the stored Soil.
        const double masses[] = {0.0125, 0.25, 0.001};
        const char* roots[] = {"Soil - ", "Soil - ", "Clay - "};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].strPrimaryMthNm.Find(CString(roots[i])), 0) << rows[i].strPrimaryMthNm.ToUtf8();
            EXPECT_DOUBLE_EQ(rows[i].dSampleMass, masses[i]) << i;
            EXPECT_EQ(rows[i].smplType, SMPL_TYPE_SAMPLE);
        }
        EXPECT_EQ(rows[2].usReps, 3);
        EXPECT_EQ(rows[1].strComments, _T("second"));
        EXPECT_EQ(listed,
                  (std::vector<CString>{_T("BadMass"), _T("Big"), _T("Empty"), _T("Garbage"), _T("Mixed"),
                                        _T("Solids")}));
        // The same dialog's imports of the other files: each refused whole, with its reason.
        struct Refusal {
            LPCTSTR name;
            CString reason;
        };
        const Refusal refusals[] = {
            {_T("BadMass"), _T("BadMass.imp, line 1: the sample mass must be a number of milligrams")},
            {_T("Big"), _T("Big.imp is larger than 1 MiB")},
            {_T("Empty"), _T("[E.02.0063] The data file does not contain any information.")},
            {_T("Garbage"), _T("Garbage.imp, line 1: a quote is not closed")},
            {_T("Mixed"),
             _T("[N.03.0469] Solids samples cannot be mixed with other sample types in a sequence")},
            {_T("Gone"), _T("[E.02.0062] The data file could not be found.")},
        };
        for (const Refusal& refusal : refusals) {
            int result = 0;
            // The closed dialog can import any name passed to it, without a new choice in the
            // list. "Gone" is not on the share at all.
            panel.OnGui([&] { result = dialog.ImportSamples(refusal.name, rows, error); });
            EXPECT_LT(result, 0) << CString(refusal.name).ToUtf8();
            // The reason is searched for within the text, so wording around it does not matter.
            // The rows still hold the three solids samples before the first refusal, which must
            // empty them.
            EXPECT_NE(error.Find(refusal.reason), -1) << error.ToUtf8();
            EXPECT_TRUE(rows.empty());
        }
    });
}

} // namespace
