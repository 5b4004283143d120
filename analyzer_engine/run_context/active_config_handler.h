#pragma once

// The active named configuration of the analyser. Engine functions on every
// thread read it without a lock, so the held configuration is never changed
// in place: an activation installs a new copy and the earlier copies stay
// alive while the process runs (activations are rare), so that a reader's
// pointer never dangles.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "shared_types/records/named_config.h"

class CActiveConfigHandler {
public:
    // Created on the first call, also when several threads ask at once.
    static CActiveConfigHandler* GetInstance();
    // Deletes the handler; for tests and the end of the process only.
    static void Release();

    // The held configuration: all defaults until the first activation;
    // never null.
    const TOCConfigStruct* GetActiveConfig() const;
    // Copies the active configuration; false (nothing copied) while none is
    // active.
    bool GetActiveConfig(TOCConfigStruct& config) const;
    // Installs a copy of the configuration as the active one; null makes no
    // configuration active (the held one returns to the defaults).
    void SetActiveConfig(const TOCConfigStruct* config);

    // Mirrors the held configuration into the status record, with the
    // sample-introduction detail of the autosampler or sipper page.
    void UpdateStatusPacket();

    // --- Activation ---

    // Finds, validates, stores as active and activates the named
    // configuration; 0 or a negative code with the reason in `error`.
    // allowSolids: a solids configuration is activated even when its
    // validation fails.
    int SetActiveConfig(CString name, CString user, CString reason, int auditLevel, CString& error,
                        bool allowSolids);
    // Start-up: activates the stored active configuration, falling back to
    // "DefaultConfig"; 0 or a negative code.
    int RestoreActiveConfig(CString& error, bool allowSolids);
    // Re-applies the held configuration's standby settings to the hardware.
    int RestoreActiveConfigParams(CString& error);
    // 0 when the configuration can run on the connected hardware, else -1
    // with every failed check's text.
    int ValidateConfigParams(const TOCConfigStruct& config, CString& error, bool checkCover);
    // Writes the heater enable mask of the held configuration; 0.
    int EnableActiveHeaters(CString& error);

    CActiveConfigHandler(const CActiveConfigHandler&) = delete;
    CActiveConfigHandler& operator=(const CActiveConfigHandler&) = delete;

private:
    CActiveConfigHandler();
    virtual ~CActiveConfigHandler() = default;

    // Drives heaters, valves, pressure and flow controllers and (full 1) the
    // sample-introduction device for the configuration.
    int ActivateConfigParams(int full, const TOCConfigStruct& config, CString& error, bool reportIntroFailures);
    // Exactly one of the two is the solids module.
    static bool IsSolidNonSolidSampleIntroChanged(SampleIntro previous, SampleIntro next);

    std::atomic<const TOCConfigStruct*> m_pCurrent;
    std::atomic<bool> m_bActive{false};
    std::mutex m_versionsLock;
    std::vector<std::unique_ptr<const TOCConfigStruct>> m_versions;
};
