#pragma once

// The condition monitor of a solid-state NDIR detector module: compares its
// relative humidity, cell pressure, detector temperature and gas temperature
// with the CO2 detector configuration's limits and raises or clears one
// extended system error per value; and keeps the parameter log, the four
// values once a second during a detection under a header per replicate.
// Static only. The log is opened, written and closed under one lock, and is
// rotated to one older file once it passes its size limit.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CSkateOkapiMonitor {
public:
    static constexpr DWORD kRelativeHumidityBit = 0x200;
    static constexpr DWORD kCellPressureBit = 0x400;
    static constexpr DWORD kDetectorTemperatureBit = 0x800;
    static constexpr DWORD kGasTemperatureBit = 0x1000;
    static constexpr DWORD kNoDetectorBit = 0x2000;
    static constexpr DWORD kNoConfigurationBit = 0x8000;
    // The default size past which the parameter log is rotated.
    static constexpr DWORD kDefaultLogSizeLimit = 0x100000;

    // 0, or -1 when the configuration cannot be read, there is no detector
    // handler or the gas temperature read fails.
    static int CheckDetectorConditions(CString& error);
    // 0 when logging is off; -1 without a detector handler; -3 when the log
    // cannot be written.
    static int LogReplicateHeader(int sampleNumber, int replicateNumber, int analysisModeCode);
    // 0 when logging is off or no detection runs; -1 without a detector or
    // raw-signal handler; -3 when the log cannot be written.
    static int LogDetectorParameters(float relativeHumidity, float cellPressure, float detectorTemperature,
                                     float gasTemperature);
    // Checks that the log can be written: 0, -2 a folder at the path, -3 a
    // read-only file there.
    static int OpenParameterLog();
    // Nothing stays open between writes; 0.
    static int CloseParameterLog();
    static CString GetAnalysisModeText(int analysisModeCode);

    // The rotation size (a test setting; the default above otherwise).
    static void SetParameterLogSizeLimit(DWORD bytes);
    // The log's device path.
    static CString GetParameterLogPath();

    CSkateOkapiMonitor() = delete;
};
