// The TOC of the difference modes, computed from TC and TIC for the
// replicate lines, the statistics pairs and the pass/fail verdicts; and the
// parts of the export that nothing in the system calls: the CRDS sequence
// information and the writer of a local export file.
#include "export_test_support.h"
#include "local_records/export/export_lines.h"
#include "local_records/records/method_service.h"
#include "platform/os/host_path.h"
#include "shared_types/records/method.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace export_test;

const std::string kDate = "\"Jan 05, 2024\",\"01:05:09 PM\"";

class ComputedTOCTest : public ExportTest {};

TEST_F(ComputedTOCTest, TheSingleTOCTakesTheTICReplicateAndThePairsKeepItsMode) {
    CTOCSmplReplDetails details;
    AddReplicate(details, PRIMARY_TC, 1, 900.0, 3.0, 10500.0);
    AddReplicate(details, PRIMARY_TC, 2, 910.0, 3.0, 10600.0);
    AddReplicate(details, PRIMARY_TIC, 1, 100.0, 0.5, 500.0);
    for (const ExportKind* kind : {&export_kind::kCSV, &export_kind::kLIMS}) {
        SCOPED_TRACE(CString(kind->name).ToUtf8());
        CTOCSmplReplResults toc;
        ASSERT_TRUE(export_lines::TCMinusTIC(*kind, details, toc));
        EXPECT_EQ(PRIMARY_TOC, toc.pamMode);
        EXPECT_EQ(10100.0, toc.dConc) << "the last TC less the last TIC";
        EXPECT_EQ(100.0, toc.dArea);
        const std::vector<CTOCSmplReplResults> pairs = export_lines::TCMinusTICPairs(*kind, details);
        ASSERT_EQ(1u, pairs.size()) << "as far as the shorter list reaches";
        EXPECT_EQ(PRIMARY_TIC, pairs[0].pamMode);
        EXPECT_EQ(10000.0, pairs[0].dConc);
    }
}

// The LIMS export asks its own calibrated pass/fail test, the CSV export the
// record's; both leave two calibration verdicts as they are.
TEST_F(ComputedTOCTest, CalibrationVerdictsAreNotSubtracted) {
    struct Case {
        int replicate;
        double area;
        double conc;
        bool verdict;
    };
    const Case cases[] = {
        {-1, -1.0, -1.0, true}, {-1, -1.0, 5.0, false}, {1, -1.0, -1.0, false}, {-1, 0.0, -1.0, false}};
    for (const Case& c : cases) {
        CTOCSmplReplResults result;
        result.nReplNum = c.replicate;
        result.dArea = c.area;
        result.dConc = c.conc;
        EXPECT_EQ(c.verdict, CTOCLIMSExportService::IsStandardsPassFailResult(&result)) << c.conc;
        EXPECT_EQ(c.verdict, export_kind::kLIMS.calibratedPassFail(result)) << c.conc;
    }
    CTOCSmplReplDetails details;
    AddReplicate(details, PRIMARY_TC, -1, -1.0, -1.0, -1.0);
    AddReplicate(details, PRIMARY_TIC, -1, -1.0, -1.0, -1.0);
    CTOCSmplReplResults toc;
    ASSERT_TRUE(export_lines::TCMinusTIC(export_kind::kLIMS, details, toc));
    EXPECT_EQ(-1.0, toc.dConc);
    EXPECT_TRUE(toc.IsCalibratedPassFailResult());
}

// An SST of a difference-mode row at the per-replicate frequency: its TOC
// verdict is judged on TC minus TIC, not on the TOC the sample header holds.
TEST_F(ComputedTOCTest, TheSSTVerdictOfADifferenceModeIsJudgedOnTCMinusTIC) {
    const TOCMethodStruct method = StoreSSTMethod();
    CString error;
    m_row.strPrimaryMthNm = method.strName; // as stored (with its version)
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    m_row.anaMode = AM_TOC_TC_MINUS_TIC;
    CTOCSmplResultsHeader* header = AddSample(m_result, _T("SST Sample"), 7);
    AddDetail(*header, PRIMARY_TC, 0.0, 0.0, 110000.0);
    AddDetail(*header, PRIMARY_TIC, 0.0, 0.0, 10000.0);
    AddDetail(*header, PRIMARY_TOC, 0.0, 0.0, 50000.0);
    ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 0, error)) << error.ToUtf8();
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(1u, transfers.size());
    const std::vector<std::string> lines = SplitLines(transfers[0].lines);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(kDate + ",-,SST,n/a,\"Pass\",\"SST\",\"TOC\",-,-,100.000,\"" + method.strName.ToUtf8() +
                  "\",\"TOC-1\",\"admin\",\"c1\"",
              lines[2]);
    CMethodService::Release();
}

class UncalledExportPartsTest : public ExportTest {
protected:
    // The protected parts of the export, reached as a derived class would.
    struct Parts : ResultExportService {
        using ResultExportService::CreateFileForExport;
    };
};

TEST_F(UncalledExportPartsTest, CRDSSequenceInformation) {
    m_result.strInstrumentID = _T("TOC-1");
    m_result.strUserID = _T("admin");
    m_result.strComments = _T("=run");
    m_result.oleDtsReset = kWhen;
    EXPECT_EQ("\"InstrumentID\",\"UserID\",\"ResultNm\",\"Date\",\"Comments\"\n"
              "\"TOC-1\",\"admin\",\"Run-A\",\"Jan 05, 2024; 01:05:09 PM\",\"'=run\"\n",
              export_lines::CRDSSequenceInformation(export_kind::kCSV, m_result, _T(",")).ToUtf8());
    EXPECT_EQ("RLH\t\"TOC-1\"\t\"admin\"\t\"Run-A\"\t\"Jan 05, 2024; 01:05:09 PM\"\t\"=run\"\n",
              export_lines::CRDSSequenceInformation(export_kind::kLIMS, m_result, _T("\t")).ToUtf8());
}

TEST_F(UncalledExportPartsTest, ALocalExportFileIsAppendedToOrWrittenAfreshInsideTheStore) {
    const CString path = kDatabasePath + _T("\\Local.csv");
    const auto content = [&] {
        std::ifstream file(*platform::HostPath::Resolve(path.ToUtf8()), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    ASSERT_EQ(0, Parts::CreateFileForExport(path, _T("a,1\n"), 1));
    ASSERT_EQ(0, Parts::CreateFileForExport(path, _T("b,2\n"), 1));
    EXPECT_EQ("a,1\nb,2\n", content());
    ASSERT_EQ(0, Parts::CreateFileForExport(path, _T("c,3\n"), 0));
    EXPECT_EQ("c,3\n", content());
    EXPECT_EQ(-1, Parts::CreateFileForExport(_T("\\NAND_FLASH\\..\\..\\outside.csv"), _T("x"), 1));
    EXPECT_EQ(-1, Parts::CreateFileForExport(kDatabasePath + _T("\\NoFolder\\x.csv"), _T("x"), 1));
}

} // namespace
