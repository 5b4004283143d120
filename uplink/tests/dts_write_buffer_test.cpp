/*
 * Drives the write side of the packet queue against a real folder: the cases queue records through
 * the single CTOCDTSWriteBuffer, list the folder by file name, and load files back through
 * CTOCRSXRequestPacket to see what a reader gets. Number parsing, the folder path and the sending
 * order of QueueOrder are also checked directly, the order on hand-made empty files. The write
 * buffer, the configuration and the queue folder are shared by the whole process, so a case that
 * expects number 1 needs the folder empty when it begins. Several cases take the last listed name
 * as the newest file, which holds only while the names list in text order and their numbers have
 * six digits.
 */
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/os/file.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "uplink/queue_files.h"
#include "uplink_test_support.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace {

using uplink_test::kQueuePath;
using uplink_test::NamesIn;

// Makes a zero-length file, enough wherever only the name counts. The ASSERT macros return from
// this helper alone, so a caller carries on after a failure here.
void CreateEmptyFile(const CString& path) {
    platform::File file;
    ASSERT_TRUE(file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::Exclusive,
                          platform::FileCreation::CreateAlways));
    ASSERT_TRUE(file.Close());
}

// Reads a queued file back by the packet's own Serialize. The archive is declared after the file
// and so is destroyed first, while the file it reads from still exists. Callers keep the returned
// packet alive for as long as they look at its object.
std::unique_ptr<CTOCRSXRequestPacket> LoadQueued(const std::string& name) {
    CFile file(kQueuePath + CString(name), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    auto packet = std::make_unique<CTOCRSXRequestPacket>();
    packet->Serialize(ar);
    return packet;
}

TEST(QueueNumbering, ReadsEveryLeadingDigit) {
    struct Case {
        const char* name;
        std::uint64_t number;
    };
    // The digits end at the first other character, so "123456x" gives 123456, and a seventh digit
    // still counts. The last name has 23 digits, more than the 20 of UINT64_MAX, so it must stop
    // at that value and not wrap round to a small number.
    const Case cases[] = {{"000007-20240101.aul", 7},
                          {"BadFiles", 0},
                          {"x000001-1.smp", 0},
                          {"123456x", 123456},
                          {"1000000-1.smp", 1000000},
                          {"", 0},
                          {"99999999999999999999999", UINT64_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(uplink::LeadingNumber(c.name), c.number) << c.name;
    }
}

// White space goes before the final "\" is looked for: "\DB\W" with two blanks becomes "\DB\W",
// then gains its "\" and the folder name. A path that already ends in "\" gets no second one, and
// an empty path gets none at all, which leaves a relative folder.
TEST(QueueNumbering, QueueFolderBelowTheDatabasePath) {
    EXPECT_EQ(uplink::QueueFolderOf(_T("\\DB\\W  ")), CString(_T("\\DB\\W\\DTSBuffer\\")));
    EXPECT_EQ(uplink::QueueFolderOf(_T("\\DB\\W\\")), CString(_T("\\DB\\W\\DTSBuffer\\")));
    EXPECT_EQ(uplink::QueueFolderOf(CString()), CString(_T("DTSBuffer\\")));
}

// Adds a short way to queue something to the common set-up, for cases that care about the file and
// not about the record in it.
class WriteBufferTest : public uplink_test::UplinkTest {
protected:
    // Queues one audit entry and returns the name of the new file.
    std::string QueueOne() {
        // The checks here are EXPECT, since ASSERT cannot be used in a function that returns a
        // value. If nothing was queued the result is an empty string, on which the callers'
        // substr(0, 7) gives an empty string and fails the comparison without throwing.
        CTOCAuditLog entry;
        CString error;
        EXPECT_EQ(CTOCDTSWriteBuffer::GetInstance()->WriteAuditLog(&entry, error), 0) << error;
        const std::vector<std::string> names = NamesIn(kQueuePath);
        return names.empty() ? std::string() : names.back();
    }
};

// The next number is the highest one present plus one, with six digits as the least width and not
// a limit: 999999 is followed by 1000000. "12345" and "123456" are not longer than six characters
// and so are ignored, while "123456x" counts. In the last row the highest number comes first in
// text order, so a comparison of names as text would go wrong.
TEST_F(WriteBufferTest, NumbersFollowTheHighestNumberPresent) {
    struct Case {
        std::vector<const char*> present;
        const char* expectedPrefix;
    };
    const Case cases[] = {
        {{}, "000001-"},
        {{"000007-20240101000000000.aul", "000003-20240101000000000.smp"}, "000008-"},
        {{"12345", "123456"}, "000001-"},
        {{"123456x"}, "123457-"},
        {{"999999-20240101000000000.aul"}, "1000000-"},
        {{"1000000-20240101000000000.aul", "999999-20240101000000000.aul"}, "1000001-"},
    };
    for (const Case& c : cases) {
        // The same write buffer serves every row, so this also shows that a number from an earlier
        // row does not live on: after the row that gives 000008- the folder is emptied, and the
        // next row must give 000001-.
        for (const std::string& name : NamesIn(kQueuePath)) {
            ASSERT_TRUE(platform::DeleteFile((kQueuePath + CString(name)).ToUtf8()));
        }
        for (const char* name : c.present) {
            CreateEmptyFile(kQueuePath + CString(name));
        }
        CTOCAuditLog entry;
        CString error;
        ASSERT_EQ(CTOCDTSWriteBuffer::GetInstance()->WriteAuditLog(&entry, error), 0) << error;
        const std::vector<std::string> after = NamesIn(kQueuePath);
        ASSERT_EQ(after.size(), c.present.size() + 1);
        const std::string prefix = c.expectedPrefix;
        // The new file is found by its prefix and not as the last name, because "1000000-" sorts
        // before "999999-" as text.
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const std::string& name) { return name.rfind(prefix, 0) == 0; }),
                  1)
            << prefix;
    }
}

// The sender takes the lowest files away: the numbering goes on from the
// highest one left, and starts over once the queue is empty.
TEST_F(WriteBufferTest, NumberingFollowsTheSenderTakingFilesAway) {
    const std::string first = QueueOne();
    QueueOne();
    const std::string third = QueueOne();
    ASSERT_EQ(third.substr(0, 7), "000003-");
    // With 1 gone, 2 and 3 are left and the next number is 4. Numbering by the count of files
    // would give 3 a second time.
    ASSERT_TRUE(platform::DeleteFile((kQueuePath + CString(first)).ToUtf8()));
    EXPECT_EQ(QueueOne().substr(0, 7), "000004-");
    for (const std::string& name : NamesIn(kQueuePath)) {
        ASSERT_TRUE(platform::DeleteFile((kQueuePath + CString(name)).ToUtf8()));
    }
    EXPECT_EQ(QueueOne().substr(0, 7), "000001-");
}

// Order goes by value: as text "1000000-" would precede "999999-". The names "000000-..." and
// "notes.txt" both read as 0, which is no queue number, so neither may be returned although 0 is
// the lowest value.
TEST_F(WriteBufferTest, LowestNumberComesFirstWhateverItsLengthOrExtension) {
    EXPECT_TRUE(uplink::QueueOrder().Lowest(kQueuePath).IsEmpty()) << "the bad-files folder is no file";
    for (const char* name : {"1000000-20240101000000000.aul", "999999-20240101000000000.smp",
                             "000000-20240101000000000.aul", "notes.txt", "1000001-20240101000000000.rpl"}) {
        CreateEmptyFile(kQueuePath + CString(name));
    }
    // A new QueueOrder has nothing kept and must list the folder, so the files made since the
    // first check are seen.
    EXPECT_EQ(uplink::QueueOrder().Lowest(kQueuePath), CString(_T("999999-20240101000000000.smp")));
}

// The order is listed once and kept: files that go are passed over, and the
// folder is listed again only once every kept file has gone.
TEST_F(WriteBufferTest, TheQueueOrderIsKeptUntilItsFilesHaveGone) {
    uplink::QueueOrder order;
    const auto file = [](const char* name) { return kQueuePath + CString(name); };
    for (const char* name : {"000007-1.aul", "000003-1.smp", "000004-0.rpl", "000005-1.aul"}) {
        CreateEmptyFile(file(name));
    }
    // This first call lists the folder and keeps 3, 4, 5, 7.
    EXPECT_EQ(order.Lowest(kQueuePath), CString(_T("000003-1.smp")));
    // Both files arrive after the listing and stay unseen until the kept names run out. Number 1
    // is lower than all the kept ones, so its place in the result tells a kept order from a fresh
    // listing on each call.
    CreateEmptyFile(file("000008-1.aul"));
    CreateEmptyFile(file("000001-1.aul"));
    std::vector<CString> sent;
    for (CString next; !(next = order.Lowest(kQueuePath)).IsEmpty();) {
        sent.push_back(next);
        // Deleting the file is what moves the order on: while it exists, Lowest has no reason to
        // pass it over and the loop would not end. A failed deletion leaves the test at once for
        // the same reason.
        ASSERT_TRUE(platform::DeleteFile(file("").ToUtf8() + next.ToUtf8()));
        if (next == _T("000004-0.rpl")) {
            // Removed by hand: passed over.
            ASSERT_TRUE(platform::DeleteFile(file("000005-1.aul").ToUtf8()));
        }
    }
    // 3 and 4 come from the kept order, 5 is skipped because it went together with 4, and 7 ends
    // the kept names. The second listing then finds 1 and 8, lowest first.
    EXPECT_EQ(sent, (std::vector<CString>{_T("000003-1.smp"), _T("000004-0.rpl"), _T("000007-1.aul"),
                                          _T("000001-1.aul"), _T("000008-1.aul")}));
}

TEST_F(WriteBufferTest, FileNameCarriesNumberTimeStampAndExtension) {
    const std::string name = QueueOne();
    // 6 digits, '-', 17 digits of time stamp, ".aul".
    ASSERT_EQ(name.size(), 6u + 1u + 17u + 4u) << name;
    EXPECT_EQ(name.substr(0, 7), "000001-");
    EXPECT_EQ(name.substr(24), ".aul");
    // The search starts after the dash at index 6. The first character that is no digit must be
    // the dot at index 24, that is 6 + 1 + 17, so the whole time stamp is digits.
    EXPECT_EQ(name.find_first_not_of("0123456789", 7), 24u);
}

// One write and the packet expected from it. The call returns the write's result code and fills
// the error text; packet arguments beyond the end of the list are expected to be empty.
struct WriteCase {
    const char* what;
    std::function<int(CTOCDTSWriteBuffer&, CString&)> write;
    int dataType;
    const char16_t* subType;
    const char* extension;
    const char* payloadClass; // null: no payload
    std::vector<const char16_t*> arguments;
};

// Records that outlive the writes that refer to them.
struct Records {
    CTOCResultHeader resultHeader;
    TOCConfigStruct config;
    CTOCActiveSequence activeSequence;
    CTOCActiveSequenceRow activeSequenceRow;
    CTOCResultOtherDetails otherDetails;
    CTOCCnfgCO2Detector co2Detector;
    CTOCCnfgTNbModule tnbModule;
    CTOCCnfgPeakSettings peakSettings;
    CTOCCnfgRWRBSettings rwrbSettings;
    CTOCLinearizationInfo linearization;
    CTOCSmplResultsHeader sampleHeader;
    CTOCSmplReplDetails replicate;
    CTOCAuditLog audit;
    CTOCRawSignalDataBuffer raw;
    CTOCLIMSDataBuffer lims;
    CTOCCSVDataBuffer csv;
    TOCMethodStruct method;
    CTOCCalibVerDateUpdate calibUpdate;
};

// The calls hold a reference to the records, so the records must outlive the returned list.
// Neither the extension nor the data type alone names a write: ".smp" stands for types 2 and 5,
// and type 21 covers both methods and calibrations, told apart by the sub-type.
std::vector<WriteCase> AllWrites(Records& r) {
    return {
        {"WriteResultHeader",
         [&r](CTOCDTSWriteBuffer& q, CString& e) {
             return q.WriteResultHeader(&r.resultHeader, &r.config, &r.activeSequence, &r.otherDetails,
                                        &r.co2Detector, &r.tnbModule, &r.peakSettings, &r.rwrbSettings,
                                        &r.linearization, 2, 1.5, 0, 44, e);
         },
         6,
         u"",
         ".rdh",
         "CTOCRSXResultConfigSeqPacket",
         {}},
        {"WriteResultHeaderUpdate",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteResultHeaderUpdate(&r.resultHeader, e); },
         1,
         u"UpdateResultHeader",
         ".rhu",
         "CTOCResultHeader",
         {}},
        {"WriteSmplResultHeader",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteSmplResultHeader(&r.sampleHeader, e); },
         2,
         u"",
         ".smp",
         "CTOCSmplResultsHeader",
         {}},
        {"WriteSmplReplDetails",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteSmplReplDetails(&r.replicate, e); },
         4,
         u"",
         ".rpl",
         "CTOCSmplReplDetails",
         {}},
        {"WriteSmplReplPacket",
         [&r](CTOCDTSWriteBuffer& q, CString& e) {
             return q.WriteSmplReplPacket(&r.sampleHeader, &r.replicate, &r.activeSequenceRow, e);
         },
         5,
         u"",
         ".smp",
         "CTOCRSXSmplReplPacket",
         {}},
        {"WriteAuditLog",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteAuditLog(&r.audit, e); },
         15,
         u"",
         ".aul",
         "CTOCAuditLog",
         {}},
        {"WriteRawSignalData",
         [&r](CTOCDTSWriteBuffer& q, CString& e) {
             return q.WriteRawSignalData(&r.raw, _T("signal.raw"), e);
         },
         20,
         u"",
         ".dat",
         "CTOCRawSignalDataBuffer",
         {u"signal.raw"}},
        {"WriteLIMSDataFile",
         [&r](CTOCDTSWriteBuffer& q, CString& e) {
             // The three numbers travel as letters: 0 becomes N and any other value tried here, 5
             // as well as 1, becomes Y.
             return q.WriteLIMSDataFile(&r.lims, _T("lims.txt"), 0, 5, 1, _T("a"), _T("b"), _T("c"), e);
         },
         60,
         u"",
         ".lim",
         "CTOCLIMSDataBuffer",
         {u"lims.txt", u"N", u"Y", u"Y", u"a", u"b", u"c"}},
        {"WriteCSVDataFile",
         [&r](CTOCDTSWriteBuffer& q, CString& e) {
             // The empty text in the middle keeps its own place, so "z" must still arrive as the
             // seventh argument and not move up to the sixth.
             return q.WriteCSVDataFile(&r.csv, _T("out.csv"), 1, 0, 0, _T("x"), _T(""), _T("z"), e);
         },
         71,
         u"",
         ".csv",
         "CTOCCSVDataBuffer",
         {u"out.csv", u"Y", u"N", u"N", u"x", u"", u"z"}},
        {"WriteMethodStruct(method)",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteMethodStruct(&r.method, 1, e); },
         21,
         u"Method",
         ".mth",
         "TOCMethodStruct",
         {}},
        {"WriteMethodStruct(calib)",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteMethodStruct(&r.method, 0, e); },
         21,
         u"Calib",
         ".mth",
         "TOCMethodStruct",
         {}},
        {"WriteCalibAnaSummaryPacket",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteCalibAnaSummaryPacket(&r.method, e); },
         22,
         u"",
         ".clb",
         "CTOCRSXAnaSummaryListPacket",
         {}},
        {"WriteCalibVerDateUpdate",
         [&r](CTOCDTSWriteBuffer& q, CString& e) { return q.WriteCalibVerDateUpdate(&r.calibUpdate, e); },
         55,
         u"CalibVerInfo",
         ".clu",
         "CTOCCalibVerDateUpdate",
         {}},
        {"WriteSampleResultsSummaryAutoReportRequest",
         [](CTOCDTSWriteBuffer& q, CString& e) {
             CString text1 = _T("SEQ-1");
             CString text2 = _T("Sample 3");
             // The one write here without a record: all it has to say is in the arguments, where
             // the two texts end up first and third.
             return q.WriteSampleResultsSummaryAutoReportRequest(text1, text2, 1, 2, e);
         },
         0,
         u"SampleResultsSummaryAutoReportPrint",
         ".prr",
         nullptr,
         {u"SEQ-1", u"1", u"Sample 3", u"SolidsSample", u"Landscape"}},
    };
}

TEST_F(WriteBufferTest, EveryWriteLoadsBackThroughThePacketClass) {
    Records records;
    records.method.strName = _T("Method A");
    records.method.amActive = static_cast<AnalysisMode>(27);
    records.method.lstCalibSummary.AddTail(new TOCMthCalibSummary());
    records.method.lstCalibAna.AddTail(new TOCMthCalibAnaStruct());
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    // The files of earlier rows stay in the folder. Each row therefore checks for exactly one more
    // file and takes the last name, which is the newest because the numbers stay at six digits.
    for (const WriteCase& c : AllWrites(records)) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = NamesIn(kQueuePath);
        CString error;
        ASSERT_EQ(c.write(*queue, error), 0) << error;
        const std::vector<std::string> after = NamesIn(kQueuePath);
        ASSERT_EQ(after.size(), before.size() + 1);
        const std::string name = after.back();
        EXPECT_EQ(name.substr(name.size() - 4), c.extension);

        const std::unique_ptr<CTOCRSXRequestPacket> packet = LoadQueued(name);
        EXPECT_EQ(packet->m_strRequestType, CString(_T("DATA")));
        EXPECT_EQ(packet->m_strRequestSubType, CString(c.subType));
        // No write is handed the instrument id or the oxidation mode; the queue puts both into the
        // packet, whatever the record.
        EXPECT_EQ(packet->m_strInstrumentID, CString(_T("TOC-0042")));
        EXPECT_EQ(packet->m_nOxidationMode, OXIDATION_MODE_WET_CHEMISTRY);
        EXPECT_EQ(static_cast<int>(packet->m_nDataType), c.dataType);
        const CString arguments[] = {packet->m_strArg1, packet->m_strArg2, packet->m_strArg3,
                                     packet->m_strArg4, packet->m_strArg5, packet->m_strArg6,
                                     packet->m_strArg7};
        // All seven arguments are compared, not only the expected ones, so that a value in a wrong
        // place shows as well as a missing one.
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(arguments[i], CString(i < c.arguments.size() ? c.arguments[i] : u""))
                << "argument " << i + 1;
        }
        if (c.payloadClass == nullptr) {
            EXPECT_EQ(packet->GetObjectW(), nullptr);
        } else {
            ASSERT_NE(packet->GetObjectW(), nullptr);
            // The class of the loaded object shows that the packet class made the right kind of
            // record for the data type, which the type number alone does not prove.
            EXPECT_STREQ(packet->GetObjectW()->GetRuntimeClass()->m_lpszClassName, c.payloadClass);
        }
    }
}

TEST_F(WriteBufferTest, GroupPacketsCarryTheCallersRecords) {
    Records records;
    records.method.strName = _T("Solids 1");
    records.method.amActive = static_cast<AnalysisMode>(28);
    records.method.lstCalibSummary.AddTail(new TOCMthCalibSummary());
    // Two summaries against one analysis entry: with different counts, lists that were swapped on
    // the way would show.
    records.method.lstCalibSummary.AddTail(new TOCMthCalibSummary());
    records.method.lstCalibAna.AddTail(new TOCMthCalibAnaStruct());
    CString error;
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    ASSERT_EQ(queue->WriteCalibAnaSummaryPacket(&records.method, error), 0);
    // The six records passed as null are optional; the header, the configuration and the active
    // sequence are not. The four numbers all differ, so a mix-up between them would be caught on
    // loading.
    ASSERT_EQ(queue->WriteResultHeader(&records.resultHeader, &records.config, &records.activeSequence,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, 2.25, 1, 17,
                                       error),
              0);
    // The caller's records stay the caller's.
    EXPECT_EQ(records.method.lstCalibSummary.GetCount(), 2);

    const std::vector<std::string> names = NamesIn(kQueuePath);
    ASSERT_EQ(names.size(), 2u);
    const auto calib = LoadQueued(names[0]);
    // The cast gives null both for a missing object and for one of another class, so the one check
    // below covers both.
    const auto* summary = dynamic_cast<const CTOCRSXAnaSummaryListPacket*>(calib->GetObjectW());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->m_strMethodName, CString(_T("Solids 1")));
    EXPECT_EQ(summary->m_listCalibSummary.GetCount(), 2);
    EXPECT_EQ(summary->m_listCalibAnaStruct.GetCount(), 1);
    EXPECT_EQ(summary->m_nMethodKind, 1);

    const auto result = LoadQueued(names[1]);
    const auto* group = dynamic_cast<const CTOCRSXResultConfigSeqPacket*>(result->GetObjectW());
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->GetResultHeaderObject(), nullptr);
    EXPECT_NE(group->GetConfigObject(), nullptr);
    EXPECT_NE(group->GetActiveSeqObject(), nullptr);
    // A record that was left out loads back as null and not as a default-made object, so a reader
    // can tell the two apart.
    EXPECT_EQ(group->GetResultOtherDetails(), nullptr);
    EXPECT_EQ(group->GetTypeOfNDIR(), 3);
    EXPECT_EQ(group->GetSOMCarbonContent(), 2.25);
    EXPECT_EQ(group->GetIsShowSOM(), 1);
    EXPECT_EQ(group->GetTNbGraphicalScalingFactor(), 17u);
}

TEST_F(WriteBufferTest, DisabledTransferQueuesNothingAndSucceeds) {
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
    Records records;
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    EXPECT_EQ(queue->IsEnabled(), 0);
    for (const WriteCase& c : AllWrites(records)) {
        // The preset text shows that a disabled write does not touch the error text at all, not
        // even to clear it.
        CString error = _T("untouched");
        EXPECT_EQ(c.write(*queue, error), 0) << c.what;
        EXPECT_EQ(error, CString(_T("untouched"))) << c.what;
    }
    CString error = _T("untouched");
    // A null record gives -1 when transfer is enabled and 0 here, so the enabled check must come
    // before the check of the record.
    EXPECT_EQ(queue->WriteAuditLog(nullptr, error), 0);
    EXPECT_EQ(error, CString(_T("untouched")));
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
}

// A required record that is null gives -1 before any file is made. In the result header and
// replicate calls the other required records are present, so one missing record is enough to
// refuse the whole packet.
TEST_F(WriteBufferTest, MissingRecordsAreRefused) {
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    Records r;
    CString error;
    EXPECT_EQ(queue->WriteAuditLog(nullptr, error), -1);
    EXPECT_EQ(error, CString(_T("[E.01.0173] Data provided is empty.")));
    EXPECT_EQ(queue->WriteResultHeader(&r.resultHeader, &r.config, nullptr, &r.otherDetails, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, 0, 0.0, 1, 30, error),
              -1);
    EXPECT_EQ(queue->WriteSmplReplPacket(&r.sampleHeader, nullptr, &r.activeSequenceRow, error), -1);
    EXPECT_EQ(queue->WriteLIMSDataFile(nullptr, CString(), 0, 0, 0, CString(), CString(), CString(), error),
              -1);
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
}

TEST_F(WriteBufferTest, MissingQueueFolderFailsTheWrite) {
    // Set before this case first asks for the write buffer, so that the buffer works with this
    // path. The write does not create the missing folder. It fails with -3, the same code as a
    // write that breaks off, and only the error text tells them apart.
    CTOCDTSConfiguration::GetInstance()->SetDBPath(_T("\\NAND_FLASH\\qxctoc\\Database\\C"));
    CTOCAuditLog entry;
    CString error;
    EXPECT_EQ(CTOCDTSWriteBuffer::GetInstance()->WriteAuditLog(&entry, error), -3);
    EXPECT_EQ(error, CString(_T("[E.01.0171] Unable to create the File for writing")));
}

// Global because the trace hook is a plain function pointer, which cannot carry a reference to a
// test's own variable. Whoever installs the hook clears the list first.
std::vector<CString> g_traces;
int RecordTrace(CString text) {
    g_traces.push_back(text);
    return 0;
}

// A packet that cannot be written whole (here the file size limit of the
// process, as a full flash disk would) fails with -3 and leaves no file, and
// only a packet that was written gets the timing trace.
TEST_F(WriteBufferTest, AFailedWriteLeavesNoFileAndNoTimingTrace) {
    CTOCQ750IniConfig::GetInstance()->FileRWTime = true;
    g_traces.clear();
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&RecordTrace);
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    CTOCAuditLog entry;
    // 4000 characters make the packet larger than the limit of 1024 bytes set below, so the file
    // can be created but not written whole.
    entry.m_strDescription = CString(std::string(4000, 'd'));
    CString error;
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails with an error instead, and that is the path under test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored for now. Checking it under the lowered limit could cut short the
    // test program's own output to a file, and an early return would leave the limit in force for
    // later tests.
    const int failed = queue->WriteAuditLog(&entry, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back only after the limit is lifted, so there is no moment at which a write over the
    // limit could end the process.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(failed, -3);
    EXPECT_EQ(error, CString(_T("[E.01.0172] Unable to write to the File")));
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
    EXPECT_TRUE(g_traces.empty());

    // The same entry now goes through, which shows that the failure came from the limit and that a
    // failed write does not block the buffer.
    EXPECT_EQ(queue->WriteAuditLog(&entry, error), 0);
    // The switch and the hook belong to the whole process, so they are reset before the first
    // ASSERT that could leave the test early.
    CTOCQ750IniConfig::GetInstance()->FileRWTime = false;
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    const std::vector<std::string> names = NamesIn(kQueuePath);
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(g_traces.size(), 1u);
    const CString expectedStart =
        _T("Elapse time to write '") + kQueuePath + CString(names[0]) + _T("' to DTS Buffer is ");
    // The elapsed time in the middle differs from run to run, so only the fixed text before it and
    // the 16 characters after it, line feed included, are compared.
    EXPECT_EQ(g_traces[0].Left(expectedStart.GetLength()), expectedStart);
    EXPECT_EQ(g_traces[0].Right(16), CString(_T(" milli seconds.\n")));
}

// The packet class does not load the CRDS sniff and pulse records (types 76
// and 77), so such a packet would reach the RSX PC without its data: both
// writes are refused and nothing is queued.
TEST_F(WriteBufferTest, CrdsResultsThePacketCannotCarryAreRefused) {
    CRingdownSniffResultsData sniff;
    CRingdownPulseResultsData pulse;
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    CString error;
    EXPECT_EQ(queue->WriteSmplSniffResultsData(&sniff, error), -3);
    // Find gives -1 when the text is absent, so this requires the message to name the refused data
    // type.
    EXPECT_NE(error.Find(_T("76")), -1) << error.ToUtf8();
    // Cleared so that the next check cannot pass or fail on text left over from the first refusal.
    error.Empty();
    EXPECT_EQ(queue->WriteSmplPulseResultsData(&pulse, error), -3);
    EXPECT_NE(error.Find(_T("77")), -1) << error.ToUtf8();
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
}

TEST_F(WriteBufferTest, WriteConfigLeavesNoFileToFail) {
    // Succeeds without queueing anything, so a 0 from this call is no sign of a new file.
    EXPECT_EQ(CTOCDTSWriteBuffer::GetInstance()->WriteConfig(), 0);
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
}

TEST_F(WriteBufferTest, InstrumentIdAndFolderAreTakenAtCreation) {
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    EXPECT_EQ(queue->GetDTSBufferPath(), kQueuePath);
    // A change to the configuration does not reach a write buffer that already exists; its own
    // setter does. The packet must therefore carry "TOC-9" and not "later".
    CTOCDTSConfiguration::GetInstance()->SetInstrumentID(_T("later"));
    queue->SetInstrumentId(_T("TOC-9"));
    const std::string name = QueueOne();
    EXPECT_EQ(LoadQueued(name)->m_strInstrumentID, CString(_T("TOC-9")));
}

TEST_F(WriteBufferTest, ConcurrentWritersNeverShareANumber) {
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own entry and error text, so the write buffer is the only thing the
        // writers share.
        writers.emplace_back([queue] {
            for (int i = 0; i < kEach; ++i) {
                CTOCAuditLog entry;
                CString error;
                EXPECT_EQ(queue->WriteAuditLog(&entry, error), 0);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const std::vector<std::string> names = NamesIn(kQueuePath);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kThreads * kEach));
    // The 100 files must carry exactly the numbers 1 to 100. The count alone would not prove it:
    // two files with the same number can still have different names through their time stamps.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(uplink::LeadingNumber(names[i]), i + 1);
    }
}

} // namespace
