/*
 * Gives names to the string-table numbers with which code looks up a text, as Refuse() in
 * user_end_controller.cpp does through TOCGenUtil::LoadStringW. The constants are grouped by area
 * and not sorted by value, so neighbours can lie far apart, as 2249 and 9160 do. A number and its
 * table entry belong together: a changed value here fetches another text, and the compiler can't
 * notice. Being inline, they can be included in many source files and still count as one
 * definition each.
 */
#pragma once

// Numbers of DeviceHost's own texts in the string table of DeviceHostText.
#include "platform/os/wintypes.h"

namespace device_text {

// Start-up and shut-down of the program.
inline constexpr UINT kSocketsFailed = 103;
inline constexpr UINT kStartupFailure = 105;
inline constexpr UINT kLaunchUiFailed = 107;
inline constexpr UINT kInvalidOxidationMode = 112;
inline constexpr UINT kNoDeviceConfiguration = 113;
inline constexpr UINT kDetails = 1880;
inline constexpr UINT kLastRunAbnormal = 2312;
inline constexpr UINT kDeviceNotStarted = 2651;
inline constexpr UINT kIniUnreadable = 3000;

// Service controller and core starter.
inline constexpr UINT kPollingTimedOut = 1873;
inline constexpr UINT kCoreNotStarted = 2114;
inline constexpr UINT kCoreNotShutDown = 2115;
inline constexpr UINT kPollerNotStarted = 2161;
inline constexpr UINT kShutdownTimedOut = 2313;
inline constexpr UINT kRunNotAborted = 2314;
inline constexpr UINT kAlreadyStarted = 2316;
inline constexpr UINT kInitTimedOut = 2319;
inline constexpr UINT kNoResponseInTime = 2320;
inline constexpr UINT kDtsInitTimedOut = 2322;
inline constexpr UINT kLowOnResource = 2352;
inline constexpr UINT kNoDefaultSstMethod = 2670;
inline constexpr UINT kDtsNotInitialisedAtStartup = 2779;
inline constexpr UINT kInstrumentNotInitialised = 2781;
inline constexpr UINT kPowerUpNotInitiated = 2782;
inline constexpr UINT kCoreNotReleased = 2888;
// From here to 2898 the numbers come in pairs, first the name with AtStartup and then the next
// number without it: 2889 and 2890, 2891 and 2892. Swapping the two of a pair still compiles but
// fetches the other's text.
inline constexpr UINT kActiveConfigNotRestoredAtStartup = 2889;
inline constexpr UINT kActiveConfigNotRestored = 2890;
inline constexpr UINT kActiveMethodNotRestoredAtStartup = 2891;
inline constexpr UINT kActiveMethodNotRestored = 2892;
inline constexpr UINT kActiveSeqNotRestoredAtStartup = 2893;
inline constexpr UINT kActiveSeqNotRestored = 2894;
inline constexpr UINT kAuditNotRestoredAtStartup = 2895;
inline constexpr UINT kAuditNotRestored = 2896;
inline constexpr UINT kPagesNotRestoredAtStartup = 2897;
inline constexpr UINT kPagesNotRestored = 2898;
inline constexpr UINT kSchedulerNotStartedAtStartup = 2902;
inline constexpr UINT kSchedulerNotStarted = 2903;
inline constexpr UINT kSchedulerNotStopped = 2959;
inline constexpr UINT kPollerNotStopped = 2961;
inline constexpr UINT kNoDefaultCleanUpMethod = 3071;

// Listeners and client handlers.
inline constexpr UINT kLifeLineNotStopped = 1789;
inline constexpr UINT kServerObjectFailed = 1803;
inline constexpr UINT kCloseFailed = 2282;
inline constexpr UINT kCommLibraryFailed = 2716;
inline constexpr UINT kPortNotOpened = 2790;

// Sessions and the dispatcher.
inline constexpr UINT kNotRegistered = 2249;
inline constexpr UINT kShutDownAtLogin = 9160;
inline constexpr UINT kBlankUser = 2280;
inline constexpr UINT kInvalidSession = 2308;
inline constexpr UINT kInvalidRegistration = 2825;
// Refuse() uses this text as a format string with one argument, the service name from the request,
// so its wording can hold at most one string placeholder. The same goes for 2217, with the
// command's name.
inline constexpr UINT kNoService = 2216;
inline constexpr UINT kNoLocalDbCommand = 2217;
inline constexpr UINT kBadData = 2228;
inline constexpr UINT kNoConfigService = 2300;
inline constexpr UINT kAuthenticated = 2364;
inline constexpr UINT kNoSampleIdService = 2366;
inline constexpr UINT kUiVersionMismatch = 4029;
inline constexpr UINT kInstrumentIdMismatch = 2094;
inline constexpr UINT kLocalUserLoggedIn = 110;
inline constexpr UINT kGlobalUserLoggedIn = 111;
inline constexpr UINT kMayBeDeleted = 458;
inline constexpr UINT kDtsConnectFailed = 443;

// Maintenance commands.
inline constexpr UINT kRelayNotSet = 2124;
inline constexpr UINT kBadRelayIndex = 2229;
inline constexpr UINT kSuccessful = 2410;
inline constexpr UINT kOperationFailed = 2648;
inline constexpr UINT kModuleConnection = 2704;

// Our own rules of sessions and rights.
inline constexpr UINT kUserNotValidated = 9950;
inline constexpr UINT kForeignUser = 9951;
// Formatted with the name of the catalogue row, not with the right that was lacking.
inline constexpr UINT kNoRight = 9952;
inline constexpr UINT kStillStarting = 9953;
// The counterpart of 2217 for the CORE service; with either text the answer carries result code
// -14.
inline constexpr UINT kNoCoreCommand = 9954;
inline constexpr UINT kRequestNotWhole = 9955;
inline constexpr UINT kSyringePumpsNotUpdated = 9957;

} // namespace device_text
