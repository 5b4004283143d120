// The real-time CSV output file: its records, their order, appending, the
// output switched off and a folder outside the flash store.
#include "configs_test_support.h"
#include "local_records/export/csv_output_service.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

#include <fstream>
#include <sstream>

namespace {

using ::testing::ElementsAre;

// Each test works through the service's single instance, so the mode is set before the instance is
// first used and the instance is released afterwards. The base fixture supplies the configuration
// store and the temporary root that Host and MakeFolder work in.
class CSVOutputTest : public configs_test::ConfigsTest {
protected:
    void SetUp() override {
        ConfigsTest::SetUp();
        CTOCCSVOutputService::SetOxidationMode(records_test::kMode);
        MakeFolder("NAND_FLASH/CSV");
    }

    // The instance goes first, while the root folders and the configuration store of the base
    // fixture still stand.
    void TearDown() override {
        CTOCCSVOutputService::Release();
        ConfigsTest::TearDown();
    }

    // Goes the full way a user would: create the configuration "Main", then make it the active
    // one. Both steps must return 0. A failed ASSERT only leaves this helper, so the test would
    // carry on and fail later at its own checks.
    static void Activate(BOOL on, LPCTSTR folder) {
        TOCConfigStruct config = Config(_T("Main"));
        config.bUseCSVOutput = on;
        config.strCSVOutputPath = folder;
        CString error;
        ASSERT_EQ(0, Configs().CreateConfig(_T("creator"), &config, 0, CString(), error)) << error.ToUtf8();
        ASSERT_EQ(0, Active().SetActiveConfiguration(_T("op"), _T("Main"), 0, CString(), error))
            << error.ToUtf8();
    }

    // A missing file gives an empty list, because copying from a stream that did not open adds no
    // text. Binary mode keeps any carriage return at the end of a line, so a changed line ending
    // shows up as a mismatch.
    std::vector<std::string> FileLines() const {
        std::ifstream in(Host("NAND_FLASH/CSV/CSVOutputFile.txt"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(text, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    // Two replicates for each of five modes. The modes are filled in a different order from the
    // one the records are expected in, so the test proves that the order comes from the writer.
    static CTOCSmplReplDetails Details() {
        CTOCSmplReplDetails details;
        details.strResultName = _T("R1");
        details.strSmplNm = _T("S,1");
        for (const PrimaryAnalysisMode mode :
             {PRIMARY_TC, PRIMARY_TNB, PRIMARY_TIC, PRIMARY_TOC, PRIMARY_POC}) {
            for (int number = 1; number <= 2; ++number) {
                auto* result = new CTOCSmplReplResults();
                result->nReplNum = number;
                // The enumerator's value doubles as the area, which marks each record with its
                // list: the TOC replicates carry 2 and appear as NPOC with 2.000000.
                result->dArea = mode;
                result->strRawFileName = _T("raw.dat");
                details.GetSampleReplicateResultList(mode)->AddTail(result);
            }
        }
        return details;
    }

    static CTOCSmplResultsHeader Header() {
        CTOCSmplResultsHeader header;
        header.strInstrumentID = _T("TOC-1");
        header.strResultName = _T("R1");
        // Starts with an equals sign on purpose: the record must show it as '=1+1, so that a
        // spreadsheet takes it as text and not as a formula.
        header.strSmplNm = _T("=1+1");
        for (const PrimaryAnalysisMode mode : {PRIMARY_TC, PRIMARY_TOC}) {
            auto* detail = new CTOCSmplResultsDetail();
            detail->pamMode = mode;
            detail->dAvgArea = 1.5;
            detail->snNotes = NOTES_PASS;
            header.lstDetails.AddTail(detail);
        }
        return header;
    }
};

// The expected record for one replicate from Details. Replicate(2, "TIC", 1) gives
// RPD,"R1","S,1",2,"TIC",0,0,1.000000,0.000000,0.000000,"raw.dat","FALSE".
std::string Replicate(int number, const char* mode, double area) {
    std::ostringstream line;
    line << "RPD,\"R1\",\"S,1\"," << number << ",\"" << mode << "\",0,0," << std::fixed;
    line.precision(6);
    line << area << ",0.000000,0.000000,\"raw.dat\",\"FALSE\"";
    return line.str();
}

TEST_F(CSVOutputTest, RecordsInTheirOrderAppended) {
    Activate(1, _T("\\NAND_FLASH\\CSV"));
    CTOCCSVOutputService& output = *CTOCCSVOutputService::GetInstance();
    CTOCSmplReplDetails details = Details();
    CTOCSmplResultsHeader header = Header();
    // With a last argument of 0 just the latest replicate of each mode is written, number 2 of the
    // two: five records.
    ASSERT_EQ(0, output.CreateSmplReplResultForCSVOutput(u"op", &details, 0));
    // Here 0 adds the two SSD records alone, since the replicates were already written one by one.
    ASSERT_EQ(0, output.CreateSmplResultHeaderForCSVOutput(u"op", &header, &details, 0));
    // With 1 all ten replicates come first and then the two SSD records. The file ends up with 5 +
    // 2 + 10 + 2 = 19 lines, which also proves that each call appends.
    ASSERT_EQ(0, output.CreateSmplResultHeaderForCSVOutput(u"op", &header, &details, 1));
    const std::string ssd = ",0.000000,0.000000,0.000000,0.000000,\"Pass\"";
    EXPECT_THAT(FileLines(),
                ElementsAre(Replicate(2, "TIC", 1), Replicate(2, "NPOC", 2), Replicate(2, "TC", 4),
                            Replicate(2, "POC", 8), Replicate(2, "TNb", 16),
                            "SSD,\"TOC-1\",\"R1\",\"'=1+1\",\"TC\",1.500000" + ssd,
                            "SSD,\"TOC-1\",\"R1\",\"'=1+1\",\"NPOC\",1.500000" + ssd, Replicate(1, "TIC", 1),
                            Replicate(2, "TIC", 1), Replicate(1, "NPOC", 2), Replicate(2, "NPOC", 2),
                            Replicate(1, "TC", 4), Replicate(2, "TC", 4), Replicate(1, "POC", 8),
                            Replicate(2, "POC", 8), Replicate(1, "TNb", 16), Replicate(2, "TNb", 16),
                            "SSD,\"TOC-1\",\"R1\",\"'=1+1\",\"TC\",1.500000" + ssd,
                            "SSD,\"TOC-1\",\"R1\",\"'=1+1\",\"NPOC\",1.500000" + ssd));
}

TEST_F(CSVOutputTest, ResultHeaderRecord) {
    Activate(1, _T("\\NAND_FLASH\\CSV"));
    CTOCResultHeader result;
    result.strInstrumentID = _T("TOC-1");
    result.strUserID = _T("op");
    result.strResultName = _T("R1");
    // A record must stay on one line, so the line break turns into a blank, while the inner quotes
    // are doubled as CSV requires.
    result.strComments = _T("line\nbreak \"q\"");
    result.oleDtsStart = COleDateTime(2024, 1, 5, 13, 5, 9);
    ASSERT_EQ(0, CTOCCSVOutputService::GetInstance()->CreateResultHdrForCSVOutput(u"op", &result));
    EXPECT_THAT(
        FileLines(),
        ElementsAre("RLH,\"TOC-1\",\"op\",\"R1\",\"Jan 05, 2024; 01:05:09 PM\",\"line break \"\"q\"\"\""));
}

TEST_F(CSVOutputTest, OffOrOutsideTheFlashStoreWritesNothing) {
    // By its text this path lies below the flash store. Only following the link shows that it ends
    // in the host's temporary folder.
    const LPCTSTR outside = _T("\\NAND_FLASH\\link");
    std::filesystem::create_directory_symlink(std::filesystem::temp_directory_path(),
                                              Host("NAND_FLASH/link"));
    // The folder itself is a valid one, so the switched-off flag is the sole cause of the refusals
    // below.
    Activate(0, _T("\\NAND_FLASH\\CSV"));
    CTOCSmplReplDetails details = Details();
    EXPECT_EQ(-1, CTOCCSVOutputService::GetInstance()->IsCSVOutputEnabled(u"op"));
    EXPECT_EQ(-1, CTOCCSVOutputService::GetInstance()->CreateSmplReplResultForCSVOutput(u"op", &details, 0));
    CString path;
    CString error;
    EXPECT_EQ(-1, CTOCCSVOutputService::GetInstance()->GetCSVOutputPath(u"op", path, error));
    EXPECT_EQ("[E.01.0516] CSV Output is not enabled", error.ToUtf8());
    EXPECT_TRUE(FileLines().empty());
    TOCConfigStruct config = Config(_T("Main"));
    config.bUseCSVOutput = 1;
    config.strCSVOutputPath = outside;
    // Now the output is on and the folder is wrong, the reverse of the first half.
    ASSERT_EQ(0, Configs().UpdateConfig(_T("creator"), _T("Main"), 0, 0, CString(), &config, error))
        << error.ToUtf8();
    EXPECT_EQ(-1, CTOCCSVOutputService::GetInstance()->CreateSmplReplResultForCSVOutput(u"op", &details, 0));
    // Looks at the link's target directly, because FileLines reads only the regular CSV folder and
    // would miss a file written through the link.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "CSVOutputFile.txt"));
}

} // namespace
