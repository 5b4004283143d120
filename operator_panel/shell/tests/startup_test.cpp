// The panel's start-up as the program runs it, against the fake device: the
// command line and ports, each way the start-up fails, the login, the
// registration and the headers of every request.
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/gui_program.h"

#include <gmock/gmock.h>

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;
using testing::ElementsAre;

class StartupTest : public panel_testing::PanelFixture {
protected:
    std::vector<CString> BoxTexts() const {
        std::vector<CString> texts;
        for (const auto& box : platform::ui::MessageBoxLog()) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

TEST_F(StartupTest, LogsInRegistersAndRunsTheMainWindowWithEveryRequestInTheSessionsHeaders) {
    Device().SetInstrumentId(_T("QXC-4711"));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CString caption;
        panel.OnGui([&] { main.GetWindowText(caption); });
        EXPECT_EQ(caption, CString(_T("QXCTOC [QXC-4711]")));
    });
    EXPECT_TRUE(RanMainWindow());
    EXPECT_THAT(Device().Commands(),
                ElementsAre(CString(_T("AuthenticateDevice")), CString(_T("ValidateLocalUser")),
                            CString(_T("RegisterUser")), CString(_T("GetReplNumberForCRDS")),
                            CString(_T("GetPreferencesCnfg")), CString(_T("CheckForCalibReminders")),
                            CString(_T("CheckForRgntReminders"))));
    const auto requests = Device().Requests();
    const CTOCRequestPacket& authenticate = requests[0];
    EXPECT_EQ(authenticate.m_strService, CString(_T("CORE")));
    EXPECT_EQ(authenticate.m_strArg1, CString());
    EXPECT_EQ(authenticate.m_strArg2, CString(_T("0")));
    EXPECT_EQ(authenticate.m_strArg3, CString(_T("84")));
    EXPECT_EQ(authenticate.m_strRegistrationToken, CString());
    const CTOCRequestPacket& validate = requests[1];
    EXPECT_EQ(validate.m_strArg1, CString(kUser));
    EXPECT_EQ(validate.m_strArg2, CString(kPassword));
    EXPECT_EQ(validate.m_strInstrumentID, CString(_T("QXC-4711")));
    const CTOCRequestPacket& registration = requests[2];
    EXPECT_EQ(registration.m_strArg1, CString(kUser));
    EXPECT_EQ(registration.m_strArg2, CString(_T("1")));
    EXPECT_EQ(registration.m_strUserID, CString(kUser));
    for (std::size_t i = 3; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].m_strCommand.ToUtf8());
        EXPECT_EQ(requests[i].m_strUserID, CString(kUser));
        EXPECT_EQ(requests[i].m_strInstrumentID, CString(_T("QXC-4711")));
        EXPECT_EQ(requests[i].m_strRegistrationToken, CString(_T("SID-1")));
        EXPECT_EQ(requests[i].m_nOxidationMode, OXIDATION_MODE_WET_CHEMISTRY);
    }
}

} // namespace
