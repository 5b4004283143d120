// The five-cycle block of the status poll against the simulated Solids-EFC
// module and CRDS analyser: each device that stops answering raises its own
// extended bit once, with the warning on the status screen, and clears it
// (and the warning) when it answers again; an error pending on the analyser
// is asked for and named by the readiness check.
#include <gtest/gtest.h>

#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "sim/instrument/devices/crds_analyser.h"
#include "sim/instrument/lines/secondary_line.h"

namespace engine_test {
namespace {

constexpr DWORD kSolidsEFCBit = 0x10000;
constexpr DWORD kCRDSBit = 0x20000;
constexpr DWORD kCRDSNotStableBit = 0x40000;
constexpr int kFiveCycles = 5;
const std::string kEFCSilent = "Unable to communicate with Solids EFC Module.";
const std::string kCRDSSilent = "Unable to communicate with Solids CRDS Module.";

class PollModulesTest : public RunInstrumentTest {
protected:
    void SetUp() override {
        RunInstrumentTest::SetUp();
        m_sim->SetCom2Peer("crds");
        TOCConfigStruct config;
        config.strName = _T("Polled");
        config.siActvIntroDevice = SI_MANUAL_SYRINGE;
        config.bWithSolidsCRDS = TRUE;
        ASSERT_EQ(0, StoreConfig(config));
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        RingdownConnectionSettings settings;
        settings.dwPortNumber = 2;
        settings.dwBaudRate = 38400;
        settings.byDataBits = 8;
        settings.dwInputBufferSize = 2048;
        settings.lReadTimeout = 1000;
        settings.dwReceiveTimeout = 3000;
        ASSERT_EQ(0, CRingdownCRD::GetInstance()->Connect(settings));
    }

    static CLifeLineDataHandler& LifeLine() { return *CLifeLineDataHandler::GetInstance(); }

    // One turn of the five-cycle block.
    static void FiveCycles() {
        for (int i = 0; i < kFiveCycles; ++i) {
            LifeLine().UpdateStatusStruct();
        }
    }

    static void ExpectWarning(const std::string& detail) {
        EXPECT_EQ("Warning...", Status().GetStatusMsg().ToUtf8());
        EXPECT_EQ(detail, Status().GetDtldStatusMsg().ToUtf8());
        EXPECT_EQ(1, Status().GetFlashWarning());
    }

    static void ExpectNoWarning() {
        EXPECT_EQ("", Status().GetStatusMsg().ToUtf8());
        EXPECT_EQ(0, Status().GetFlashWarning());
    }
};

TEST_F(PollModulesTest, EachSilentDeviceRaisesItsOwnBitOnceAndClearsItWhenItAnswers) {
    // Until the analyser first reports a stable pressure it is polled
    // without a request; afterwards only for a run or a maintenance screen.
    FiveCycles();
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(kSolidsEFCBit | kCRDSBit | kCRDSNotStableBit));
    ExpectNoWarning();
    CString error;
    ASSERT_EQ(0, LifeLine().StartStopMaintDataPolling(1, error)) << error.ToUtf8();

    struct Case {
        const char* what;
        std::function<void(bool)> silence;
        DWORD raised;
        DWORD quiet; // the other device's bit, which stays clear
        const std::string& message;
    };
    const std::vector<Case> cases = {
        {"Solids-EFC module",
         [this](bool silent) {
             ShortenReplyWait();
             m_sim->Silence(kSolidsEFC, silent);
         },
         kSolidsEFCBit, kCRDSBit, kEFCSilent},
        {"CRDS analyser",
         [this](bool silent) {
             sim::CrdsFaults faults;
             faults.silent = silent;
             m_sim->Com2Line().SetCrdsFaults(faults);
         },
         kCRDSBit, kSolidsEFCBit, kCRDSSilent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.silence(true);
        FiveCycles();
        FiveCycles();
        EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(c.raised));
        EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(c.quiet));
        EXPECT_EQ(1u, RunLogCount(c.message)) << "a failure that persists is logged once";
        ExpectWarning("[System Error] " + c.message + "\n");

        c.silence(false);
        FiveCycles();
        EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(c.raised));
        ExpectNoWarning();
    }
}

TEST_F(PollModulesTest, AnErrorPendingOnTheAnalyserIsAskedForAndFailsTheReadinessCheck) {
    constexpr int kThermalNotLocked = 2001;
    m_sim->Com2Line().Crds().RaiseError(kThermalNotLocked);
    RingdownCRDSStatusStruct status;
    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    ASSERT_EQ(0, CRingdownCRD::GetInstance()->Command_Instr_GetStatus(status, error, code)) << error.ToUtf8();
    ASSERT_NE(0, status.nCRDSStatus & 0x4000) << "the error is pending";

    error.Empty();
    EXPECT_EQ(-1, CCoreUtil::CheckCRDSCommunicationStatus(status, error));
    EXPECT_EQ("Thermal systems not locked\n", error.ToUtf8());
}

} // namespace
} // namespace engine_test
