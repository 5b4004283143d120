/*
 * Gives the active sequence tests a fixture, builders for rows and calibrations, and static calls
 * into single checks. A test calls Start first, which makes the record folders, sets the oxidation
 * mode and hands over m_config; AddMethod then stores methods and returns the names that rows must
 * use. StoreSequence followed by Build takes a stored sequence through the handler, while LoadHeld
 * stores a running one and has the handler read it back. The handler, services and hardware mode
 * outlive a single test, so TearDown releases or resets them.
 */
#pragma once

// The active sequence against a flash store in one oxidation mode: methods
// and sequences stored through their services, the active configuration and
// the unnamed blocks installed in the run context, the run log collected, and
// a way into the handler's private checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "local_records/records/method_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"

// Reaches the handler's private steps.
class ActiveSeqTestAccess {
public:
    using Keys = CActiveSeqHandler::MethodKeyInfoList;
    // Asks for the instance on each call and keeps no reference, because TearDown releases the
    // handler between tests.
    static CActiveSeqHandler& H() { return *CActiveSeqHandler::GetInstance(); }

    static int RBVolume(const TOCMethodStruct& method, CString& error) {
        return H().CheckRBVolumesVsSyringeSize(method, error);
    }
    static int SyringeVolume(const TOCConfigStruct& config, Keys& keys, const CString& name, SmplType type,
                             CString& error) {
        return H().CheckForAllVolumeInMethodVsConfigSyringeVolume(config, keys, name, type, error);
    }
    // Each call starts with an empty method cache, so methods looked up for one case are not
    // reused in the next.
    static int VialVolume(const TOCConfigStruct& config, Keys& keys, int reps, const CString& name,
                          SmplType type, CString& error) {
        active_seq::MethodCache methods;
        return H().CheckForTotalVolumeVsSampleIntroVialSize(config, keys, reps, name, type, methods, error);
    }
    static int AdditionalDilution(const CTOCSequenceRow& row, const CTOCMethodKeyInfo* key, CString& error) {
        return H().CheckForAdditionalSampleDilutionFactor(row, key, error);
    }
    // Conversion and expansion without the checks that precede them.
    static int Expand(const CTOCSequence& stored, const TOCConfigStruct& config, CTOCActiveSequence& active,
                      CString& error) {
        // One cache serves both steps, so the expansion can use the methods that the conversion
        // has already looked up.
        active_seq::MethodCache methods;
        const int converted = H().ConvertToActiveSequence(stored, active, methods, error);
        // A failed conversion is returned as it is and the expansion is not run, so the caller
        // sees the result and error text of the first step that failed.
        return converted != 0 ? converted : H().OrganizeActiveSeq(active, config, methods, error);
    }
    static int EFCRule(const TOCConfigStruct& config, Keys& keys, const CString& name, CString& error) {
        return H().CheckMethodForEFCModuleDependencies(config, keys, name, error);
    }
    static int AtLineCurves(const TOCMethodStruct& method, CString& error) {
        return H().CheckForAtLineSampleIntro(method, error);
    }
};

namespace active_seq_test {

// One calibration standard: number, concentration (ppb), replicates.
struct Standard {
    // Number 0 stands for RW, as in Curve, and the calibration standards proper start at 1.
    int number;
    double conc;
    int replicates;
};

// Returns a heap object that the caller must put into a method's lstCalibAna. The standards keep
// the order given, and an empty list gives an analysis without any.
inline TOCMthCalibAnaStruct* Analysis(PrimaryAnalysisMode primary, std::vector<Standard> standards,
                                      short blanks = 0) {
    auto* analysis = new TOCMthCalibAnaStruct;
    analysis->amaMode = primary;
    analysis->sNoOfRgntBlank = blanks;
    for (const Standard& s : standards) {
        auto* standard = new TOCMthCalibAnaStd;
        standard->nStdNo = s.number;
        standard->dConc = s.conc;
        standard->nNoOfRepls = s.replicates;
        analysis->lstStandards.AddTail(standard);
    }
    return analysis;
}

// RW with two replicates and standards 1 and 2 at 1000 and 2000 ppb.
inline TOCMthCalibAnaStruct* Curve(PrimaryAnalysisMode primary, short blanks = 0) {
    // Gives 2 + 3 + 3 = 8 replicates over three entries, with any reagent blanks coming on top.
    return Analysis(primary, {{0, 0.0, 2}, {1, 1000.0, 3}, {2, 2000.0, 3}}, blanks);
}

inline CTOCSequenceRow Row(SmplType type, const CString& method, int reps = 1, LPCTSTR comments = _T("")) {
    CTOCSequenceRow row;
    row.smplType = type;
    row.strPrimaryMthNm = method;
    // Replicates are stored as an unsigned short, so a negative count would wrap, for example -1
    // to 65535.
    row.usReps = static_cast<unsigned short>(reps);
    // Every row gets the same sample ID, so tests tell rows apart by type, method or position in
    // the list.
    row.strSmplID = _T("S");
    row.strComments = comments;
    return row;
}

// Returns copies, so the rows stay usable after the sequence that owned them is gone.
inline std::vector<CTOCActiveSequenceRow> Rows(const CTOCActiveSequence& sequence) {
    std::vector<CTOCActiveSequenceRow> rows;
    // The loop header has no step because GetNext returns the current row and moves the position
    // on. The position becomes null after the last row, and an empty list never enters the loop.
    for (POSITION position = sequence.lstRows.GetHeadPosition(); position != nullptr;) {
        rows.push_back(*sequence.lstRows.GetNext(position));
    }
    return rows;
}

class ActiveSeqTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The callback captures this fixture, so TearDown must remove it before the object goes
        // away.
        CCoreInterface::SetRunLogService(
            [this](const CString& text, RunLogType) { m_runLog.push_back(text.ToUtf8()); });
    }

    // The singletons are released before the base class ends its own environment. The oxidation
    // mode is static and would otherwise carry over into the next test.
    void TearDown() override {
        CActiveSeqHandler::Release();
        CActiveConfigHandler::Release();
        CMethodService::Release();
        CSequenceService::Release();
        CActiveService::Release();
        CCoreInterface::SetRunLogService(nullptr);
        CTOCHardwareResource::SetOxidationMode(0);
        EngineTest::TearDown();
    }

    // Combustion maps to folder C and any other mode to W.
    static std::string ModeFolder(TOCOxidationMode mode) {
        return std::string(engine_test::kApplicationFolder) +
               (mode == OXIDATION_MODE_COMBUSTION ? "/Database/C" : "/Database/W");
    }

    // The services in the mode, over empty record folders, and a rotary
    // configuration with a 25 mL syringe.
    void Start(TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY) {
        // Remembered because AddMethod initialises methods for this mode and ActiveFile builds its
        // path from it.
        m_mode = mode;
        for (const char* folder : {"Methods", "Sequences", "Active", "Configs", "UnNamedConfig"}) {
            // Creates missing parent folders as well and accepts folders that already exist.
            std::filesystem::create_directories(Host(ModeFolder(mode) + "/" + folder));
        }
        // The mode is set separately in five places. They must all agree with the folders made
        // above, or records would be written and looked up under different modes.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
        CMethodService::SetOxidationMode(mode);
        CSequenceService::SetOxidationMode(mode);
        CActiveService::SetOxidationMode(mode);
        CTOCHardwareResource::SetOxidationMode(mode);
        m_config.strName = _T("Bench");
        m_config.siActvIntroDevice = SI_ROTARY_AS;
        m_config.syringeSizeActive = SYRINGE_25ML;
        m_config.bUseTNbModule = TRUE;
        m_config.bUsePOCModule = TRUE;
        Configure();
    }

    // Call this after every change to m_config, as the tests do, so that the new values are handed
    // over.
    void Configure() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    // A failed assertion only leaves this helper. The test goes on, with the failure recorded.
    static void Install(const CObject& block, UnnamedConfigType type) {
        CString error;
        ASSERT_EQ(0,
                  CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&block, type, error))
            << error.ToUtf8();
    }

    // Stores the method; its stored name (with its creation stamp) is returned.
    CString AddMethod(LPCTSTR stem, AnalysisMode mode, std::vector<TOCMthCalibAnaStruct*> analyses = {},
                      void (*adjust)(TOCMethodStruct&) = nullptr) {
        TOCMethodStruct method;
        // Must come before the settings below, so that the defaults for the mode do not overwrite
        // them.
        method.Initialize(m_mode);
        method.strName = stem;
        method.amActive = mode;
        for (TOCMthCalibAnaStruct* analysis : analyses) {
            // The method's list takes over the pointers, so callers do not free the analyses they
            // pass in.
            method.lstCalibAna.AddTail(analysis);
        }
        if (adjust != nullptr) {
            // Runs last before storing, so it can override the defaults as well as the name, mode
            // and calibrations.
            adjust(method);
        }
        CString error;
        // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value.
        // The method is passed by address, and its name is read only afterwards, when the stamp
        // has been added.
        EXPECT_EQ(0, CMethodService::GetInstance()->CreateMethod(_T("tester"), &method, error))
            << error.ToUtf8();
        return method.strName;
    }

    static void StoreSequence(LPCTSTR name, const std::vector<CTOCSequenceRow>& rows) {
        CTOCSequence sequence;
        sequence.strSeqNm = name;
        for (const CTOCSequenceRow& row : rows) {
            sequence.lstRows.AddTail(new CTOCSequenceRow(row));
        }
        CString error;
        ASSERT_EQ(
            0, CSequenceService::GetInstance()->CreateSequence(_T("tester"), &sequence, 0, CString(), error))
            << error.ToUtf8();
    }

    // Builds the stored sequence; the result and the rows built.
    int Build(LPCTSTR name, std::vector<CTOCActiveSequenceRow>& rows, CString& error) {
        CTOCActiveSequence built;
        const int result = Handler().CreateActiveSeq(name, &built, error);
        // Copied even when the build fails, so a test can look at whatever rows were made. The
        // copy must be taken before the local sequence goes out of scope.
        rows = Rows(built);
        return result;
    }

    // Stores a running sequence as "ActiveSeq.seq" and loads it into the handler.
    static void LoadHeld(CTOCActiveSequence& sequence) {
        CString error;
        ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveSequence(_T("tester"), &sequence, error))
            << error.ToUtf8();
        // Loading takes no sequence as an argument and depends on the one stored just above, so a
        // failed store stops here before anything older could be loaded.
        ASSERT_EQ(0, Handler().LoadActiveSeq());
    }

    // Depends on m_mode, so it points to the right folder only after Start has been called with
    // the mode under test.
    std::filesystem::path ActiveFile() const { return Host(ModeFolder(m_mode) + "/Active/ActiveSeq.seq"); }

    static CActiveSeqHandler& Handler() { return *CActiveSeqHandler::GetInstance(); }

    TOCOxidationMode m_mode = OXIDATION_MODE_WET_CHEMISTRY;
    TOCConfigStruct m_config;
    // Run log lines as UTF-8 in the order they arrived. Their type is dropped.
    std::vector<std::string> m_runLog;
};

} // namespace active_seq_test
