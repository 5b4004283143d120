// The CSV export end to end: lines queued by the export service, sent by the
// real sender to the simulated RSX PC, written there to the file the
// transfer names and read back by a strict RFC 4180 reader.
#include "../../uplink/tests/sender_test_support.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/result.h"
#include "sim/rsx_pc/export_files.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The file as Python's csv module reads it in strict mode; nothing when the
// reader refuses it.
std::optional<Rows> ReadStrictCsv(const std::filesystem::path& file) {
    // Python prints the parsed rows with the control characters 1E between rows and 1F between
    // fields. Commas, quotes and line breaks within fields thus reach the splitter below as
    // ordinary text.
    const std::string command =
        "python3 -c 'import csv,sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), strict=True))\n"
        "sys.stdout.write(\"\\x1e\".join(\"\\x1f\".join(r) for r in rows))' '" +
        file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char chunk[4096];
    // Reads until the pipe ends before pclose waits for the process, which could otherwise hang on
    // a full pipe.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) {
        out.append(chunk, got);
    }
    // Python exits with an error when strict mode refuses the file or the file cannot be opened,
    // and both count as no result.
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    Rows rows;
    std::size_t start = 0;
    // No output means no rows. For a, 1F, b, 1E, c the first row ends at 3 and the second starts
    // at 4; the search then finds nothing, the end becomes the size 5, and start moves to 6, which
    // ends the loop.
    while (start <= out.size() && !out.empty()) {
        const std::size_t end = std::min(out.find('\x1e', start), out.size());
        const std::string row = out.substr(start, end - start);
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (;;) {
            const std::size_t next = row.find('\x1f', at);
            // For the last field next is npos, so the length is far too large and substr cuts it
            // at the end of the row.
            fields.push_back(row.substr(at, next - at));
            if (next == std::string::npos) {
                break;
            }
            at = next + 1;
        }
        rows.push_back(fields);
        start = end + 1;
    }
    return rows;
}

// Joins both ends: the sender fixture brings the connection and the simulated PC, and this class
// adds the export settings and a folder for the PC to write to.
class ExportToRsxPcTest : public uplink_test::SenderTest {
protected:
    void SetUp() override {
        SenderTest::SetUp();
        // The settings page is stored below this folder, so it has to exist before
        // UpdateCnfgCSVSettings runs.
        ASSERT_TRUE(platform::CreateDirectory("\\NAND_FLASH\\qxctoc\\Database\\W\\UnNamedConfig"));
        CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
        device->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        device->SetInstrumentId(_T("TOC-1"));
        CCnfgCSVSettingsService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCCSVExportService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        m_folder = std::filesystem::path(platform::HostPath::Root()) / "rsx_pc_exports";
        std::filesystem::create_directories(m_folder);
        simulator_.SetExportFolder(m_folder.string());
        CTOCCnfgCSVSettings page;
        page.nCSVOutputFormat = DELIMITED_COMMA;
        page.bEnableCSVOutput = 1;
        page.strCSVFileName = _T("Run1");
        // One line per sample, so the two samples of the test must give exactly two rows.
        page.nCSVOutputFrequency = EXPORT_ONCE_PER_SAMPLE;
        CString error;
        ASSERT_EQ(0, CCnfgCSVSettingsService::GetInstance()->UpdateCnfgCSVSettings(u"", &page, error))
            << error;
    }

    void TearDown() override {
        CTOCCSVExportService::Release();
        CCnfgCSVSettingsService::Release();
        CTOCDeviceIniConfigs::Release();
        SenderTest::TearDown();
    }

    std::filesystem::path m_folder;
};

TEST_F(ExportToRsxPcTest, TheWrittenFileReadsBackFieldForField) {
    CTOCResultHeader result;
    result.strResultName = _T("Run-A");
    CTOCActiveSequenceRow row;
    row.nSeqRowID = 1;
    row.strPrimaryMthNm = _T("M,1");
    row.anaMode = AM_TC;
    row.strComments = _T("a,b;c\r\nd");
    // Values that break careless CSV: quotes, a comma and a line feed in one name, and a leading
    // minus that a spreadsheet could take for a formula.
    const LPCTSTR names[] = {_T("He said \"hi\", then\nleft"), _T("-x")};
    CString error;
    for (const LPCTSTR name : names) {
        auto* header = new CTOCSmplResultsHeader();
        header->strSmplNm = name;
        header->strInstrumentID = _T("TOC-1");
        header->strMethodName = _T("M,1");
        header->nNoOfRepl = 2;
        // Comes out as Std#2 in the file, and not as the plain number.
        header->nVialNum = 1002;
        header->oleDtsSmpl = COleDateTime(2024, 1, 5, 0, 30, 0);
        auto* detail = new CTOCSmplResultsDetail();
        detail->pamMode = PRIMARY_TIC;
        detail->dAvgArea = 12.5;
        detail->dAvgMass = 1.0;
        // The file shows this as 2.000, a thousandth of the stored value, while area and mass keep
        // their scale.
        detail->dAvgConc = 2000.0;
        detail->snNotes = NOTES_PASS;
        header->lstDetails.AddTail(detail);
        result.lstSmplResults.AddTail(header);
        ASSERT_EQ(0,
                  CTOCCSVExportService::GetInstance()->StoreSampleResult(u"op", &row, &result, 0, 4, error))
            << error;
    }
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    // The file is read only once the queue is empty, since SendData returning 0 does not mean that
    // the PC has written the lines.
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    const std::optional<Rows> rows = ReadStrictCsv(m_folder / "Run1.csv");
    ASSERT_TRUE(rows.has_value());
    // Only the name differs between the rows. Half past midnight reads 12:30:00 AM, and the
    // carriage return and line feed in the comment each become a blank, hence the two blanks
    // before d.
    const auto expected = [](const std::string& name) {
        return std::vector<std::string>{
            "Jan 05, 2024", "12:30:00 AM", "Std#2", "1",    "2",    name,  "Sample", "TIC", "12.500",
            "1.000",        "2.000",       "0",     "0.00", "Pass", "M,1", "TOC-1",  "op",  "a,b;c  d"};
    };
    EXPECT_THAT(*rows, ::testing::ElementsAre(expected("He said \"hi\", then left"), expected("'-x")));
}

// A name arrives with the transfer and becomes a path on the PC, so both kinds of slash, a drive
// colon, an empty name, the parent folder and a line break must all be refused.
TEST(RsxPcExportNames, OnlyPlainFileNamesAreWritten) {
    for (const char* name : {"../x.csv", "a/b.csv", "a\\b.csv", "C:x.csv", "", "..", "a\nb.csv"}) {
        EXPECT_FALSE(rsx_pc::IsSafeExportName(name)) << name;
    }
    EXPECT_TRUE(rsx_pc::IsSafeExportName("Run1_CRDS.csv"));
}

} // namespace
