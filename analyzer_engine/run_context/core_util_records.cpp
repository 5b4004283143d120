// Readiness read from records and settings: the transfer link, the last leak
// and self test, free disk space, the CO2 detector type, the syringe
// dispense speed, vial positions, the LIMS export folder.
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "analyzer_engine/run_context/core_util.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/resource_validator.h"
#include "platform/os/directory.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

using active_seq::Text;

namespace {

constexpr UINT kBufferFolderMissing = 251;
constexpr UINT kBufferFolderReadOnly = 252;
constexpr UINT kNoRsxConnection = 253;
constexpr UINT kLIMSFolderMissing = 254;
constexpr UINT kLIMSFileReadOnly = 255;
constexpr UINT kLIMSFolderReadOnly = 256;
constexpr UINT kSelfTestFailedText = 3072;
constexpr UINT kDiskSpaceUnknown = 2165;
constexpr UINT kDiskSpaceLow = 2976;
constexpr UINT kDetectorChanged = 4196;
constexpr UINT kSolidsSpeedLow = 4259;
constexpr UINT kNonSolidsSpeedHigh = 4258;
constexpr UINT kXyzVial = 465;
constexpr UINT kRotaryVial = 466;
constexpr UINT kAtLineVial = 467;

constexpr DWORD kRsxLinkBit = 0x2;
// ConnectToPC's code for a link that is already up; CheckDtsRsx counts it as success although it
// is negative.
constexpr int kAlreadyConnected = -3;
constexpr std::uint64_t kMinimumFreeKilobytes = 1024;

// These names serve both as message text and as the values CheckForCO2DetectorType compares, so
// the two must stay different.
const TCHAR* const kGolayCell = _T("Golay Cell NDIR");
const TCHAR* const kSolidState = _T("Solid State NDIR");

// Takes the folder by value, so the caller's string is not changed. "C:\Data" becomes "C:\Data\",
// and a folder that already ends in a backslash stays as it is.
CString WithBackslash(CString folder) {
    // The empty test has to come first, because an empty folder has no last character to look at.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != _T('\\')) {
        folder += _T('\\');
    }
    return folder;
}

} // namespace

// Checks the buffer folder first and then the link itself. 1 means the transfer is switched off,
// negative codes are failures, and 0 or the connection's own positive code means the link is up.
int CCoreUtil::CheckDtsRsx(CString& error) {
    CTOCDTSWriteBuffer* buffer = CTOCDTSWriteBuffer::GetInstance();
    if (buffer->IsEnabled() == 0) {
        return 1;
    }
    const CString folder = buffer->GetDTSBufferPath();
    if (const unsigned int missing = CResourceValidator::ValidateFolderExistence(folder); missing != 0) {
        error = TOCGenUtil::LoadStringW(kBufferFolderMissing);
        // The code is made signed before it is negated, since negating an unsigned value would
        // wrap; a code of 2 becomes -2.
        return -static_cast<int>(missing);
    }
    if (CResourceValidator::isFolderWritable(folder) == 0) {
        error = TOCGenUtil::LoadStringW(kBufferFolderReadOnly);
        return -3;
    }
    CString ignored;
    const int connected = CTOCDTSSender::ConnectToPC(builtin_ids::SenderUserId(), ignored);
    if (connected == kAlreadyConnected) {
        return 0;
    }
    if (connected < 0) {
        error = TOCGenUtil::LoadStringW(kNoRsxConnection);
        // Only a failed connection raises the system-error bit; the folder problems above are
        // reported by text and code alone.
        CSystemErrorHandler::SetSystemErrorSilently(kRsxLinkBit);
        return -4;
    }
    return connected;
}

// Turns the last leak test into a code: 0 passed, -1 failed, -2 warning, -3 no service. A record
// that cannot be read returns the service's own code.
int CCoreUtil::CheckLastLeakTest(CString& /*error*/) {
    CTOCLeakTestService* service = CTOCLeakTestService::GetInstance();
    if (service == nullptr) {
        return -3;
    }
    // The starting value has no say in the outcome, because the result is judged only after a read
    // that returned 0.
    TestResult result = TEST_RESULT_PASSED;
    CString ignored;
    if (const int read = service->GetLastTestFinalResult(builtin_ids::UserId().GetString(), result, ignored);
        read != 0) {
        return read;
    }
    if (result == TEST_RESULT_FAILED) {
        return -1;
    }
    return result == TEST_RESULT_WARNING ? -2 : 0;
}

// Works like CheckLastLeakTest but reads the record of the core user and knows no warning: any
// status other than failed passes.
int CCoreUtil::CheckLastSelfTest(CString& error) {
    CTOCSelfTestService* service = CTOCSelfTestService::GetInstance();
    if (service == nullptr) {
        return -3;
    }
    SelfTestStatus status = SELF_TEST_PASSED;
    CString ignored;
    if (const int read = service->GetLastTestFinalResult(CTOCHardwareResource::GetCoreUserID().GetString(),
                                                         status, ignored);
        read != 0) {
        return read;
    }
    if (status == SELF_TEST_FAILED) {
        error = TOCGenUtil::LoadStringW(kSelfTestFailedText);
        return -1;
    }
    return 0;
}

// Measures the volume that holds the database folder. On failure kilobytes is left as it was, so
// the return value has to be tested first.
int CCoreUtil::GetFreeDiskSpaceAvailable(std::uint64_t& kilobytes) {
    const CString root = WithBackslash(CTOCDeviceIniConfigs::GetInstance()->GetDBPath());
    std::uint64_t bytes = 0;
    if (!platform::GetDiskFreeSpaceEx(root.ToUtf8(), &bytes, nullptr, nullptr)) {
        return -1;
    }
    // Whole kilobytes only, rounded down: 1048575 bytes give 1023, just under CheckFreeDiskSpace's
    // minimum, and 1048576 give 1024, which passes.
    kilobytes = bytes / 1024;
    return 0;
}

int CCoreUtil::CheckFreeDiskSpace(CString& error) {
    std::uint64_t kilobytes = 0;
    if (GetFreeDiskSpaceAvailable(kilobytes) != 0) {
        error = TOCGenUtil::LoadStringW(kDiskSpaceUnknown);
        // Space that cannot be measured fails the check just as too little space does; only the
        // text differs.
        return -1;
    }
    if (kilobytes < kMinimumFreeKilobytes) {
        error = TOCGenUtil::LoadStringW(kDiskSpaceLow);
        return -1;
    }
    return 0;
}

// Compares the detector type in the configuration with the one the hardware reports. A mismatch
// fails the check and is also raised as an extended system error.
int CCoreUtil::CheckForCO2DetectorType(CString& error, int /*reserved1*/, int /*reserved2*/,
                                       int /*reserved3*/) {
    CTOCCnfgCO2Detector block;
    CString ignored;
    // Without the detector block there is nothing to compare with.
    if (CCoreInterface::GetUnnamedConfigStruct(&block, UCT_CnfgCO2Detector, ignored) != 0) {
        return 0;
    }
    const CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    // Solid state has to be confirmed by the handler; a missing handler or a negative answer
    // counts as a Golay cell.
    const bool solidState = detector != nullptr && detector->IsSkateOrOkapiConnected() != 0;
    const CString current = solidState ? kSolidState : kGolayCell;
    CString configured;
    if (block.sDetectorType == CTOCCnfgCO2Detector::kGolayCell) {
        configured = kGolayCell;
    } else if (block.sDetectorType == CTOCCnfgCO2Detector::kSolidState) {
        configured = kSolidState;
    } else {
        // A configured type that is neither of the two cannot be compared, so it passes.
        return 0;
    }
    if (current == configured) {
        return 0;
    }
    // The message names the detector found first and the configured one second; the order has to
    // match the placeholders of the text.
    error = Text(kDetectorChanged, current, configured);
    CSystemErrorHandler::RaiseExtendedSystemError(error, error, RUNLOG_WARNING, 0,
                                                  CSystemErrorHandler::kDetectorTypeChanged);
    return -1;
}

// Applies to wet chemistry only, and passes when the active settings hold no syringe pump block.
// Solids have a lower limit and the other devices an upper one.
int CCoreUtil::CheckDispenseSpeed(CString& error) {
    if (CTOCHardwareResource::GetOxidationMode() != OXIDATION_MODE_WET_CHEMISTRY) {
        return 0;
    }
    const auto* pump = active_seq::SnapshotBlock<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    if (pump == nullptr) {
        return 0;
    }
    const int speed = pump->sSmplDispenseSpeedpct;
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    if (CTOCHardwareResource::GetActiveSampleIntroDevice() == SI_SOLIDS) {
        if (speed < ini->MinimumSolidsDispenseSpeed) {
            // CheckPreRunSanity hands in the text of its whole pass, so the message must be added
            // and not assigned.
            active_seq::AddOnce(error, Text(kSolidsSpeedLow, ini->MinimumSolidsDispenseSpeed));
            return -1;
        }
        return 0;
    }
    // The limit itself is allowed: with a maximum of 50, a speed of 50 passes and 51 is too high.
    if (speed > ini->MaximumNonSolidsDispenseSpeed) {
        active_seq::AddOnce(error, Text(kNonSolidsSpeedHigh, ini->MaximumNonSolidsDispenseSpeed));
        // This code is separate from the solids case's -1 because CheckPreRunSanity ends the pass
        // on it.
        return kDispenseSpeedTooHigh;
    }
    return 0;
}

// Each sampler has its own range of vial numbers: 90 fits the XYZ sampler but not the rotary one,
// and 2003 fits only the at-line sampler. A device without numbered vials accepts any number. The
// text is assigned, so callers that collect messages pass in a separate one.
int CCoreUtil::CheckForVialPositionVsSampleIntro(SampleIntro intro, int vial, CString& error) {
    switch (intro) {
    case SI_XYZ_AS:
        if (IsInRange(vial, 1, 96) || IsInRange(vial, 1001, 1016)) {
            return 0;
        }
        error = TOCGenUtil::LoadStringW(kXyzVial);
        return -1;
    case SI_ROTARY_AS:
        if (IsInRange(vial, 1, 88)) {
            return 0;
        }
        error = TOCGenUtil::LoadStringW(kRotaryVial);
        return -2;
    case SI_ATLINE_AS:
        if (IsInRange(vial, 2001, 2007)) {
            return 0;
        }
        error = TOCGenUtil::LoadStringW(kAtLineVial);
        return -3;
    default:
        return 0;
    }
}

int CCoreUtil::CheckASCalibrated(SampleIntro /*intro*/, CString& /*error*/) {
    // The autosamplers keep no calibration to verify.
    return 0;
}

// Passes at once unless the export is switched on. Otherwise the folder must exist, and then
// either the existing file or, if there is none yet, the folder must be writable.
int CCoreUtil::CheckLIMSDirectory(CString& error) {
    const auto* lims = active_seq::SnapshotBlock<CTOCCnfgLIMSSettings>(UCT_CnfgLIMSSettings);
    if (lims == nullptr || lims->bEnableLIMSExport != 1) {
        return 0;
    }
    const CString folder = WithBackslash(lims->strLIMSExportDir);
    const CString file = folder + lims->strLIMSFileName;
    if (const unsigned int missing = CResourceValidator::ValidateFolderExistence(folder); missing != 0) {
        error = TOCGenUtil::LoadStringW(kLIMSFolderMissing);
        // The validator's code goes back with its sign unchanged, unlike in CheckDtsRsx, so
        // callers must test for non-zero and not for negative.
        return static_cast<int>(missing);
    }
    // Non-zero means that the file is not there yet; the export would have to create it, so the
    // folder's permission decides.
    if (CResourceValidator::ValidateFileExistence(file) != 0) {
        if (CResourceValidator::isFolderWritable(folder) == 0) {
            error = TOCGenUtil::LoadStringW(kLIMSFolderReadOnly);
            return -3;
        }
        return 0;
    }
    if (CResourceValidator::isFileWritable(file) == 0) {
        error = TOCGenUtil::LoadStringW(kLIMSFileReadOnly);
        return -3;
    }
    return 0;
}
