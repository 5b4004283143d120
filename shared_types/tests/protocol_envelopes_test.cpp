/*
 * Checks the request and response envelopes byte for byte and by what happens to the payload
 * record they carry. A packet is filled, its payload attached with SetData, stored with
 * StoreObject and loaded into a second packet, whose fields, payload and flags are then compared.
 * On loading, the type number and the side, request or response, decide which class is created;
 * without a class the envelope loads with no payload. Reading into a record attached beforehand
 * bypasses that choice, and the delete flags settle whether a packet destroys its payload.
 */
#include "shared_types/protocol/envelopes.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/users.h"

#include "envelope_samples.h"
#include "image_parts.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using envelope_samples::LoadObject;
using envelope_samples::StoreObject;
using record_test::Bytes;
using record_test::ImageWriter;
using record_test::operator+;

// Spells out the expected bytes of the packet that Request builds, up to and including the payload
// flag. The order is the stored order: three strings, oxidation mode, type, service, command, the
// five arguments and the flag. Only the type and the flag vary, so a change to the values in
// Request has to be repeated here.
Bytes RequestHead(INT type, BOOL present) {
    return ImageWriter()(CString(u"ann"), CString(), CString(u"tok"), INT(2), type, CString(u"CORE"),
                         CString(u"Run"), CString(u"1"), CString(), CString(), CString(), CString(u"5"),
                         present)
        .Take();
}

CTOCRequestPacket Request(INT type) {
    CTOCRequestPacket request;
    request.m_strUserID = _T("ann");
    request.m_strRegistrationToken = _T("tok");
    request.m_nOxidationMode = OXIDATION_MODE_COMBUSTION;
    request.m_nPayloadType = static_cast<TOCDataType>(type);
    request.m_strService = _T("CORE");
    request.m_strCommand = _T("Run");
    request.m_strArg1 = _T("1");
    request.m_strArg5 = _T("5");
    return request;
}

TEST(Envelopes, RequestImageWithoutPayloadEndsWithTheFlag) {
    CTOCRequestPacket request = Request(0);
    // Nothing was attached, so the flag is 0 and no byte follows it.
    const Bytes image = StoreObject(request);
    EXPECT_EQ(image, RequestHead(0, 0));
    CTOCRequestPacket loaded;
    LoadObject(loaded, image);
    EXPECT_EQ(loaded.GetData(), nullptr);
    EXPECT_EQ(StoreObject(loaded), image);
}

TEST(Envelopes, ResponseImageLayout) {
    CTOCResponsePacket response;
    response.m_strInstrumentID = _T("Q");
    response.m_nOxidationMode = OXIDATION_MODE_SOLIDS;
    response.m_nPayloadType = TOC_DT_LOCAL_USER;
    response.m_strResult5 = _T("token");
    response.m_strErrorText = _T("e");
    response.m_nResultCode = -4;
    CTOCLocalUser user;
    response.SetData(&user);
    // The mode is stored as 3, the type as 10 and the flag as 1, each as an INT, with the negative
    // result code just before the flag. The user record follows directly, with no class name in
    // between, so the reader has only the type number and its own side to choose the class by.
    EXPECT_EQ(StoreObject(response),
              ImageWriter()(CString(u"Q"), INT(3), INT(10), CString(), CString(), CString(), CString(),
                            CString(u"token"), CString(u"e"), INT(-4), INT(1))
                      .Take() +
                  StoreObject(user));
}

TEST(Envelopes, TypeWithoutClassOnTheLoadingSideLoadsWithoutPayload) {
    CStringArray names;
    names.Add(_T("a"));
    // This type has a class on the response side only, row 18 of the table below, so the same
    // array is dropped by one envelope and restored by the other.
    CTOCRequestPacket request = Request(TOC_DT_STRING_ARRAY);
    request.SetData(&names);
    CTOCRequestPacket loadedRequest;
    LoadObject(loadedRequest, StoreObject(request));
    EXPECT_EQ(loadedRequest.GetData(), nullptr);
    EXPECT_FALSE(loadedRequest.m_bPayloadPresent);

    CTOCResponsePacket response;
    response.m_nPayloadType = TOC_DT_STRING_ARRAY;
    response.SetData(&names);
    CTOCResponsePacket loadedResponse;
    LoadObject(loadedResponse, StoreObject(response));
    auto* loadedNames = dynamic_cast<CStringArray*>(loadedResponse.GetData());
    ASSERT_NE(loadedNames, nullptr);
    EXPECT_EQ(loadedNames->GetAt(0), CString(u"a"));
}

// Types outside the table, such as 76 and 77 that the panel reads into
// records it supplies, load as envelopes without payload when nothing is
// attached; the bytes that follow stay unread.
TEST(Envelopes, TypeOutsideTheTableLoadsWithoutPayload) {
    for (INT type : {0, 1, 76, 77, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(type);
        Bytes image = RequestHead(type, 1);
        // One byte after the flag plays the part of a payload of unknown layout. The packet cannot
        // tell how long such a payload is, so loading has to stop at the flag.
        image.push_back(0);
        CTOCRequestPacket request;
        LoadObject(request, image);
        EXPECT_EQ(request.GetData(), nullptr);
        EXPECT_FALSE(request.m_bPayloadPresent);
        EXPECT_FALSE(request.m_bLoaded);
        EXPECT_EQ(request.m_strArg5, CString(u"5")) << "the fields before the payload are read";
        EXPECT_EQ(StoreObject(request), RequestHead(type, 0));
    }
    CTOCResponsePacket response;
    response.m_nPayloadType = static_cast<TOCDataType>(76);
    response.m_nResultCode = -2;
    CTOCLocalUser user;
    response.SetData(&user);
    CTOCResponsePacket loaded;
    LoadObject(loaded, StoreObject(response));
    EXPECT_EQ(loaded.GetData(), nullptr);
    EXPECT_FALSE(loaded.m_bPayloadPresent);
    EXPECT_EQ(loaded.m_nResultCode, -2);
}

TEST(Envelopes, ReadIntoFillsTheAttachedRecordWhateverTheType) {
    CTOCLocalUser sent;
    sent.m_strUserID = _T("ann");
    CTOCResponsePacket response;
    response.m_nPayloadType = TOC_DT_LOCAL_GROUPS; // names another class
    response.SetData(&sent);
    const Bytes image = StoreObject(response);

    CTOCLocalUser target;
    {
        // The reader is destroyed at the end of this block, before target is checked, so that its
        // destructor is part of the test.
        CTOCResponsePacket reader;
        reader.SetData(&target);
        // Tells the load to fill the attached record instead of creating one from the type.
        // m_bLoaded then stays FALSE, so the destructor leaves the record alone.
        reader.m_bReadInto = TRUE;
        LoadObject(reader, image);
        EXPECT_EQ(reader.GetData(), &target);
        EXPECT_FALSE(reader.m_bLoaded);
    }
    EXPECT_EQ(target.m_strUserID, CString(u"ann")) << "filled, and not deleted with the envelope";

    // Without a payload the attached record is forgotten, not touched.
    response.SetData(nullptr);
    CTOCResponsePacket reader;
    reader.SetData(&target);
    reader.m_bReadInto = TRUE;
    // The image now carries flag 0, so the reader must drop its pointer; otherwise GetData would
    // present the old content of target as received data.
    LoadObject(reader, StoreObject(response));
    EXPECT_EQ(reader.GetData(), nullptr);
    EXPECT_EQ(target.m_strUserID, CString(u"ann"));
}

// By default a packet deletes a payload it loaded and leaves one that was attached. The cases
// below cover both defaults, then copies, then the two switches that change them.
TEST(Envelopes, OwnershipOfLoadedAndAttachedPayloads) {
    auto attached = std::make_unique<CTOCLocalUser>();
    CTOCRequestPacket request = Request(TOC_DT_LOCAL_USER);
    request.SetData(attached.get());
    const Bytes image = StoreObject(request);
    {
        CTOCRequestPacket holder;
        holder.SetData(attached.get());
    }
    attached->m_bEnabled = TRUE; // alive

    {
        CTOCRequestPacket loaded;
        LoadObject(loaded, image);
        EXPECT_TRUE(loaded.m_bLoaded);
        // Copies share the payload and never delete it: the sanitizer reports
        // a double delete otherwise.
        CTOCRequestPacket copy(loaded);
        // Destructors run in reverse order, so assigned and copy go before loaded, the one packet
        // that deletes the shared record.
        CTOCRequestPacket assigned;
        assigned = loaded;
        EXPECT_EQ(copy.GetData(), loaded.GetData());
        EXPECT_FALSE(copy.m_bLoaded);
        EXPECT_FALSE(assigned.m_bDeleteAlways);
    }

    // With delete-loaded off the caller takes the loaded payload.
    CObject* taken = nullptr;
    {
        CTOCResponsePacket response(FALSE);
        CTOCResponsePacket source;
        source.m_nPayloadType = TOC_DT_LOCAL_USER;
        source.SetData(attached.get());
        LoadObject(response, StoreObject(source));
        taken = response.GetData();
        ASSERT_NE(taken, nullptr);
    }
    delete taken;

    // Delete-always deletes an attached payload too.
    CTOCRequestPacket owning;
    owning.m_bDeleteAlways = TRUE;
    // No other pointer to this record is kept, so it leaks unless the destructor of owning frees
    // it.
    owning.SetData(new CTOCLocalUser);
}

// A copy starts with the flag FALSE although its source has TRUE, and an assignment leaves the
// flag of its target at TRUE although the source has FALSE. The flag thus stays with the packet it
// was set on.
TEST(Envelopes, ReadIntoFlagIsNotCopied) {
    CTOCResponsePacket response;
    response.m_bReadInto = TRUE;
    CTOCResponsePacket copy(response);
    EXPECT_FALSE(copy.m_bReadInto);
    CTOCResponsePacket target;
    target.m_bReadInto = TRUE;
    target = CTOCResponsePacket();
    EXPECT_TRUE(target.m_bReadInto);
}

TEST(Envelopes, TruncatedImagesFailAndLeaveNothingBehind) {
    CTOCLocalUsersHeader users;
    // A list header with one user makes the payload nested, so the cuts fall in the envelope
    // fields, in the list and inside the user. The test does not delete the user itself; that is
    // left to the header.
    users.m_list.AddTail(new CTOCLocalUser);
    CTOCRequestPacket request = Request(TOC_DT_LOCAL_USERS);
    request.SetData(&users);
    const Bytes image = StoreObject(request);
    // Every proper prefix is tried, from no bytes to one byte short of the image. A cut just after
    // the flag must fail too, because the flag promises a record.
    for (std::size_t length = 0; length < image.size(); ++length) {
        CTOCRequestPacket truncated;
        EXPECT_THROW(LoadObject(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

// The class each side of each type carries, as the protocol defines them; the
// containers are named by their C++ types.
std::map<INT, std::pair<std::string, std::string>> ExpectedClasses() {
    const std::string strings = typeid(CStringArray).name();
    const std::string values = typeid(CTOCValueList).name();
    const std::string logList = typeid(CTOCInstrumentLogList).name();
    const std::string rowList = typeid(CTOCSequenceRowList).name();
    // In each row the first name is the request side and the second the response side; an empty
    // name means no class there. Types missing from the map, such as 3 or 73, have none on either
    // side. Rows 16, 17, 61 and 74 serve requests only, rows 4, 8, 18, 19, 57 and 67 responses
    // only.
    std::map<INT, std::pair<std::string, std::string>> classes = {
        {2, {"CTOCSmplResultsHeader", "CTOCSmplResultsHeader"}},
        {4, {"", "CTOCSmplReplDetails"}},
        {7, {"CNetworkSettings", "CNetworkSettings"}},
        {8, {"", "CTOCRunLogStruct"}},
        {9, {"CTOCSystemInfo", "CTOCSystemInfo"}},
        {10, {"CTOCLocalUser", "CTOCLocalUser"}},
        {11, {"CTOCLocalUsersHeader", "CTOCLocalUsersHeader"}},
        {12, {"CTOCLocalGroupHeader", "CTOCLocalGroupHeader"}},
        {13, {"CTOCLocalAuditPolicy", "CTOCLocalAuditPolicy"}},
        {14, {"CTOCLocalAuditPolicyHeader", "CTOCLocalAuditPolicyHeader"}},
        {16, {"CTOCCnfgSyringePumpHeader", ""}},
        {17, {"CTOCCnfgSyringePump", ""}},
        {18, {"", strings}},
        {19, {"", rowList}},
        {21, {"TOCMethodStruct", "TOCMethodStruct"}},
        {23, {logList, logList}},
        {24, {"CTOCInstrumentLogStruct", "CTOCInstrumentLogStruct"}},
        {25, {"CTOCLeakTestSettings", "CTOCLeakTestSettings"}},
        {26, {"CTOCSelfTest", "CTOCSelfTest"}},
        {27, {"CTOCLeakTestStruct", "CTOCLeakTestStruct"}},
        {28, {"CTOCMethodKeyInfoHeader", "CTOCMethodKeyInfoHeader"}},
        {29, {"TOCConfigStruct", "TOCConfigStruct"}},
        {30, {"CTOCCnfgCO2Detector", "CTOCCnfgCO2Detector"}},
        {31, {"CTOCCnfgEpcModules", "CTOCCnfgEpcModules"}},
        {32, {"CTOCCnfgEfcModules", "CTOCCnfgEfcModules"}},
        {33, {"CTOCCnfgPreferences", "CTOCCnfgPreferences"}},
        {34, {"CTOCCnfgXyzAS", "CTOCCnfgXyzAS"}},
        {35, {"CTOCCnfgRotaryAS", "CTOCCnfgRotaryAS"}},
        {36, {"CTOCCnfgAtLineAS", "CTOCCnfgAtLineAS"}},
        {37, {"CTOCCnfgMnlSyringe", "CTOCCnfgMnlSyringe"}},
        {38, {"CTOCCnfgSipper", "CTOCCnfgSipper"}},
        {39, {"CTOCSequence", "CTOCSequence"}},
        {40, {"CTOCSampleID", "CTOCSampleID"}},
        {41, {"CTOCActiveSequence", "CTOCActiveSequence"}},
        {42, {strings, strings}},
        {43, {"CTOCCnfgCO2Trap", "CTOCCnfgCO2Trap"}},
        {44, {"CTOCCnfgReminders", "CTOCCnfgReminders"}},
        {45, {"CTOCCnfgHeatedZones", "CTOCCnfgHeatedZones"}},
        {46, {"CTOCCnfgPOCModule", "CTOCCnfgPOCModule"}},
        {47, {"CTOCCnfgAutoStartup", "CTOCCnfgAutoStartup"}},
        {48, {"CTOCCnfgLIMSSettings", "CTOCCnfgLIMSSettings"}},
        {49, {"CTOCCnfgPreferences", "CTOCCnfgPreferences"}},
        {50, {"CTOCHeaterTemp", "CTOCHeaterTemp"}},
        {51, {"CTOCInstrumentLogSetting", "CTOCInstrumentLogSetting"}},
        {52, {"CTOCCounterData", "CTOCCounterData"}},
        {53, {values, values}},
        {54, {"CTOCCnfgTNbModule", "CTOCCnfgTNbModule"}},
        {57, {"", "CTOCRunLogHeader"}},
        {58, {"CTOCCnfgGeneralOption", "CTOCCnfgGeneralOption"}},
        {59, {"CTOCCnfgDTSSettings", "CTOCCnfgDTSSettings"}},
        {61, {"CDeviceConfigGeneralSettings", ""}},
        {62, {"CTOCCnfgSolids", "CTOCCnfgSolids"}},
        {63, {"CTOCCnfgDrainSettings", "CTOCCnfgDrainSettings"}},
        {64, {"CTOCCnfgEPCEFCSettings", "CTOCCnfgEPCEFCSettings"}},
        {65, {"CTOCCnfgPeakSettings", "CTOCCnfgPeakSettings"}},
        {66, {"CTOCCnfgPrinterSettings", "CTOCCnfgPrinterSettings"}},
        {67, {"", "CTOCAuditLogHeader"}},
        {68, {"CTOCCnfgRWRBSettings", "CTOCCnfgRWRBSettings"}},
        {69, {"CDeviceConfigOtherSettings", "CDeviceConfigOtherSettings"}},
        {70, {"CTOCCnfgCSVSettings", "CTOCCnfgCSVSettings"}},
        {72, {"CEFCCarrierGasMode", "CEFCCarrierGasMode"}},
        {74, {"CRingdownCRDCommand", ""}},
        {75, {"CTOCCnfgSolidsRingdown", "CTOCCnfgSolidsRingdown"}},
    };
    return classes;
}

// Every type 2 to 75: an envelope carrying a record of the type's class loads
// back as that class with the same image; a side without a class loads the
// envelope without payload. (The other build reads these images too: see the
// envelope_images tests.)
TEST(Envelopes, EveryPayloadTypeRoundTripsOnBothSides) {
    const auto expected = ExpectedClasses();
    for (INT type = payload_types::kFirst; type <= payload_types::kLast; ++type) {
        for (EnvelopeSide side : {EnvelopeSide::request, EnvelopeSide::response}) {
            const bool request = side == EnvelopeSide::request;
            SCOPED_TRACE(std::to_string(type) + (request ? " request" : " response"));
            const auto row = expected.find(type);
            // A missing row and an empty name mean the same, so MakePayload must return null for
            // both.
            const std::string wanted =
                row == expected.end() ? "" : (request ? row->second.first : row->second.second);
            std::unique_ptr<CObject> payload = envelope_samples::MakePayload(type, side);
            ASSERT_EQ(payload != nullptr ? envelope_samples::ClassName(*payload) : "", wanted);
            if (payload == nullptr) {
                // Any record sent under this type is dropped on this side.
                CTOCLocalGroup stray;
                // For example, a group sent as a request of type 4 must not appear on loading,
                // since type 4 has a class for responses only.
                std::unique_ptr<CObject> envelope = envelope_samples::MakeEnvelope(side, type, &stray);
                const envelope_samples::Loaded loaded =
                    envelope_samples::LoadEnvelope(side, StoreObject(*envelope));
                EXPECT_TRUE(loaded.payloadClass.empty());
                continue;
            }
            std::unique_ptr<CObject> envelope = envelope_samples::MakeEnvelope(side, type, payload.get());
            const Bytes image = StoreObject(*envelope);
            const envelope_samples::Loaded loaded = envelope_samples::LoadEnvelope(side, image);
            EXPECT_EQ(loaded.payloadClass, wanted);
            // Equal bytes show that the stored content survived the load as well, which the class
            // name alone would not.
            EXPECT_EQ(loaded.restored, image);
        }
    }
}

} // namespace
