#pragma once

// The active named configuration as the run context holds it. Only the copy
// that the board drivers take exists so far; the setter stands in for the
// load of the configuration that activation does.
#include <memory>
#include <mutex>

#include "shared_types/records/named_config.h"

class CActiveConfigHandler {
public:
    static CActiveConfigHandler* GetInstance();
    static void Release();

    // Copies the active configuration; false (nothing copied) when none is
    // active. A copy, so that a configuration activated meanwhile never
    // changes under a caller.
    bool GetActiveConfig(TOCConfigStruct& config) const;
    // Null makes no configuration active.
    void SetActiveConfig(const TOCConfigStruct* config);

    CActiveConfigHandler(const CActiveConfigHandler&) = delete;
    CActiveConfigHandler& operator=(const CActiveConfigHandler&) = delete;

private:
    CActiveConfigHandler() = default;
    ~CActiveConfigHandler() = default;

    mutable std::mutex m_lock;
    std::unique_ptr<TOCConfigStruct> m_config;
};
