/*
 * Holds the current settings record of each configuration type and hands it out by pointer.
 * LoadAllConfigs rereads the pages through their services, while UpdateUnnamedConfigStruct takes
 * over a caller's record; a changed page ends in Install, which appends a new version and then
 * switches the block's pointer to it. Earlier versions stay until the handler is deleted, so
 * readers take no lock and their pointers remain valid. Some pages act beyond their block:
 * preferences reach the status record, and the syringe and solids pages the hardware resource.
 */
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"

#include <type_traits>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

CCriticalSection& InstanceLock() {
    static CCriticalSection lock;
    return lock;
}

// Created on demand and deleted by Release, both under InstanceLock, so two threads cannot each
// build a handler.
CUnnamedActiveConfigHandler*& Instance() {
    static CUnnamedActiveConfigHandler* instance = nullptr;
    return instance;
}

constexpr UINT kUndefinedTypeText = 2101;
constexpr UINT kSampleIntroModifiedText = 2492;
constexpr UINT kAdvancedModifiedText = 2056;
constexpr UINT kSystemModifiedText = 2358;
constexpr UINT kSyringeHeaderModifiedText = 2403;
constexpr UINT kSyringePumpName = 66;

// How the snapshot makes and copies the block of one type.
struct PageKind {
    std::unique_ptr<CObject> (*make)();
    std::unique_ptr<CObject> (*copy)(const CObject& from);
    // False for a null record as well, since dynamic_cast of a null pointer gives null.
    bool (*isA)(const CObject* record);
};

// The lambdas capture nothing, so they convert to the plain function pointers of PageKind. The
// copy casts without a check: Reload passes it the block's own record, and
// UpdateUnnamedConfigStruct one that isA has accepted.
template <class Record> PageKind Kind() {
    return {[]() -> std::unique_ptr<CObject> { return std::make_unique<Record>(); },
            [](const CObject& from) -> std::unique_ptr<CObject> {
                auto record = std::make_unique<Record>();
                *record = static_cast<const Record&>(from);
                return record;
            },
            [](const CObject* record) { return dynamic_cast<const Record*>(record) != nullptr; }};
}

// The record class of each type; a null make for a type without a block.
PageKind KindOf(int type) {
    // A new type needs a case here and an index below kTypeCount. The constructor gives a block
    // only to types with a make function; the others are reported as undefined.
    switch (type) {
    case UCT_CnfgAtLineAS:
        return Kind<CTOCCnfgAtLineAS>();
    case UCT_CnfgMnlSyringe:
        return Kind<CTOCCnfgMnlSyringe>();
    case UCT_CnfgSyringePump:
        return Kind<CTOCCnfgSyringePump>();
    case UCT_CnfgCO2Detector:
        return Kind<CTOCCnfgCO2Detector>();
    case UCT_CnfgTNbModule:
        return Kind<CTOCCnfgTNbModule>();
    case UCT_CnfgPOCModule:
        return Kind<CTOCCnfgPOCModule>();
    case UCT_CnfgCO2Trap:
        return Kind<CTOCCnfgCO2Trap>();
    case UCT_CnfgHeatedZones:
        return Kind<CTOCCnfgHeatedZones>();
    case UCT_CnfgAutoStartup:
        return Kind<CTOCCnfgAutoStartup>();
    case UCT_CnfgPreferences:
        return Kind<CTOCCnfgPreferences>();
    case UCT_CnfgReminders:
        return Kind<CTOCCnfgReminders>();
    case UCT_CnfgLIMSSettings:
        return Kind<CTOCCnfgLIMSSettings>();
    case UCT_CnfgSipper:
        return Kind<CTOCCnfgSipper>();
    case UCT_CnfgXyzAS:
        return Kind<CTOCCnfgXyzAS>();
    case UCT_CnfgRotaryAS:
        return Kind<CTOCCnfgRotaryAS>();
    case UCT_CnfgEpcModules:
        return Kind<CTOCCnfgEpcModules>();
    case UCT_CnfgEfcModules:
        return Kind<CTOCCnfgEfcModules>();
    case UCT_CnfgSyringePumpHeader:
        return Kind<CTOCCnfgSyringePumpHeader>();
    case UCT_CnfgGeneralOption:
        return Kind<CTOCCnfgGeneralOption>();
    case UCT_CnfgDTSSettings:
        return Kind<CTOCCnfgDTSSettings>();
    case UCT_CnfgSolids:
        return Kind<CTOCCnfgSolids>();
    case UCT_CnfgDrainSettings:
        return Kind<CTOCCnfgDrainSettings>();
    case UCT_CnfgEPCEFCSettings:
        return Kind<CTOCCnfgEPCEFCSettings>();
    case UCT_CnfgPeakSettings:
        return Kind<CTOCCnfgPeakSettings>();
    case UCT_CnfgPrinterSettings:
        return Kind<CTOCCnfgPrinterSettings>();
    case UCT_CnfgRWRBSettings:
        return Kind<CTOCCnfgRWRBSettings>();
    case UCT_DeviceConfigOtherSettings:
        return Kind<CDeviceConfigOtherSettings>();
    case UCT_CnfgCSVSettings:
        return Kind<CTOCCnfgCSVSettings>();
    case UCT_CnfgSolidsRingdown:
        return Kind<CTOCCnfgSolidsRingdown>();
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// The stored image of a record, to tell a changed page from a reread one.
std::vector<BYTE> Image(const CObject& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // Serialize is not const because it serves loading too; here the archive only stores.
    const_cast<CObject&>(record).Serialize(ar);
    // Closing flushes the archive's buffer into the file; the length taken before that could fall
    // short.
    ar.Close();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.Seek(0, CFile::begin);
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool SameContent(const CObject& a, const CObject& b) {
    try {
        return Image(a) == Image(b);
    } catch (...) {
        // Records that cannot be compared count as different, so Reload installs one version too
        // many rather than losing a change.
        return false;
    }
}

// A reader of a page service's load, whatever form of user it takes.
template <class Service, class Record, class User>
std::function<int(CObject&, CString&)> Reader(int (Service::*read)(User, Record*, CString&), CString user) {
    // Binds a service's member function and a user into the form Reload calls. The service is
    // looked up when the reader runs, not when it is made. The record is cast without a check, so
    // the type given to Reload and the function given here must belong to the same page.
    return [read, user](CObject& record, CString& error) {
        Service* service = Service::GetInstance();
        if (service == nullptr) {
            return 1;
        }
        // The captured user is const inside the lambda; a local copy also suits a service that
        // takes a non-const reference.
        CString acting = user;
        if constexpr (std::is_same_v<User, LPCTSTR>) {
            return (service->*read)(acting.GetString(), static_cast<Record*>(&record), error);
        } else {
            return (service->*read)(acting, static_cast<Record*>(&record), error);
        }
    };
}

// The run-log entry of a stored page: the text and the page's name; no
// entry for a zero text.
struct PageLogEntry {
    UINT text = 0;
    UINT name = 0;
};

// Types that reach the default, such as the peak settings, are installed without a log entry. The
// syringe pump is not listed because UpdateUnnamedConfigStruct logs it with its own name id.
PageLogEntry LogEntryOf(UnnamedConfigType type) {
    switch (type) {
    case UCT_CnfgAtLineAS:
        return {kSampleIntroModifiedText, 206};
    case UCT_CnfgMnlSyringe:
        return {kSampleIntroModifiedText, 65};
    case UCT_CnfgCO2Detector:
        return {kAdvancedModifiedText, 67};
    case UCT_CnfgTNbModule:
        return {kAdvancedModifiedText, 68};
    case UCT_CnfgPOCModule:
        return {kAdvancedModifiedText, 69};
    case UCT_CnfgCO2Trap:
        return {kAdvancedModifiedText, 70};
    case UCT_CnfgHeatedZones:
        return {kAdvancedModifiedText, 2943};
    case UCT_CnfgAutoStartup:
        return {kSystemModifiedText, 2099};
    case UCT_CnfgPreferences:
        return {kSystemModifiedText, 2577};
    case UCT_CnfgReminders:
        return {kSystemModifiedText, 2540};
    case UCT_CnfgLIMSSettings:
        return {kSystemModifiedText, 2717};
    case UCT_CnfgGeneralOption:
        return {kSystemModifiedText, 2946};
    case UCT_CnfgSipper:
        return {kSampleIntroModifiedText, 76};
    case UCT_CnfgXyzAS:
        return {kSampleIntroModifiedText, 203};
    case UCT_CnfgRotaryAS:
        return {kSampleIntroModifiedText, 202};
    case UCT_CnfgEpcModules:
        return {2744, 2746};
    case UCT_CnfgEfcModules:
        return {2468, 2470};
    // The header's entry names no page.
    case UCT_CnfgSyringePumpHeader:
        return {kSyringeHeaderModifiedText, 0};
    case UCT_CnfgSolids:
        return {kSampleIntroModifiedText, 4080};
    default:
        return {};
    }
}

void AddPageLog(UINT textId, UINT nameId) {
    CString text;
    // The temporary strings live until the whole statement ends, so the pointers from GetString
    // hold during Format. A zero name id puts in an empty string.
    text.Format(TOCGenUtil::LoadStringW(textId).GetString(),
                (nameId != 0 ? TOCGenUtil::LoadStringW(nameId) : CString()).GetString());
    CCoreInterface::AddLog(text, static_cast<RunLogType>(0), 0);
}

} // namespace

// Each type with a record class gets a default record, so its block can be read before the first
// load. A null current pointer therefore marks a type without a block.
CUnnamedActiveConfigHandler::CUnnamedActiveConfigHandler() {
    for (int type = 0; type < kTypeCount; ++type) {
        const PageKind kind = KindOf(type);
        if (kind.make != nullptr) {
            m_blocks[type].versions.push_back(kind.make());
            m_blocks[type].current.store(m_blocks[type].versions.back().get());
        }
    }
}

CUnnamedActiveConfigHandler* CUnnamedActiveConfigHandler::GetInstance() {
    CSingleLock lock(&InstanceLock(), TRUE);
    if (Instance() == nullptr) {
        Instance() = new CUnnamedActiveConfigHandler;
    }
    return Instance();
}

// Frees all versions of all blocks, so pointers from GetUnnamedConfigStruct must no longer be in
// use. A later GetInstance starts again from default records.
void CUnnamedActiveConfigHandler::Release() {
    CSingleLock lock(&InstanceLock(), TRUE);
    delete Instance();
    Instance() = nullptr;
}

// The range is tested first because the type is the array index. Null stands both for a type out
// of range and for one without a record class.
CUnnamedActiveConfigHandler::Block* CUnnamedActiveConfigHandler::BlockOf(int type) {
    if (type < 0 || type >= kTypeCount || m_blocks[type].current.load() == nullptr) {
        return nullptr;
    }
    return &m_blocks[type];
}

// The record stays the handler's and must not be deleted by the caller. It is the version current
// at the time of the call: after a later Install the pointer is still valid but shows the old
// settings, so fetch it again to see new ones.
CObject* CUnnamedActiveConfigHandler::GetUnnamedConfigStruct(UnnamedConfigType type, CString& error) {
    Block* block = BlockOf(type);
    if (block == nullptr) {
        error = TOCGenUtil::LoadStringW(kUndefinedTypeText);
        return nullptr;
    }
    return block->current.load();
}

// The lock is for writers; readers just load the pointer. The version enters the list before it is
// published, so no reader sees a record without an owner. The list only grows, which keeps older
// pointers valid. Nothing is checked here: the type must have a block and the record must be of
// its class.
void CUnnamedActiveConfigHandler::Install(UnnamedConfigType type, std::unique_ptr<CObject> record) {
    std::lock_guard held(m_installLock);
    Block& block = m_blocks[type];
    block.versions.push_back(std::move(record));
    block.current.store(block.versions.back().get());
}

// Reads into a copy of the current record, so readers never see a page half read, and fields the
// service does not set keep their present values. A result of kNoService is returned with the
// error text left alone; other failures set it. In both cases the current record stays. The type
// must have a block.
int CUnnamedActiveConfigHandler::Reload(UnnamedConfigType type, const PageReader& read, CString& error) {
    const CObject* current = m_blocks[type].current.load();
    std::unique_ptr<CObject> fresh = KindOf(type).copy(*current);
    CString message;
    const int result = read(*fresh, message);
    if (result == kNoService) {
        return result;
    }
    if (result != 0) {
        error = message;
        return result;
    }
    // Versions are never dropped, so installing an unchanged page would make the list grow with
    // each reload. Ten rereads of a page with the same content add no version.
    if (!SameContent(*fresh, *current)) {
        Install(type, std::move(fresh));
    }
    return 0;
}

// The page is chosen by the syringe size in the active configuration, so a change of size needs a
// new call. It is read under the built-in sender id, not the active user.
int CUnnamedActiveConfigHandler::ReloadSyringe(CString& error) {
    const SyringeSize size = CActiveConfigHandler::GetInstance()->GetActiveConfig()->syringeSizeActive;
    return Reload(
        UCT_CnfgSyringePump,
        [size](CObject& record, CString& message) {
            CCnfgSyringePumpService* service = CCnfgSyringePumpService::GetInstance();
            if (service == nullptr) {
                return kNoService;
            }
            CString user = builtin_ids::SenderUserId();
            return service->FindSyringePumpBySize(user, size, static_cast<CTOCCnfgSyringePump*>(&record),
                                                  message);
        },
        error);
}

// True only when the syringe page itself was read. If that fails, the hardware resource is not
// updated, but the list is still reread; a failure of the list shows only in the error text.
bool CUnnamedActiveConfigHandler::FollowActiveSyringe(CString& error) {
    if (CCnfgSyringePumpService::GetInstance() == nullptr) {
        return false;
    }
    const bool read = ReloadSyringe(error) == 0;
    if (read) {
        CTOCHardwareResource::UpdateSyringeConfigs();
    }
    ReloadSyringeList(error);
    return read;
}

int CUnnamedActiveConfigHandler::ReloadSyringeList(CString& error) {
    return Reload(UCT_CnfgSyringePumpHeader,
                  Reader(&CCnfgSyringePumpService::FindAllSyringePumps, builtin_ids::SenderUserId()), error);
}

// Takes the numbers from the installed record, so it must run after Reload has put the page in
// place.
void CUnnamedActiveConfigHandler::ApplyPreferences() {
    const auto& preferences =
        static_cast<const CTOCCnfgPreferences&>(*m_blocks[UCT_CnfgPreferences].current.load());
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    status->SetPrefSeqRepl(preferences.wNumberOfReps);
    status->SetPrefCalibRepl(preferences.wNumberOfCalibReps);
}

// The detect delay of the settings file is replaced by the device's and
// written back, so that the page shows what the detection uses.
void CUnnamedActiveConfigHandler::ApplyPeakDelay(CString& error) {
    const auto& held =
        static_cast<const CTOCCnfgPeakSettings&>(*m_blocks[UCT_CnfgPeakSettings].current.load());
    const DWORD delay = static_cast<DWORD>(CTOCQ750IniConfig::GetInstance()->DetectDelayInMilliseconds);
    // Equal delays end here, so nothing is written and no version is added. With 2000 held and
    // 2500 on the device, the copy below gets 2500.
    if (held.dwReserved == delay) {
        return;
    }
    // The change is made on a copy because a reader may be holding the current record.
    auto peak = std::make_unique<CTOCCnfgPeakSettings>();
    *peak = held;
    peak->dwReserved = delay;
    if (CCnfgPeakSettingService* service = CCnfgPeakSettingService::GetInstance()) {
        CString message;
        if (service->UpdateCnfgPeakSettings(CCoreInterface::GetActiveUserID(), peak.get(), message) != 0) {
            error = message;
        }
    }
    // Installed even when the write-back fails or there is no service, so the record in use
    // carries the device's delay either way.
    Install(UCT_CnfgPeakSettings, std::move(peak));
}

// The pages are read one after another, and a failed one does not stop the rest. The result is
// always 0; the error text holds the last failure, and later successes do not clear it, so a
// caller should pass in an empty string to tell whether a page failed.
int CUnnamedActiveConfigHandler::LoadAllConfigs(CString& error) {
    const CString user = CCoreInterface::GetActiveUserID();
    Reload(UCT_CnfgAtLineAS, Reader(&CCnfgAtLineASService::GetCnfgAtLineAS, user), error);
    Reload(UCT_CnfgGeneralOption, Reader(&CTOCCnfgGeneralOptionService::GetCnfgGeneralOption, user), error);
    Reload(UCT_CnfgRotaryAS, Reader(&CCnfgRotaryASService::GetCnfgRotaryAS, user), error);
    Reload(UCT_CnfgXyzAS, Reader(&CCnfgXyzASService::GetCnfgXyzAS, user), error);
    Reload(UCT_CnfgSipper, Reader(&CCnfgSipperService::GetCnfgSipper, user), error);
    Reload(UCT_CnfgMnlSyringe, Reader(&CCnfgMnlSyringeService::GetCnfgMnlSyringe, user), error);
    Reload(UCT_CnfgSolids, Reader(&CCnfgSolidsService::GetCnfgSolids, user), error);
    Reload(UCT_CnfgSolidsRingdown, Reader(&CCnfgSolidsRingdownService::GetCnfgSolidsRingdown, user), error);
    ReloadSyringe(error);
    ReloadSyringeList(error);
    Reload(UCT_CnfgCO2Detector, Reader(&CCnfgCO2DetectorService::GetCnfgCO2Detector, user), error);
    Reload(UCT_CnfgHeatedZones, Reader(&CCnfgHeatedZonesService::GetCnfgHeatedZones, user), error);
    // In other modes the block keeps the record it has, which is the default one if the page was
    // never read.
    if (CTOCHardwareResource::GetOxidationMode() == 2) {
        Reload(UCT_CnfgTNbModule, Reader(&CCnfgTNbModuleService::GetCnfgTNbModule, user), error);
    }
    Reload(UCT_CnfgAutoStartup, Reader(&CCnfgAutoStartupService::GetCnfgAutoStartup, user), error);
    Reload(UCT_CnfgReminders, Reader(&CCnfgRemindersService::GetCnfgReminders, user), error);
    Reload(UCT_CnfgLIMSSettings, Reader(&CCnfgLIMSSettingsService::GetCnfgLIMSSettings, user), error);
    // Zero also covers a page that was read and found unchanged, so the status record gets the
    // replicate numbers on each successful read.
    if (Reload(UCT_CnfgPreferences, Reader(&CCnfgPreferencesService::GetCnfgPreferences, user), error) == 0) {
        ApplyPreferences();
    }
    if (Reload(UCT_CnfgPeakSettings, Reader(&CCnfgPeakSettingService::GetCnfgPeakSettings, user), error) ==
        0) {
        ApplyPeakDelay(error);
    }
    // The block already holds the page just read when the printer settings are updated.
    if (Reload(UCT_CnfgPrinterSettings, Reader(&CCnfgPrinterSettingService::GetCnfgPrinterSettings, user),
               error) == 0) {
        CCoreInterface::UpdatePrinterSettings();
    }
    Reload(UCT_CnfgDrainSettings, Reader(&CCnfgDrainSettingService::GetCnfgDrainSettings, user), error);
    Reload(UCT_CnfgEPCEFCSettings, Reader(&CCnfgEPCEFCSettingService::GetCnfgEPCEFCSettings, user), error);
    Reload(UCT_CnfgRWRBSettings, Reader(&CCnfgRWRBSettingsService::GetCnfgRWRBSettings, user), error);
    Reload(UCT_DeviceConfigOtherSettings,
           Reader(&CDeviceConfigOtherSettingsService::GetDeviceConfigOtherSettings, user), error);
    Reload(UCT_CnfgCSVSettings, Reader(&CCnfgCSVSettingsService::GetCnfgCSVSettings, user), error);
    Reload(UCT_CnfgDTSSettings, Reader(&CCnfgDTSSettingService::GetCnfgDTSSettings, user), error);
    ReloadSyringeList(error);
    return 0;
}

// Logs the page, installs a copy of the record and refreshes the status packet; the record is not
// written to a page service here. A null record or one of the wrong class gives -1. The block test
// has to come first, because a type without a block has no isA function to call.
int CUnnamedActiveConfigHandler::UpdateUnnamedConfigStruct(const CObject* record, UnnamedConfigType type,
                                                           CString& error) {
    // The other device settings are reread with every reload, never set here.
    if (BlockOf(type) == nullptr || type == UCT_DeviceConfigOtherSettings ||
        (type != UCT_CnfgSyringePump && !KindOf(type).isA(record))) {
        error = TOCGenUtil::LoadStringW(kUndefinedTypeText);
        return -1;
    }
    if (type == UCT_CnfgSyringePump) {
        // For the syringe pump the passed record is neither checked nor used and may be null: the
        // page is reread for the active size. Its log entry is made only if that read succeeds.
        if (FollowActiveSyringe(error)) {
            AddPageLog(kAdvancedModifiedText, kSyringePumpName);
        }
    } else {
        const PageLogEntry entry = LogEntryOf(type);
        if (entry.text != 0) {
            AddPageLog(entry.text, entry.name);
        }
        // The caller keeps its own record. There is no comparison as in Reload, so equal content
        // still adds a version.
        Install(type, KindOf(type).copy(*record));
        // Done after the install, so the solids block already holds the new record when the
        // hardware resource is updated.
        if (type == UCT_CnfgSolids) {
            CTOCHardwareResource::UpdateSolidsModuleConfigs();
        }
    }
    // Reached for each accepted type, even when the syringe page could not be read; the result is
    // 0 then too.
    CActiveConfigHandler::GetInstance()->UpdateStatusPacket();
    return 0;
}
