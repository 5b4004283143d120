#pragma once

// Envelopes of every payload type, each carrying a record of its type, and
// the file through which one build hands their images to the other build.
// Used by the envelope tests and by the image writer of each build.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/mem_file.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/run_log.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/users.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace envelope_samples {

using Bytes = std::vector<BYTE>;

struct Sample {
    INT type;
    EnvelopeSide side;
    std::string payloadClass;
    Bytes image;
};

// The class tag name of a record; the C++ type of a container payload.
inline std::string ClassName(const CObject& payload) {
    const CRuntimeClass* runtimeClass = payload.GetRuntimeClass();
    return runtimeClass != RUNTIME_CLASS(CObject) ? runtimeClass->m_lpszClassName : typeid(payload).name();
}

// Values that differ from the defaults, so that a field one build failed to
// read would show. Records without an entry here travel with their defaults;
// their own tests cover every field.
inline void Decorate(CObject& payload) {
    const CString text(_T("d\u00e9cor\u00e9"));
    if (auto* strings = dynamic_cast<CStringArray*>(&payload)) {
        strings->Add(_T("alpha"));
        strings->Add(text);
    } else if (auto* values = dynamic_cast<CTOCValueList*>(&payload)) {
        values->AddTail(44);
        values->AddTail(-52);
    } else if (auto* logs = dynamic_cast<CTOCInstrumentLogList*>(&payload)) {
        for (int i = 0; i < 2; ++i) {
            auto* entry = new CTOCInstrumentLogStruct;
            entry->m_strComment = text;
            entry->nEntryCode = 7 + i;
            logs->AddTail(entry);
        }
    } else if (auto* rows = dynamic_cast<CTOCSequenceRowList*>(&payload)) {
        for (int i = 0; i < 2; ++i) {
            auto* row = new CTOCSequenceRow;
            row->strSmplID = text;
            row->usReps = static_cast<unsigned short>(3 + i);
            rows->AddTail(row);
        }
    } else if (auto* user = dynamic_cast<CTOCLocalUser*>(&payload)) {
        user->m_strUserID = text;
        user->m_strPassword = _T("$argon2id$v=19$...");
        user->m_bEnabled = TRUE;
    } else if (auto* users = dynamic_cast<CTOCLocalUsersHeader*>(&payload)) {
        users->m_list.AddTail(new CTOCLocalUser);
        users->m_list.AddTail(new CTOCLocalUser);
        users->m_list.GetTail()->m_strGroupID = text;
    } else if (auto* groups = dynamic_cast<CTOCLocalGroupHeader*>(&payload)) {
        groups->m_list.AddTail(new CTOCLocalGroup);
        groups->m_list.GetHead()->m_dwPermissionMask = TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG;
    } else if (auto* policy = dynamic_cast<CTOCLocalAuditPolicy*>(&payload)) {
        policy->m_strPolicyName = text;
        policy->m_nAuditLevel = 3;
    } else if (auto* policies = dynamic_cast<CTOCLocalAuditPolicyHeader*>(&payload)) {
        policies->m_list.AddTail(new CTOCLocalAuditPolicy);
        policies->m_list.GetHead()->m_dwAuditBitMask = 0x3FFFFFF;
    } else if (auto* runLog = dynamic_cast<CTOCRunLogStruct*>(&payload)) {
        runLog->CreateLog(12, RUNLOG_ERROR, COleDateTime(45000.5), _T("admin"), _T("[W.01.0482] text"));
    } else if (auto* runLogs = dynamic_cast<CTOCRunLogHeader*>(&payload)) {
        runLogs->m_listRunLog.AddTail(new CTOCRunLogStruct);
        runLogs->m_listRunLog.GetHead()->nRunLogID = 5;
    } else if (auto* auditLogs = dynamic_cast<CTOCAuditLogHeader*>(&payload)) {
        auditLogs->m_listAuditLog.AddTail(new CTOCAuditLog);
        auditLogs->m_listAuditLog.GetHead()->m_strDescription = text;
    } else if (auto* method = dynamic_cast<TOCMethodStruct*>(&payload)) {
        method->strName = text;
    } else if (auto* config = dynamic_cast<TOCConfigStruct*>(&payload)) {
        config->strName = text;
    } else if (auto* logEntry = dynamic_cast<CTOCInstrumentLogStruct*>(&payload)) {
        logEntry->m_strComment = text;
    } else if (auto* info = dynamic_cast<CTOCSystemInfo*>(&payload)) {
        info->m_strFirmwareVer = text;
    }
}

// A decorated record of the class that `type` names on `side`; null when
// that side has none.
inline std::unique_ptr<CObject> MakePayload(INT type, EnvelopeSide side) {
    const payload_types::CreateFunction create = payload_types::Creator(type, side);
    if (create == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CObject> payload(create());
    Decorate(*payload);
    return payload;
}

// The display name of each RSX data type, as both builds show it (each from
// its own text module), and of some types that name none.
struct DataTypeName {
    INT type;
    const char16_t* name;
};

inline constexpr DataTypeName kDataTypeNames[] = {
    {1, u"Result Header"},
    {2, u"Sample Result Header"},
    {4, u"Sample Replicate Detail"},
    {5, u"Sample Replicate Detail"},
    {6, u"Result Header, Sequence Header and Config"},
    {15, u"Audit Log"},
    {20, u"Raw Signal Data"},
    {21, u"Method "},
    {22, u"Calibration Detail"},
    {55, u"Calibration Version Date Update"},
    {60, u"LIMS Data"},
    {71, u"CSV Data"},
    {0, u"[Bad Data Type]"},
    {3, u"[Bad Data Type]"},
    {76, u"[Bad Data Type]"},
    {-1, u"[Bad Data Type]"},
};

inline Bytes ReadAll(CMemFile& file) {
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

// Images of records whether or not they have a format version.
inline Bytes StoreObject(CObject& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    return ReadAll(file);
}

inline void LoadObject(CObject& record, Bytes bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    record.Serialize(ar);
}

// An envelope of `side` with the payload attached and some header values.
inline std::unique_ptr<CObject> MakeEnvelope(EnvelopeSide side, INT type, CObject* payload) {
    if (side == EnvelopeSide::request) {
        auto request = std::make_unique<CTOCRequestPacket>();
        request->m_strUserID = _T("admin");
        request->m_strService = _T("LOCALDB");
        request->m_strCommand = _T("Store");
        request->m_strArg5 = _T("comment");
        request->m_nOxidationMode = OXIDATION_MODE_COMBUSTION;
        request->m_nPayloadType = static_cast<TOCDataType>(type);
        request->SetData(payload);
        return request;
    }
    auto response = std::make_unique<CTOCResponsePacket>();
    response->m_strInstrumentID = _T("Q750-0001");
    response->m_strResult5 = _T("token");
    response->m_strErrorText = _T("none");
    response->m_nResultCode = -3;
    response->m_nPayloadType = static_cast<TOCDataType>(type);
    response->SetData(payload);
    return response;
}

inline CObject* PayloadOf(CObject& envelope) {
    if (auto* request = dynamic_cast<CTOCRequestPacket*>(&envelope)) {
        return request->GetData();
    }
    return dynamic_cast<CTOCResponsePacket&>(envelope).GetData();
}

// Every type of the table on both sides where that side has a class.
inline std::vector<Sample> MakeAll() {
    std::vector<Sample> samples;
    for (INT type = payload_types::kFirst; type <= payload_types::kLast; ++type) {
        for (EnvelopeSide side : {EnvelopeSide::request, EnvelopeSide::response}) {
            std::unique_ptr<CObject> payload = MakePayload(type, side);
            if (payload == nullptr) {
                continue;
            }
            std::unique_ptr<CObject> envelope = MakeEnvelope(side, type, payload.get());
            samples.push_back({type, side, ClassName(*payload), StoreObject(*envelope)});
        }
    }
    return samples;
}

// What this build makes of an image: the payload's class (empty when none)
// and the image it stores again.
struct Loaded {
    std::string payloadClass;
    Bytes restored;
};

inline Loaded LoadEnvelope(EnvelopeSide side, const Bytes& image) {
    std::unique_ptr<CObject> envelope = MakeEnvelope(side, 0, nullptr);
    LoadObject(*envelope, image);
    const CObject* payload = PayloadOf(*envelope);
    return {payload != nullptr ? ClassName(*payload) : std::string(), StoreObject(*envelope)};
}

// File form: per sample the type, the side (0 request, 1 response), the
// class name and the image, each length-prefixed with 32 bits.
inline void WriteFile(const std::string& path, const std::vector<Sample>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto put32 = [&out](std::uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
    for (const Sample& sample : samples) {
        put32(static_cast<std::uint32_t>(sample.type));
        put32(sample.side == EnvelopeSide::request ? 0 : 1);
        put32(static_cast<std::uint32_t>(sample.payloadClass.size()));
        out.write(sample.payloadClass.data(), static_cast<std::streamsize>(sample.payloadClass.size()));
        put32(static_cast<std::uint32_t>(sample.image.size()));
        out.write(reinterpret_cast<const char*>(sample.image.data()),
                  static_cast<std::streamsize>(sample.image.size()));
    }
}

inline std::vector<Sample> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    auto get32 = [&in]() {
        std::uint32_t value = 0;
        in.read(reinterpret_cast<char*>(&value), 4);
        return value;
    };
    std::vector<Sample> samples;
    while (in.peek() != std::ifstream::traits_type::eof()) {
        Sample sample;
        sample.type = static_cast<INT>(get32());
        sample.side = get32() == 0 ? EnvelopeSide::request : EnvelopeSide::response;
        sample.payloadClass.resize(get32());
        in.read(sample.payloadClass.data(), static_cast<std::streamsize>(sample.payloadClass.size()));
        sample.image.resize(get32());
        in.read(reinterpret_cast<char*>(sample.image.data()),
                static_cast<std::streamsize>(sample.image.size()));
        if (!in) {
            break;
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

} // namespace envelope_samples
