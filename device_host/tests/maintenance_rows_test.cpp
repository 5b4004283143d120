// The at-line valve exchange when the external I/O module cannot be reached
// (no bus in process): its result codes tell which of the setting and the
// reading failed, with their texts joined, and its activity never stays.
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "shared_types/status/activity_controller.h"

namespace {

using device_host_test::DeviceHostTest;

constexpr int kAtLineActivity = 34;
constexpr UINT kAtLineSetFailed = 2131;
constexpr UINT kAtLineReadFailed = 2140;

std::string Text(UINT id) {
    return TOCGenUtil::LoadStringW(id).ToUtf8();
}

bool Held(int activity) {
    return CActivityController::GetInstance()->IsExecutingActivity(
               static_cast<CActivityController::ACTIVITY_MASK>(activity)) != 0;
}

class AtLineExchangeTest : public DeviceHostTest {
protected:
    void TearDown() override {
        CString ignored;
        CActivityController::GetInstance()->ResetActivity(CActivityController::RUNNING_SEQUENCE, ignored);
        CAtLineValveHandler::Release();
        CExtIOModule::Release();
        DeviceHostTest::TearDown();
    }

    static CTOCResponsePacket Exchange(LPCTSTR mask) {
        CTOCRequestPacket request;
        request.m_strUserID = _T("admin");
        request.m_strService = _T("CORE");
        request.m_strCommand = _T("ExchangeAtLineValveMask");
        request.m_strArg1 = mask;
        CTOCResponsePacket response;
        const SessionView session{_T("admin"), device_host_test::kAllRights, true};
        EXPECT_EQ(0,
                  CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session));
        return response;
    }
};

TEST_F(AtLineExchangeTest, ResultCodesTellWhatFailed) {
    struct Case {
        LPCTSTR mask;
        int result;
        std::string error;
    };
    const Case cases[] = {
        // Only a reading, and it failed.
        {_T(""), 2, Text(kAtLineReadFailed)},
        {_T("  "), 2, Text(kAtLineReadFailed)},
        // Setting and reading failed: the reading's result, both texts.
        {_T(" 5 "), -1, Text(kAtLineSetFailed) + "\n\r" + Text(kAtLineReadFailed)},
        // Not a 16-bit mask: nothing is tried.
        {_T("65536"), -1, Text(device_text::kBadData)},
        {_T("-1"), -1, Text(device_text::kBadData)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.mask).ToUtf8());
        const CTOCResponsePacket response = Exchange(c.mask);
        EXPECT_EQ(c.result, response.m_nResultCode);
        EXPECT_EQ(c.error, response.m_strErrorText.ToUtf8());
        EXPECT_TRUE(response.m_strResult1.IsEmpty());
        EXPECT_FALSE(Held(kAtLineActivity));
    }
}

// A run refuses the at-line valves to the maintenance screen.
TEST_F(AtLineExchangeTest, ARefusedActivityIsASettingThatFailed) {
    CString refusal;
    ASSERT_EQ(
        0, CActivityController::GetInstance()->SetActivity(CActivityController::RUNNING_SEQUENCE, refusal));
    ASSERT_NE(0, CActivityController::GetInstance()->CanPerformOperation(
                     static_cast<CActivityController::ACTIVITY_MASK>(kAtLineActivity), refusal));
    const CTOCResponsePacket response = Exchange(_T("5"));
    EXPECT_EQ(-1, response.m_nResultCode);
    EXPECT_EQ(refusal.ToUtf8() + "\n\r" + Text(kAtLineReadFailed), response.m_strErrorText.ToUtf8());
    EXPECT_FALSE(Held(kAtLineActivity));
    EXPECT_TRUE(Held(CActivityController::RUNNING_SEQUENCE));
}

} // namespace
