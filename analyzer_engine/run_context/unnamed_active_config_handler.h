#pragma once

// The active unnamed configuration blocks. Only the block that the bus reads
// (the device's other settings, holding the Modbus port number) and the
// heated-zones settings and the syringe-pump settings header are held so far.
#include "platform/core/cstring.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"

enum UnnamedConfigType : int {
    HeatedZonesSettings = 7,
    SyringePumpSettings = 21,
    DeviceConfigOtherSettings = 31,
};

class CUnnamedActiveConfigHandler {
public:
    // Created on the first call with every block at its defaults.
    static CUnnamedActiveConfigHandler* GetInstance();
    static void Release();

    // The held block of the type, or null: an undefined type also sets text
    // 2101 in `error`.
    CObject* GetUnnamedConfigStruct(UnnamedConfigType type, CString& error);

    CUnnamedActiveConfigHandler(const CUnnamedActiveConfigHandler&) = delete;
    CUnnamedActiveConfigHandler& operator=(const CUnnamedActiveConfigHandler&) = delete;

private:
    CUnnamedActiveConfigHandler() = default;
    ~CUnnamedActiveConfigHandler() = default;

    CDeviceConfigOtherSettings m_otherSettings;
    CTOCCnfgHeatedZones m_heatedZones;
    CTOCCnfgSyringePumpHeader m_syringePumps;
};
