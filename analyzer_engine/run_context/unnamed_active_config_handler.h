#pragma once

// The in-memory copy of every unnamed settings page, so that the engine reads
// a page without going to the flash store. Pages are read by pointer from
// every thread without a lock, so a held block is never changed in place: an
// update, or a reload that finds a changed page, installs a new block and the
// earlier blocks stay alive while the process runs.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/object.h"
// The block records the bus and the drivers read.
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"

enum UnnamedConfigType : int {
    UCT_CnfgAtLineAS = 0,
    UCT_CnfgMnlSyringe = 1,
    UCT_CnfgSyringePump = 2,
    UCT_CnfgCO2Detector = 3,
    UCT_CnfgTNbModule = 4,
    UCT_CnfgPOCModule = 5,
    UCT_CnfgCO2Trap = 6,
    UCT_CnfgHeatedZones = 7,
    UCT_CnfgAutoStartup = 8,
    UCT_CnfgPreferences = 9,
    UCT_CnfgReminders = 10,
    UCT_CnfgLIMSSettings = 11,
    UCT_CnfgSipper = 12,
    UCT_CnfgXyzAS = 13,
    UCT_CnfgRotaryAS = 14,
    UCT_CnfgEpcModules = 19,
    UCT_CnfgEfcModules = 20,
    UCT_CnfgSyringePumpHeader = 21,
    UCT_CnfgGeneralOption = 22,
    UCT_CnfgDTSSettings = 23,
    UCT_DeviceConfigGeneralSettings = 24,
    UCT_CnfgSolids = 25,
    UCT_CnfgDrainSettings = 26,
    UCT_CnfgEPCEFCSettings = 27,
    UCT_CnfgPeakSettings = 28,
    UCT_CnfgPrinterSettings = 29,
    UCT_CnfgRWRBSettings = 30,
    UCT_DeviceConfigOtherSettings = 31,
    UCT_CnfgCSVSettings = 32,
    UCT_EFCCarrierGasMode = 33,
    UCT_CnfgSolidsRingdown = 34,

    // The names the bus and the drivers use.
    HeatedZonesSettings = UCT_CnfgHeatedZones,
    SyringePumpSettings = UCT_CnfgSyringePumpHeader,
    DeviceConfigOtherSettings = UCT_DeviceConfigOtherSettings,
};

class CUnnamedActiveConfigHandler {
public:
    // Created on the first call (also when several threads ask at once) with
    // every block at its defaults.
    static CUnnamedActiveConfigHandler* GetInstance();
    // Deletes the handler; for tests and the end of the process only.
    static void Release();

    // Reads every page from its service. A missing service or a failed read
    // leaves that block as it was (the error text holds the last message).
    // Returns 0.
    int LoadAllConfigs(CString& error);
    // The held block of the type; null with text 2101 for a type that names
    // no block.
    CObject* GetUnnamedConfigStruct(UnnamedConfigType type, CString& error);
    // Installs a copy of `record` as the block of the type (the syringe
    // block is read again from its service instead) and mirrors the active
    // configuration into the status record: 0; -1 with text 2101 for a type
    // that names no block, for the other device settings, or for a record of
    // another class than the type's.
    int UpdateUnnamedConfigStruct(const CObject* record, UnnamedConfigType type, CString& error);
    // The syringe block read again for the active configuration's size, the
    // macros given its settings, and the list of syringes read again: what
    // a stored syringe page does, without its run-log entry, for an
    // activation, which changes no syringe. Whether the syringe was read.
    bool FollowActiveSyringe(CString& error);

    CUnnamedActiveConfigHandler(const CUnnamedActiveConfigHandler&) = delete;
    CUnnamedActiveConfigHandler& operator=(const CUnnamedActiveConfigHandler&) = delete;

private:
    static constexpr int kTypeCount = UCT_CnfgSolidsRingdown + 1;
    // Fills the record from the page's service: the service's code, or
    // kNoService.
    using PageReader = std::function<int(CObject& record, CString& error)>;
    static constexpr int kNoService = 1;

    struct Block {
        std::atomic<CObject*> current{nullptr};
        // Every block installed so far; guarded by m_installLock.
        std::vector<std::unique_ptr<CObject>> versions;
    };

    CUnnamedActiveConfigHandler();
    virtual ~CUnnamedActiveConfigHandler() = default;

    // Null for a type that names no block.
    Block* BlockOf(int type);
    // Reads the page into a copy of its block and installs the copy when it
    // differs: the reader's result (kNoService without a service).
    int Reload(UnnamedConfigType type, const PageReader& read, CString& error);
    void Install(UnnamedConfigType type, std::unique_ptr<CObject> record);
    int ReloadSyringe(CString& error);
    int ReloadSyringeList(CString& error);
    void ApplyPreferences();
    void ApplyPeakDelay(CString& error);

    std::array<Block, kTypeCount> m_blocks;
    std::mutex m_installLock;
};
