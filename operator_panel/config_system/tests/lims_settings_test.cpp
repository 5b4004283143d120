// The LIMS settings on the fake device: what is fetched and sent, the
// write-only share password, the notices, the import folder's form, the
// activity guard, and the share check against a private SMB share (a good
// logon, a bad password, a wrong share, a missing folder, no session left
// behind, no check while nothing of the logon was typed).
#include "local_records/share/smb_share.h"
#include "local_records/testing/smb_server.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/tests/settings_dialog_fixture.h"
#include "operator_panel/config_system/tests/system_settings_records.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using config_testing::Checked;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Selected;
using config_testing::Tap;
using config_testing::TextOf;
using Dialog = CCnfgSysLIMSSettingsDlg;

// The common start of the boxes for a refused OK. The tests append the reasons to it and compare
// the whole text.
constexpr const TCHAR* kSaveFailed =
    _T("[E.02.0019] Unable to save LIMS Settings Configurations.\r\nReason(s):");

// The base is given the dialog and its record type; m_record, Open and Run used below come with
// it.
class LimsSettingsTest : public config_testing::SettingsDialogTest<Dialog, CTOCCnfgLIMSSettings> {
protected:
    // Names the fetch and store requests and the payload type 48, which the first test finds again
    // in the sent request. The second argument is the record the device holds at the start.
    LimsSettingsTest()
        : SettingsDialogTest({_T("GetLIMSSettingsCnfg"), _T("SetLIMSSettingsCnfg"), 48},
                             system_records::Lims()) {}
    // One OK with the import folder, user and password typed; the boxes.
    // OK with the import's logon typed; a refused OK leaves the dialog to Cancel.
    // (A dialog that OK ended may still exist for a moment, so whether it
    // stayed is not asked.)
    void OkWithImport(const CString& folder, const CString& user, const CString& password, bool refused) {
        // The password is typed even when it is an empty text, so a caller can pass CString() for
        // a logon whose password was left alone.
        Open([&](PanelDriver& panel, Dialog& dialog) {
            panel.Type(&dialog, Dialog::kImportFolderId, folder);
            panel.Type(&dialog, Dialog::kUserNameId, user);
            panel.Type(&dialog, Dialog::kPasswordId, password);
            Press(panel, dialog, IDOK);
            if (refused)
                Press(panel, dialog, IDCANCEL);
        });
    }
};

TEST_F(LimsSettingsTest, TheSharePasswordIsNeverShownAndLeftEmptyGoesBackEmpty) {
    // Whatever an answer carries, the edit starts empty.
    CTOCCnfgLIMSSettings stored = system_records::Lims();
    // A password in the fetched record gives the dialog something to show by mistake; with an
    // empty one the check of the edit would prove nothing.
    stored.strLIMSPassword = _T("leaked");
    m_record->SetStored(stored);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kPasswordId), CString());
            EXPECT_EQ(Selected(panel, dialog, Dialog::kFormatId), CString(_T("Space Delimited")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kFrequencyId), CString(_T("Once Per Sequence")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kImportFolderId), CString(_T("\\\\lims-host\\tables")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kUserNameId), CString(_T("operator")));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kEnableImportId));
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kEnableExportId));
            // The stored record has import on and export off, so the import's controls are enabled
            // and the export's are not.
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kPasswordId));
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kFileNameId));
            // Export on: its controls and "Append"; the file name then stored.
            Tap(panel, dialog, Dialog::kEnableExportId);
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kFileNameId));
            // Switching export on also leaves "Append" checked without a tap of its own, and
            // bAppend is 1 in the sent record.
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kAppendId));
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    });
    ASSERT_EQ(m_record->Sent().size(), 1u) << "no logon typed: stored without a share check";
    const CTOCCnfgLIMSSettings sent = m_record->Sent()[0];
    EXPECT_EQ(sent.strLIMSPassword, CString()) << "left empty: the device keeps its secret";
    EXPECT_EQ(sent.bEnableLIMSExport, 1);
    EXPECT_EQ(sent.bAppend, 1);
    // The directories and the format were not edited, so OK has to send them back with their
    // values and not blank.
    EXPECT_EQ(sent.strLIMSExportDir, CString(_T("\\Hard Disk\\LIMS")));
    EXPECT_EQ(sent.strLIMSImportDir, CString(_T("\\\\lims-host\\tables")));
    EXPECT_EQ(sent.nLIMSOutputFormat, DELIMITED_SPACE);
    const auto requests = Device().RequestsOf(_T("SetLIMSSettingsCnfg"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 48);
}

TEST_F(LimsSettingsTest, NoticesFollowTheBoxesWhenTheOperatorWantsThem) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        config_testing::DeviceState state;
        // The notices depend on this state of the device, so it is applied before the dialog
        // opens.
        state.notices = TRUE;
        config_testing::ApplyState(Device(), panel, state);
        Run(panel, [&](Dialog& dialog) {
            // Drops whatever was shown up to here, as the list below is compared whole.
            platform::ui::ClearMessageBoxLog();
            // Export starts off and import starts on. The four taps therefore mean export on,
            // export off, import off and import on, and only three of them bring a box.
            Tap(panel, dialog, Dialog::kEnableExportId);
            Tap(panel, dialog, Dialog::kEnableExportId);
            Tap(panel, dialog, Dialog::kEnableImportId); // off: no notice
            Tap(panel, dialog, Dialog::kEnableImportId);
            // The whole list is compared in order. The silent third tap shows as the missing box
            // between "Export has been Disabled" and "Import has been Enabled".
            EXPECT_EQ(
                BoxTexts(),
                (std::vector<CString>{
                    _T("[N.02.0296] LIMS Export has been Enabled.\n\rBe sure the LIMS program and PC are ")
                    _T("properly configured to receive data files."),
                    _T("[N.02.0297] LIMS Export has been Disabled.  No files will be exported."),
                    _T("[N.02.0298] LIMS Import has been Enabled.\n\rBe sure the LIMS program and PC are ")
                    _T("properly configured to share data files.")}));
            // Export ended off, so its controls have to be disabled again and not stay as the
            // first tap left them.
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kAppendId));
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(LimsSettingsTest, AnImportFolderOfTheWrongFormIsRefusedWithoutAConnection) {
    // Only the empty folder gets the "blank" reason. Each other row breaks the form
    // \\host\share\folder in one way: no leading backslashes, just one, a blank in front, no
    // share, a ".." part, an empty part in the middle, a backslash at the end, a line feed, a
    // forward slash.
    const struct {
        const TCHAR* folder;
        const TCHAR* reason;
    } cases[] = {
        {_T(""), _T("\n\r[E.02.0060] Import Directory should not be blank")},
        {_T("D\\tables"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\lims-host\\tables"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T(" \\\\lims-host\\tables"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host\\tables\\..\\etc"),
         _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host\\\\tables"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host\\tables\\"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host\\ta\nbles"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
        {_T("\\\\lims-host\\a/b"), _T("\n\r[E.02.0061] Import Directory should be network path only")},
    };
    // Nothing listens here: a connection attempt would say so instead.
    export_test::UseSharePort(1);
    for (const auto& c : cases) {
        // Names the folder in a failure message, as the cases share the same EXPECT line.
        SCOPED_TRACE(CString(c.folder).ToUtf8());
        // A user and a password are typed each time, so a share check would be due if the folder's
        // form were accepted.
        OkWithImport(c.folder, _T("operator"), _T("typed"), true);
        // Equality with a single box also rules out a second one from a connection attempt.
        EXPECT_EQ(BoxTexts(), std::vector<CString>{CString(kSaveFailed) + c.reason});
    }
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(LimsSettingsTest, AFileNameAndAFolderFailTogether) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // Export has to go on first: the file name's edit is disabled while it is off.
            Tap(panel, dialog, Dialog::kEnableExportId);
            panel.Type(&dialog, Dialog::kFileNameId, _T("x_CRDS"));
            panel.Type(&dialog, Dialog::kImportFolderId, _T(""));
            // The tap and the typing above may have raised boxes of their own; only those of OK
            // are to be compared.
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
            // One box carries both reasons, the file name's first. A check that stopped at the
            // first fault would make the operator press OK twice to learn of both.
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{CString(kSaveFailed) +
                                           _T("\n\rFile name must not end with \"_CRDS\".")
                                           _T("\n\r[E.02.0060] Import Directory should not be blank")});
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(LimsSettingsTest, TheLimsActivityRefusesTheStore) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            config_testing::DeviceState state;
            // Bit 21 of the activity mask, set only after the dialog has opened, so it is OK that
            // has to notice it.
            state.activities = 1ull << 21;
            config_testing::ApplyState(Device(), panel, state);
            // Import is stored as on, so this tap turns it off and the dialog differs from the
            // fetched record when OK is pressed.
            Tap(panel, dialog, Dialog::kEnableImportId);
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
            ASSERT_EQ(BoxTexts().size(), 1u);
            const CString refused(_T("[E.02.0013] Unable to update LIMS Settings ")
                                  _T("Configurations.\n\rReason(s):\n\r[E.02.0435]"));
            // The comparison ends after the code E.02.0435; the text that follows it is left open.
            EXPECT_EQ(BoxTexts()[0].Left(refused.GetLength()), refused);
            // A refused OK must not end the dialog, or the operator would lose the edits.
            EXPECT_TRUE(panel.Exists(&dialog));
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

// The share check against a private SMB server on loopback.
class LimsShareCheckTest : public LimsSettingsTest {
protected:
    // The server needs an installed smbd. Without one the test is skipped in SetUp, so its body
    // never runs. A server that is there but fails to start is a real failure, told with its
    // reason.
    void SetUp() override {
        LimsSettingsTest::SetUp();
        if (!export_test::SmbServer::Available())
            GTEST_SKIP() << "smbd is not installed";
        std::string reason;
        ASSERT_TRUE(m_server.Start(reason)) << reason;
        // Comes after Start, since the port is that of the running server. The share check then
        // goes to it and not to the usual SMB port.
        export_test::UseSharePort(m_server.Port());
    }
    static CString Folder(const char* below) {
        return CString(_T("\\\\127.0.0.1\\")) + CString(export_test::SmbServer::kShare) + CString(below);
    }
    // googletest builds the fixture anew for each test, so no test sees sessions left on another's
    // server.
    export_test::SmbServer m_server;
};

TEST_F(LimsShareCheckTest, AGoodLogonStoresAndEveryFailureIsTold) {
    const CString user(export_test::SmbServer::kUser);
    const CString password(export_test::SmbServer::kPassword);
    // The shared start for failures to log on or to reach the share. A missing folder has a text
    // of its own, as there the logon and the share are good.
    const CString unreachable = CString(kSaveFailed) + _T("\nUnable to authenticate shared folder.");
    // The first two cases are stored, one with a folder and one with the root of the share; the
    // other three are refused, each for a different cause.
    const struct {
        CString folder;
        CString password;
        CString box; // empty: stored
    } cases[] = {
        {Folder("\\in"), password, CString()},
        {Folder(""), password, CString()},
        {Folder("\\in"), _T("wrong"), unreachable + _T("Logon failure: unknown user name or bad password.")},
        {_T("\\\\127.0.0.1\\nosuchshare\\in"), password, unreachable + _T("Network Path is not correct.")},
        {Folder("\\missing"), password,
         CString(kSaveFailed) +
             _T("\n\r[E.02.0437] The 'LIMS Import' directory is either not a valid network ")
             _T("folder, or you are not logged on to the host machine where the folder exists.")},
    };
    // Counts the cases expected to be stored, so the final check follows the table; with the rows
    // above it ends at 2.
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.ToUtf8());
        // A case with a box text is a refused one, so the dialog stays open and the helper has to
        // cancel it.
        OkWithImport(c.folder, user, c.password, !c.box.IsEmpty());
        if (c.box.IsEmpty()) {
            EXPECT_EQ(BoxTexts(), std::vector<CString>{});
            ++stored;
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<CString>{c.box});
        }
        // Asked after each case, the refused ones included: the check has to end its session on
        // the failure paths too.
        EXPECT_TRUE(m_server.NoSessionLeft());
    }
    ASSERT_EQ(m_record->Sent().size(), stored);
    // The first stored record belongs to the first case, so the folder is \in and not the root of
    // the share.
    EXPECT_EQ(m_record->Sent()[0].strLIMSImportDir, Folder("\\in"));
    EXPECT_EQ(m_record->Sent()[0].strLIMSUserName, user);
    EXPECT_EQ(m_record->Sent()[0].strLIMSPassword, password) << "the typed password goes to the device";
}

TEST_F(LimsShareCheckTest, NothingIsCheckedWhileNoLogonWasTyped) {
    // The stored folder does not exist on the running server, so a share check would be refused.
    // That OK goes through shows that none was made.
    CTOCCnfgLIMSSettings stored = system_records::Lims();
    stored.strLIMSImportDir = Folder("\\missing");
    stored.strLIMSUserName = CString(export_test::SmbServer::kUser);
    m_record->SetStored(stored);
    // The folder and user as stored, the password left empty: no check.
    OkWithImport(stored.strLIMSImportDir, stored.strLIMSUserName, CString(), false);
    // A check would have brought the box about the 'LIMS Import' directory that the test above
    // expects for this same folder.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{});
    ASSERT_EQ(m_record->Sent().size(), 1u);
    // Another user with the password left empty is checked.
    OkWithImport(stored.strLIMSImportDir, _T("nobody"), CString(), true);
    // Only the user differs from the call before, which is enough to require the check. The number
    // of boxes is tested, not which failure it was.
    EXPECT_EQ(BoxTexts().size(), 1u);
    // Still the one record from the first OK: the refused one added nothing.
    EXPECT_EQ(m_record->Sent().size(), 1u);
}

} // namespace
