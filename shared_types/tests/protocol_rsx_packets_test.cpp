/*
 * Checks the packets that carry result, log and signal records inside one archive image, including
 * images written for older versions. Filler functions set fields in stored order, note the values
 * expected, and are handed to shared helpers. A request packet picks the class of its single
 * record from the data type, while two group packets announce optional records by flags and a
 * third holds lists. For request packets, attached records stay with the caller, loaded ones
 * belong to the packet that loaded them, and copies share without owning.
 */
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include "envelope_samples.h"
#include "image_parts.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace record_test;

// The order of the calls is the stored order, and each Expect adds a value that f did not fill in
// itself. Here those are the data type, 0, and the closing record flag, also 0. A new stored field
// must be added at its place in this sequence.
void FillRequest(CTOCRSXRequestPacket& r, Filler& f) {
    f(r.m_strRequestType, r.m_strRequestSubType, r.m_strInstrumentID, r.m_nOxidationMode, r.m_dtTimeStamp);
    // A data type without a record class, so that the image ends with the flag.
    r.m_nDataType = TOC_DT_NONE;
    f.Expect(INT(0));
    f(r.m_strArg1, r.m_strArg2, r.m_strArg3, r.m_strArg4, r.m_strArg5, r.m_strArg6, r.m_strArg7);
    f.Expect(INT(0));
}

TEST(RsxRequestPacket, StoresEveryFieldAndReadsOlderVersions) {
    ExpectRecordBasics<CTOCRSXRequestPacket>(FillRequest);
    // Each rule names the first version that stores the field and the value it takes when an older
    // image is loaded. Arguments 3 to 5 begin with 54, argument 6 with 57 and argument 7 with 82;
    // a version 56 image therefore leaves arguments 6 and 7 empty.
    ExpectVersionRules<CTOCRSXRequestPacket>(
        FillRequest, {
                         FALLBACK_RULE(CTOCRSXRequestPacket, 54, m_strArg3, CString()),
                         FALLBACK_RULE(CTOCRSXRequestPacket, 54, m_strArg4, CString()),
                         FALLBACK_RULE(CTOCRSXRequestPacket, 54, m_strArg5, CString()),
                         FALLBACK_RULE(CTOCRSXRequestPacket, 57, m_strArg6, CString()),
                         FALLBACK_RULE(CTOCRSXRequestPacket, 82, m_strArg7, CString()),
                     });
}

TEST(RsxRequestPacket, CarriesItsDataRecordInline) {
    CTOCAuditLog entry;
    entry.CreateLog(3, _T("Q750"), COleDateTime(45000.0), _T("ann"), _T("x"));
    CTOCRSXRequestPacket packet;
    packet.m_nDataType = TOC_DT_AUDIT_LOG_ENTRY;
    packet.SetObject(&entry);
    const Bytes image = Store(packet);
    const Bytes entryImage = Store(entry);
    ASSERT_GT(image.size(), entryImage.size());
    EXPECT_EQ(Bytes(image.end() - static_cast<long>(entryImage.size()), image.end()), entryImage)
        << "no class tag before the record";

    CTOCRSXRequestPacket loaded;
    Load(loaded, image);
    auto* loadedEntry = dynamic_cast<CTOCAuditLog*>(loaded.GetObjectW());
    ASSERT_NE(loadedEntry, nullptr);
    EXPECT_EQ(Store(*loadedEntry), entryImage);
    EXPECT_TRUE(loaded.m_bDataPresent);
}

// Buffer files of older versions lack arguments; the record that follows the
// flag is still found.
TEST(RsxRequestPacket, OlderPacketsFindTheirRecordAfterFewerArguments) {
    CTOCAuditLog entry;
    entry.CreateLog(8, _T("Q750"), COleDateTime(45000.0), _T("ann"), _T("x"));
    CTOCRSXRequestPacket packet;
    packet.m_nDataType = TOC_DT_AUDIT_LOG_ENTRY;
    packet.m_strArg2 = _T("2");
    packet.m_strArg3 = _T("3");
    packet.m_strArg6 = _T("6");
    packet.m_strArg7 = _T("7");
    packet.SetObject(&entry);
    // 53 lies just below the first change, and the others are the versions at which arguments were
    // added. Reading one argument too many or too few would shift the flag and the record after
    // it, so finding the record intact also confirms the position.
    for (INT version : {53, 54, 57, 82}) {
        SCOPED_TRACE(version);
        CTOCRSXRequestPacket loaded;
        Load(loaded, Store(packet, version));
        EXPECT_EQ(loaded.m_strArg2, CString(u"2"));
        EXPECT_EQ(loaded.m_strArg3, version >= 54 ? CString(u"3") : CString());
        EXPECT_EQ(loaded.m_strArg6, version >= 57 ? CString(u"6") : CString());
        EXPECT_EQ(loaded.m_strArg7, version >= 82 ? CString(u"7") : CString());
        auto* loadedEntry = dynamic_cast<CTOCAuditLog*>(loaded.GetObjectW());
        ASSERT_NE(loadedEntry, nullptr);
        EXPECT_EQ(Store(*loadedEntry), Store(entry));
    }
}

TEST(RsxRequestPacket, DataTypeWithoutRecordClassLoadsWithoutRecord) {
    CTOCRawSignalDataBuffer buffer;
    buffer.AddData(1);
    CTOCRSXRequestPacket packet;
    // Type 3 has no row in the class table below, so the reader cannot create a record for
    // whatever was attached.
    packet.m_nDataType = static_cast<TOCDataType>(3);
    packet.SetObject(&buffer);
    CTOCRSXRequestPacket loaded;
    Load(loaded, Store(packet));
    EXPECT_EQ(loaded.GetObjectW(), nullptr);
    EXPECT_FALSE(loaded.m_bDataPresent);
}

TEST(RsxRequestPacket, EveryDataTypeCreatesItsClass) {
    const struct {
        INT type;
        const CRuntimeClass* recordClass;
    } table[] = {
        {1, RUNTIME_CLASS(CTOCResultHeader)},
        {2, RUNTIME_CLASS(CTOCSmplResultsHeader)},
        {4, RUNTIME_CLASS(CTOCSmplReplDetails)},
        {5, RUNTIME_CLASS(CTOCRSXSmplReplPacket)},
        {6, RUNTIME_CLASS(CTOCRSXResultConfigSeqPacket)},
        {15, RUNTIME_CLASS(CTOCAuditLog)},
        {20, RUNTIME_CLASS(CTOCRawSignalDataBuffer)},
        {21, RUNTIME_CLASS(TOCMethodStruct)},
        {22, RUNTIME_CLASS(CTOCRSXAnaSummaryListPacket)},
        {55, RUNTIME_CLASS(CTOCCalibVerDateUpdate)},
        {60, RUNTIME_CLASS(CTOCLIMSDataBuffer)},
        {71, RUNTIME_CLASS(CTOCCSVDataBuffer)},
    };
    // Counting over a range wider than the table catches a class given to a type that has no row:
    // 12 rows must mean 12 types with a class between -2 and 80.
    int withClass = 0;
    for (INT type = -2; type <= 80; ++type) {
        withClass += CTOCRSXRequestPacket::GetDataRecordClass(type) != nullptr;
    }
    EXPECT_EQ(withClass, static_cast<int>(std::size(table)));
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ASSERT_EQ(CTOCRSXRequestPacket::GetDataRecordClass(row.type), row.recordClass);
        std::unique_ptr<CObject> record(row.recordClass->CreateObject());
        CTOCRSXRequestPacket packet;
        packet.m_nDataType = static_cast<TOCDataType>(row.type);
        packet.SetObject(record.get());
        const Bytes image = Store(packet);
        CTOCRSXRequestPacket loaded;
        Load(loaded, image);
        ASSERT_NE(loaded.GetObjectW(), nullptr);
        EXPECT_EQ(loaded.GetObjectW()->GetRuntimeClass(), row.recordClass);
        EXPECT_EQ(Store(loaded), image);
    }
}

TEST(RsxRequestPacket, DataTypeNamesComeFromTheHostTexts) {
    // Names are looked up in the module selected here, and the choice stays in force after this
    // test.
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName));
    CTOCRSXRequestPacket packet;
    for (const auto& row : envelope_samples::kDataTypeNames) {
        packet.m_nDataType = static_cast<TOCDataType>(row.type);
        EXPECT_EQ(packet.GetDataType(), CString(row.name)) << row.type;
    }
}

// The panel build reads the same names under its own numbers.
TEST(RsxRequestPacket, PanelTextsHoldTheDataTypeNames) {
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kPanelTextIds.moduleName));
    const struct {
        UINT id;
        const char16_t* name;
    } names[] = {
        {57550, u"Result Header"},
        {57556, u"Sample Result Header"},
        {57555, u"Sample Replicate Detail"},
        {57551, u"Result Header, Sequence Header and Config"},
        {57475, u"Audit Log"},
        {57544, u"Raw Signal Data"},
        {57511, u"Method "},
        {57476, u"Calibration Detail"},
        {57477, u"Calibration Version Date Update"},
        {57662, u"LIMS Data"},
        {57783, u"CSV Data"},
        {57462, u"[Bad Data Type]"},
    };
    for (const auto& row : names) {
        EXPECT_EQ(TOCGenUtil::LoadStringW(row.id), CString(row.name)) << row.id;
    }
    // Puts the host texts back for the tests that follow. The loop uses EXPECT, which does not
    // leave the test on a mismatch, so this line is still reached.
    TOCGenUtil::SetResourceModule(kTextIds.moduleName);
}

TEST(RsxRequestPacket, LoadedRecordIsOwnedAttachedOneIsNotAndCopiesNeverOwn) {
    auto entry = std::make_unique<CTOCAuditLog>();
    Bytes image;
    {
        CTOCRSXRequestPacket packet;
        packet.m_nDataType = TOC_DT_AUDIT_LOG_ENTRY;
        packet.SetObject(entry.get());
        image = Store(packet);
        CTOCRSXRequestPacket copy(packet);
        EXPECT_EQ(copy.GetObjectW(), entry.get());
    }
    entry->m_lLogID = 4; // still alive: neither the packet nor its copy deleted it

    // The loaded record goes with the packet that loaded it, once; the sanitizer
    // reports a double delete or a leak.
    auto loaded = std::make_unique<CTOCRSXRequestPacket>();
    Load(*loaded, image);
    CTOCRSXRequestPacket copy(*loaded);
    CTOCRSXRequestPacket assigned;
    assigned = *loaded;
    EXPECT_EQ(assigned.GetObjectW(), loaded->GetObjectW());
    // Deletes the record, so copy and assigned are left with the address of something that is
    // gone. The load that follows must overwrite that address without using or deleting it, and
    // assigned then owns the new record; copy only has to be destroyed without a delete.
    loaded.reset();
    Load(assigned, image); // replaces the shared pointer without deleting it
    EXPECT_NE(assigned.GetObjectW(), nullptr);
}

void FillSummaryList(CTOCRSXAnaSummaryListPacket& r, Filler& f) {
    f(r.m_strMethodName, r.m_nMethodKind);
    // Both lists are empty in this record, and each is stored as a zero WORD.
    f.Expect(WORD(0), WORD(0));
}

TEST(RsxGroupPackets, ReplicatePacketCarriesPresentRecordsInOrder) {
    CTOCSmplReplDetails details;
    CTOCActiveSequenceRow row;
    CTOCRSXSmplReplPacket packet;
    packet.SetSmplReplObject(&details);
    packet.SetActiveSeqRowObject(&row);
    ImageWriter expected;
    // After the INT 84 comes one flag each for the sample, the replicate and the active sequence
    // row. The sample is not set, so its flag is 0 and no bytes are stored for it; the two other
    // records then follow in flag order.
    expected(INT(84), INT(0), INT(1), INT(1));
    const Bytes head = expected.Take();
    Bytes image = Store(packet);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + static_cast<long>(head.size())), head);
    Bytes tail = head;
    for (const Bytes& part : {Store(details), Store(row)}) {
        tail.insert(tail.end(), part.begin(), part.end());
    }
    EXPECT_EQ(image, tail);

    {
        CTOCRSXSmplReplPacket loaded;
        Load(loaded, image);
        EXPECT_EQ(loaded.GetSmplObject(), nullptr);
        ASSERT_NE(loaded.GetSmplReplObject(), nullptr);
        ASSERT_NE(loaded.GetActiveSeqRowObject(), nullptr);
        EXPECT_EQ(Store(loaded), image);
        CTOCRSXSmplReplPacket copy(loaded);
        EXPECT_EQ(copy.GetSmplReplObject(), loaded.GetSmplReplObject());
    } // the loaded records go here, once

    // Taking the replicate out clears only its own flag, and the row then follows the flags
    // directly.
    packet.SetSmplReplObject(nullptr);
    EXPECT_EQ(Store(packet), ImageWriter()(INT(84), INT(0), INT(0), INT(1)).Take() + Store(row));
}

TEST(RsxGroupPackets, ResultConfigPacketFlagsAndVersions) {
    CTOCResultHeader result;
    CTOCRSXResultConfigSeqPacket packet;
    packet.SetResultHeaderObject(&result);
    const Bytes image = Store(packet);
    ImageWriter expected;
    // Only the first flag after 84 is set, for the result header. The INT 1 and the UINT 30 come
    // after the record, not with the leading values; they match the show-SOM and scaling-factor
    // values that the old packet below ends up with.
    expected(INT(84), INT(1), INT(0), INT(0), INT(0), INT(0), INT(0), INT(0), INT(0), INT(0), SHORT(0), 0.0);
    Bytes whole = expected.Take() + Store(result) + ImageWriter()(INT(1), UINT(30)).Take();
    EXPECT_EQ(image, whole);

    CTOCLinearizationInfo info;
    packet.SetTOCLinearizationInfo(&info);
    // These values differ from what a fresh packet holds, so each one read back must have come
    // from the image.
    packet.SetTypeOfNDIR(2);
    packet.SetSOMCarbonContent(58.0);
    packet.SetIsShowSOM(FALSE);
    packet.SetTNbGraphicalScalingFactor(45);
    CTOCRSXResultConfigSeqPacket current;
    Load(current, Store(packet));
    EXPECT_NE(current.GetTOCLinearizationInfo(), nullptr);
    EXPECT_EQ(current.GetTypeOfNDIR(), 2);
    EXPECT_EQ(current.GetSOMCarbonContent(), 58.0);
    EXPECT_EQ(current.GetIsShowSOM(), FALSE);
    EXPECT_EQ(current.GetTNbGraphicalScalingFactor(), 45u);
    EXPECT_EQ(Store(current), Store(packet));

    CTOCRSXResultConfigSeqPacket old;
    // 12.0 is not the 58.0 set in packet, so it can only remain if the load leaves the field
    // alone. The other values come out as 0, TRUE and 30 instead of the 2, FALSE and 45 set there.
    old.SetSOMCarbonContent(12.0);
    Load(old, Store(packet, 66));
    EXPECT_EQ(old.GetTOCLinearizationInfo(), nullptr);
    EXPECT_NE(old.GetResultHeaderObject(), nullptr);
    EXPECT_EQ(old.GetTypeOfNDIR(), 0);
    EXPECT_EQ(old.GetSOMCarbonContent(), 12.0) << "kept when the image lacks it";
    EXPECT_EQ(old.GetIsShowSOM(), TRUE);
    EXPECT_EQ(old.GetTNbGraphicalScalingFactor(), 30u);

    const Bytes full = Store(current);
    // Steps of 7 bytes are out of line with the field sizes, so the cuts fall at varying places
    // inside the fields without trying each length.
    for (std::size_t length = 0; length < full.size(); length += 7) {
        CTOCRSXResultConfigSeqPacket truncated;
        EXPECT_THROW(Load(truncated, Bytes(full.begin(), full.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

TEST(RsxGroupPackets, SummaryListPacketOwnsItsListsAndAppendsOnLoad) {
    ExpectRecordBasics<CTOCRSXAnaSummaryListPacket>(FillSummaryList);
    CTOCRSXAnaSummaryListPacket packet;
    packet.m_strMethodName = _T("NPOC");
    // The test does not delete the two items added here; that is left to the packet.
    packet.m_listCalibSummary.AddTail(new TOCMthCalibSummary);
    packet.m_listCalibAnaStruct.AddTail(new TOCMthCalibAnaStruct);
    const Bytes image = Store(packet);
    CTOCRSXAnaSummaryListPacket copy(packet);
    EXPECT_EQ(Store(copy), image);
    // The copy already has one calibration summary and the image brings another, which makes two:
    // loading adds to the list and does not empty it first.
    Load(copy, image);
    EXPECT_EQ(copy.m_listCalibSummary.GetCount(), 2);

    CTOCRSXAnaSummaryListPacket old;
    old.m_nMethodKind = 1;
    Load(old, Store(packet, 65));
    EXPECT_EQ(old.m_nMethodKind, 1) << "kept when the image lacks it";
}

} // namespace
