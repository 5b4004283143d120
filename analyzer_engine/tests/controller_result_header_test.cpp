// A new run's result header goes to the RSX PC's queue with the settings
// that explain its results; a header that cannot be queued stops the run
// start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "controller_test_support.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/sample_intro_settings.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

namespace engine_test {
namespace {

// Runs InitializeRunData with a real queue folder on the host's disk and loads the stored packet
// back to see what it carries. The header's values come from the active configuration, the unnamed
// configuration pages and the ini settings, so a test fills these in before the call. The fixture
// first creates the folder, points the transfer configuration at it, switches transfer on and
// supplies an active sequence. The closing test needs no queue and asks CCoreInterface for the
// linearization values directly.
const CString kDatabase = _T("\\NAND_FLASH\\qxctoc\\Database\\W");
// Built from kDatabase, which must stay defined above it, since objects in one file are
// constructed in order. The trailing backslash lets a file name be appended as it is.
const CString kQueue = kDatabase + _T("\\DTSBuffer\\");

class ControllerResultHeaderTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Creates the queue folder and its parents along the way. Host gives the place on the
        // host's disk for the folder that kDatabase names by its device path.
        std::filesystem::create_directories(Host("NAND_FLASH/qxctoc/Database/W/DTSBuffer/BadFiles"));
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        *transfer = CTOCDTSConfiguration();
        transfer->SetDBPath(kDatabase);
        transfer->SetInstrumentID(_T("QX-0001"));
        transfer->SetDTSEnabled(1);
        // A switch apart from SetDTSEnabled above; clearing this one alone is enough to keep a
        // header from being queued.
        CCoreInterface::m_bIsDTSEnabled.store(true);
        CActiveSeqHandler::GetInstance()->SetActiveSequence(&m_sequence);
    }

    void TearDown() override {
        // The handler was given the address of a fixture member, so it is detached before the
        // fixture is destroyed; otherwise the pointer would dangle.
        CActiveSeqHandler::GetInstance()->SetActiveSequence(nullptr);
        CActiveSeqHandler::Release();
        CCoreInterface::m_bIsDTSEnabled.store(false);
        CTOCDTSWriteBuffer::Release();
        *CTOCDTSConfiguration::GetInstance() = CTOCDTSConfiguration();
        ControllerTest::TearDown();
    }

    // The one queued result-header packet, loaded back.
    std::unique_ptr<CTOCRSXRequestPacket> QueuedHeader() {
        // Returns null after recording a failure unless exactly one .rdh file is found, so callers
        // check the pointer first. ADD_FAILURE is used because the ASSERT macros work only in
        // functions that return void.
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(Host("NAND_FLASH/qxctoc/Database/W/DTSBuffer"))) {
            if (entry.path().extension() == ".rdh") {
                found.push_back(entry.path());
            }
        }
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " result-header packets queued";
            return nullptr;
        }
        CFile file(kQueue + CString(found[0].filename().string().c_str()), CFile::modeRead);
        // Declared after the file so that it is destroyed before it: the archive still refers to
        // the file when it closes.
        CArchive ar(&file, CArchive::load);
        auto packet = std::make_unique<CTOCRSXRequestPacket>();
        packet->Serialize(ar);
        return packet;
    }

    CTOCActiveSequence m_sequence;
};

TEST_F(ControllerResultHeaderTest, QueuedWithTheSettingsOfTheRun) {
    TOCConfigStruct config;
    config.m_bEnableChamber1 = TRUE;
    config.siActvIntroDevice = SI_ROTARY_AS;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    CString error;
    CTOCCnfgRotaryAS rotary;
    rotary.sttrTrayType = static_cast<SmplTrayTypeRotaryAS>(1);
    rotary.SampleStirringInAS = TRUE;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&rotary, UCT_CnfgRotaryAS,
                                                                                        error));
    CTOCCnfgCO2Detector detector;
    // Coefficients are split into mantissa and power of ten. Coefficient 0 is 1.5 x 10^4 = 15000,
    // expected as the header's first linearization value; coefficient 2 is 2.5 x 10^-3, expected
    // as the breakpoint.
    detector.m_dMantissaCoeff0 = 1.5;
    detector.m_nExponentCoeff0 = 4;
    detector.m_dMantissaCoeff2 = 2.5;
    detector.m_nExponentCoeff2 = -3;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&detector,
                                                                                        UCT_CnfgCO2Detector, error));
    // Mode 1 makes the detector page's coefficients count. Modes 0 and 2 in the last test give
    // 50000 as the first value instead.
    Settings().LinearizationModeSelected = 1;
    Settings().TNbGraphicalScalingFactor = 7;

    ASSERT_EQ(0, Controller().InitializeRunData(error, false)) << error.ToUtf8();
    const auto packet = QueuedHeader();
    ASSERT_NE(nullptr, packet);
    // The packet hands out its content as a general object; the cast yields null if another kind
    // of packet was queued.
    const auto* group = dynamic_cast<const CTOCRSXResultConfigSeqPacket*>(packet->GetObjectW());
    ASSERT_NE(nullptr, group);
    ASSERT_NE(nullptr, group->GetResultHeaderObject());
    ASSERT_NE(nullptr, group->GetActiveSeqObject());
    ASSERT_NE(nullptr, group->GetResultOtherDetails());
    EXPECT_EQ(1, group->GetResultOtherDetails()->rotaryTrayType);
    EXPECT_EQ(TRUE, group->GetResultOtherDetails()->bRotarySampleStirring);
    ASSERT_NE(nullptr, group->GetTOCLinearizationInfo());
    EXPECT_EQ(1, group->GetTOCLinearizationInfo()->nLinearizationKind);
    EXPECT_FLOAT_EQ(15000.0f, group->GetTOCLinearizationInfo()->fLinearizationValue0);
    EXPECT_EQ(7u, group->GetTNbGraphicalScalingFactor());
    EXPECT_EQ(0, group->GetTypeOfNDIR()) << "no solid-state detector answers";

    // The breakpoint the mode derives is what later readers of the detector
    // page see.
    const auto* page = dynamic_cast<const CTOCCnfgCO2Detector*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgCO2Detector, error));
    // InitializeRunData also writes to the stored page: the breakpoint was never assigned above,
    // yet it now holds coefficient 2. The page is therefore fetched from the handler again instead
    // of looking at the local detector.
    ASSERT_NE(nullptr, page);
    EXPECT_DOUBLE_EQ(2.5e-3, page->m_dLinearBreakpoint);
}

TEST_F(ControllerResultHeaderTest, NothingQueuedForAWakeUpRunOrWithTransferOff) {
    CString error;
    WakeUpRun::bWakeUpRunActive.store(1);
    // Having nothing to queue counts as success, unlike a header that fails to be stored.
    EXPECT_EQ(0, Controller().InitializeRunData(error, false));
    // Cleared before the second case, so that only the transfer switch can keep the header back
    // there.
    WakeUpRun::bWakeUpRunActive.store(0);
    CCoreInterface::m_bIsDTSEnabled.store(false);
    EXPECT_EQ(0, Controller().InitializeRunData(error, false));
    EXPECT_TRUE(std::filesystem::is_empty(Host("NAND_FLASH/qxctoc/Database/W/DTSBuffer/BadFiles")));
    // The queue folder contains BadFiles itself and so is never empty; the check looks for the
    // extension instead.
    for (const auto& entry : std::filesystem::directory_iterator(Host("NAND_FLASH/qxctoc/Database/W/DTSBuffer"))) {
        EXPECT_NE(".rdh", entry.path().extension()) << entry.path();
    }
}

TEST_F(ControllerResultHeaderTest, AHeaderThatCannotBeQueuedStopsTheRunData) {
    // A file where the queue folder should be: no packet can be stored.
    const std::filesystem::path queue = Host("NAND_FLASH/qxctoc/Database/W/DTSBuffer");
    // The folder has to go first, since a file cannot be created under the name of an existing
    // directory. The temporary stream below closes at the end of its statement, so the file is in
    // place before the run data are prepared.
    std::filesystem::remove_all(queue);
    std::ofstream(queue) << "in the way";
    // Serves as a marker: still set afterwards, it shows that the failed call returned without
    // resetting the run's flags.
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(-2, Controller().InitializeRunData(error, false));
    EXPECT_EQ(TOCGenUtil::LoadStringW(2136), error);
    EXPECT_TRUE(RunFlags::systemAbort.load()) << "the run-wide data stay as they were";
}

using CoreLinearizationInfoTest = EngineTest;

TEST_F(CoreLinearizationInfoTest, ModesOfTheIniSetting) {
    // One row per mode: the return code, then the kind and first value expected in info. A row
    // with -7 expects the preset to survive, as for mode 3, which is refused with -2.
    struct Case {
        int mode;
        int result;
        int kind;
        float first;
    };
    const Case cases[] = {{0, 0, 0, 50000.0f}, {2, 0, 2, 50000.0f}, {3, -2, -7, -7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CTOCQ750IniConfig::GetInstance()->LinearizationModeSelected = c.mode;
        // Coefficient C is 3.0 x 10^2 = 300. Only mode 2 puts it into value 5; for modes 0 and 3
        // the preset -7 stays.
        CTOCQ750IniConfig::GetInstance()->NewLinearizationCoefMantissa_C = 3.0;
        CTOCQ750IniConfig::GetInstance()->NewLinearizationCoefExponent_C = 2;
        CTOCQ750IniConfig::GetInstance()->BreakPointOptionSelected = 0;
        CTOCLinearizationInfo info;
        // Presets that no mode produces here, so a field left alone can be told from one that was
        // written.
        info.nLinearizationKind = -7;
        info.fLinearizationValue0 = -7.0f;
        info.fLinearizationValue5 = -7.0f;
        info.nLinearizationOption = 5;
        CString error;
        EXPECT_EQ(c.result, CCoreInterface::GetLinearizationInfo(info, error));
        EXPECT_EQ(c.kind, info.nLinearizationKind);
        EXPECT_FLOAT_EQ(c.first, info.fLinearizationValue0);
        EXPECT_FLOAT_EQ(c.mode == 2 ? 300.0f : -7.0f, info.fLinearizationValue5) << "coefficient C";
        // The option goes from the preset 5 to 0 in every row, so it is written even when the mode
        // is refused.
        EXPECT_EQ(0, info.nLinearizationOption);
    }
}

} // namespace
} // namespace engine_test
