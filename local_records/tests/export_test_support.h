/*
 * Puts the export services and the uplink queue into a known state for each test, and turns what
 * they queue into plain strings that a test can compare. A test builds its sample with AddSample,
 * AddDetail and AddReplicate, switches an export on with SetCSV or SetLIMS, calls the service and
 * reads the outcome with QueuedTransfers and SplitLines. The services and the uplink configuration
 * are shared instances, so they are set up before use and released or reset after each test.
 * Nothing is sent: the queue files themselves are the result.
 */
#pragma once

// Shared by the export tests: a flash-store root in wet-chemistry mode with
// the settings, run-log and export services, the uplink queue switched on,
// the records a sample leaves behind, and the transfers read back from the
// queue files.
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/core/file.h"
#include "platform/os/directory.h"
#include "settings_test_support.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace export_test {

inline const CString kDatabasePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W");
// The closing backslash is needed, as the search pattern and the file names are appended directly.
inline const CString kQueuePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W\\DTSBuffer\\");
// A fixed afternoon time, so that expected texts stay constant and a 12-hour clock shows 01:05:09
// PM.
inline const COleDateTime kWhen(2024, 1, 5, 13, 5, 9);

// One queued transfer, decoded.
struct Transfer {
    // With its dot, as cut from the name of the queue file.
    std::string extension;
    int dataType = 0;
    // Stays empty when the packet carries something other than export text.
    std::string lines;
    // The packet's seven string arguments in order, fileName from the first to solids from the
    // seventh.
    std::string fileName, append, plainName, header, marker, format, solids;
};

// Reads the files without removing them, so it may be called repeatedly and shows everything
// queued so far.
inline std::vector<Transfer> QueuedTransfers() {
    std::vector<std::string> names;
    for (const platform::FindData& entry : platform::FindFiles((kQueuePath + _T("*.*")).ToUtf8())) {
        // Leaves out subfolders such as BadFiles, which SetUp creates inside the queue folder.
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(entry.name);
        }
    }
    // A directory search promises no order, so the names are sorted to give the transfers a stable
    // one.
    std::sort(names.begin(), names.end());
    std::vector<Transfer> transfers;
    for (const std::string& name : names) {
        CFile file(kQueuePath + CString(name), CFile::modeRead);
        // Declared after the file and so destroyed before it, which the archive needs because it
        // works on the open file.
        CArchive ar(&file, CArchive::load);
        CTOCRSXRequestPacket packet;
        packet.Serialize(ar);
        const auto* buffer = dynamic_cast<const ExportTextBuffer*>(packet.GetObjectW());
        // The values fill Transfer by position, so the order here must follow its fields. A queue
        // file name must contain a dot, since substr throws when rfind finds none.
        transfers.push_back({name.substr(name.rfind('.')), static_cast<int>(packet.m_nDataType),
                             buffer != nullptr ? buffer->m_strData.ToUtf8() : std::string(),
                             packet.m_strArg1.ToUtf8(), packet.m_strArg2.ToUtf8(), packet.m_strArg3.ToUtf8(),
                             packet.m_strArg4.ToUtf8(), packet.m_strArg5.ToUtf8(), packet.m_strArg6.ToUtf8(),
                             packet.m_strArg7.ToUtf8()});
    }
    return transfers;
}

// A line feed at the end adds no empty line, but one between lines does: "a\n\nb\n" gives a, an
// empty line and b. Text without a final line feed still yields its last line.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Files the replicate in the list of its own mode, behind those already there. The returned
// pointer is the one in the list, so a test can change further fields through it.
inline CTOCSmplReplResults* AddReplicate(CTOCSmplReplDetails& details, PrimaryAnalysisMode mode, int number,
                                         double area, double mass, double conc, bool excluded = false) {
    auto* result = new CTOCSmplReplResults();
    result->nReplNum = number;
    result->pamMode = mode;
    result->dArea = area;
    result->dMass = mass;
    result->dConc = conc;
    result->bOutlier = excluded ? 1 : 0;
    result->oleDtsRepl = kWhen;
    details.GetSampleReplicateResultList(mode)->AddTail(result);
    return result;
}

inline CTOCSmplResultsDetail* AddDetail(CTOCSmplResultsHeader& header, PrimaryAnalysisMode mode, double area,
                                        double mass, double conc) {
    auto* detail = new CTOCSmplResultsDetail();
    detail->pamMode = mode;
    detail->dAvgArea = area;
    detail->dAvgMass = mass;
    detail->dAvgConc = conc;
    // The same deviations for every detail, so expected lines can spell them out as constants.
    detail->dStdDev = 10.4;
    detail->dRelStdDev = 1.234;
    detail->snNotes = NOTES_PASS;
    header.lstDetails.AddTail(detail);
    return detail;
}

inline CTOCSmplResultsHeader* AddSample(CTOCResultHeader& result, const CString& name, int vial) {
    auto* header = new CTOCSmplResultsHeader();
    header->strSmplNm = name;
    // Copied now, so the result must have its name before samples are added; a later change does
    // not reach them.
    header->strResultName = result.strResultName;
    header->strInstrumentID = _T("TOC-1");
    header->strMethodName = _T("M1");
    header->nNoOfRepl = 3;
    header->nRunOrder = 1;
    header->nVialNum = vial;
    header->oleDtsSmpl = kWhen;
    result.lstSmplResults.AddTail(header);
    return header;
}

// Offers a ready result, "Run-A", and a matching sequence row for method "M1". No export is on
// yet; each test enables the one it needs.
class ExportTest : public settings_test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        StartInMode(OXIDATION_MODE_WET_CHEMISTRY).SetInstrumentId(_T("TOC-1"));
        MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
        MakeFolder(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) +
                   "/DTSBuffer/BadFiles");
        MakeFolder(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/RunLog");
        // The instance outlives a test, so it is first overwritten with a fresh one and then
        // filled. Its path, instrument and mode must agree with the services below, or the
        // transfers would not land in the folder that QueuedTransfers reads.
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        *configuration = CTOCDTSConfiguration();
        configuration->SetDBPath(kDatabasePath);
        configuration->SetInstrumentID(_T("TOC-1"));
        configuration->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        configuration->SetDTSEnabled(1);
        // Loops over the mode setters themselves, which works only while all of them share one
        // signature. A service left out here would not be put into the mode of the others.
        for (auto set : {&CCnfgCSVSettingsService::SetOxidationMode,
                         &CCnfgLIMSSettingsService::SetOxidationMode, &CTOCCSVExportService::SetOxidationMode,
                         &CTOCLIMSExportService::SetOxidationMode, &CTOCRunLogService::SetOxidationMode}) {
            set(OXIDATION_MODE_WET_CHEMISTRY);
        }
        m_result.strResultName = _T("Run-A");
        m_row.nSeqRowID = 1;
        m_row.strPrimaryMthNm = _T("M1");
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.anaMode = AM_TC;
        m_row.strComments = _T("c1");
        m_row.dSampleMass = -1.0;
    }

    // Releases the instances while their folders still exist, and resets the configuration so that
    // the queue does not stay switched on for tests of other fixtures.
    void TearDown() override {
        CTOCCSVExportService::Release();
        CTOCLIMSExportService::Release();
        CTOCRunLogService::Release();
        CTOCDTSWriteBuffer::Release();
        *CTOCDTSConfiguration::GetInstance() = CTOCDTSConfiguration();
        SettingsTest::TearDown();
    }

    // Enables the CSV export with the frequency and format.
    static void SetCSV(int frequency, int format = 3, int statistics = 0) {
        // Starts from a fresh page, so a second call replaces all settings of the first and does
        // not add to them. Frequency and format are plain numbers to let tests loop over them.
        CTOCCnfgCSVSettings page;
        page.nCSVOutputFormat = static_cast<DelimitedFormat>(format);
        page.bEnableCSVOutput = 1;
        page.strCSVFileName = _T("Run1");
        page.nCSVOutputFrequency = static_cast<ExportFrequency>(frequency);
        page.bIncludeStatistics = statistics;
        page.bIncludeHeader = 1;
        CString error;
        ASSERT_EQ(0, CCnfgCSVSettingsService::GetInstance()->UpdateCnfgCSVSettings(u"", &page, error))
            << error;
    }

    static void SetLIMS(int frequency, int format = 3, int statistics = 0) {
        // The same page also holds the import settings, which are stored here with their defaults.
        CTOCCnfgLIMSSettings page;
        page.nLIMSOutputFormat = static_cast<DelimitedFormat>(format);
        page.bEnableLIMSExport = 1;
        page.strLIMSFileName = _T("Run1");
        page.nLIMSExportFrequency = static_cast<ExportFrequency>(frequency);
        page.bIncludeStatistics = statistics;
        page.bIncludeHeader = 1;
        CString error;
        ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->UpdateCnfgLIMSSettings(u"", &page, error))
            << error;
    }

    // Method "M1" in the wet-chemistry store, calibrated for TOC with an SST
    // tolerance of 15 %; the method as stored (its name carries its version).
    TOCMethodStruct StoreSSTMethod() const {
        MakeFolder(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/Methods");
        CMethodService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        TOCMethodStruct method;
        method.strName = _T("M1");
        method.pamAnaMode = PRIMARY_TOC;
        method.calibPassFail.dSSTThreshold = 15.0;
        CString error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one. Tests should use the returned name and not "M1", since
        // CreateMethod changes it.
        EXPECT_EQ(0, CMethodService::GetInstance()->CreateMethod(_T("op"), &method, error)) << error.ToUtf8();
        return method;
    }

    // Fetches the instance on each call, so a test that releases the service in between gets the
    // new one.
    static CTOCCSVExportService& CSV() { return *CTOCCSVExportService::GetInstance(); }
    static CTOCLIMSExportService& LIMS() { return *CTOCLIMSExportService::GetInstance(); }

    CTOCResultHeader m_result;
    CTOCActiveSequenceRow m_row;
};

} // namespace export_test
