/*
 * Lets shell code name a text instead of its number: a constant gives the number and Text fetches
 * the string. The resource module has to be set first, which is why the earliest start-up failures
 * use literal texts. The numbers are keys into the string table, so changing one selects a
 * different text.
 */
#pragma once

// Numbers of the shell's texts in PanelText's string table, and the text of
// a number.
#include "shared_types/util/toc_gen_util.h"

namespace panel_text {

// Returns a temporary, so the pointer from Text(id).GetString() holds only until the end of the
// full expression that uses it.
inline CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Start-up and the device link.
inline constexpr UINT kSeparator = 1696;
// Shown twice during a start-up: before the connection is made and again after the login.
inline constexpr UINT kInitializing = 2166;
inline constexpr UINT kNoConnectionName = 2167;
inline constexpr UINT kAttemptingToConnect = 2206;
// A format string with one place for the reason. It serves failed requests, a version mismatch and
// an oxidation mode out of range, so its wording has to fit all of them.
inline constexpr UINT kAuthenticationFailed = 2208;
// Goes into kAuthenticationFailed as the reason, without kSeparator in front.
inline constexpr UINT kInconsistentVersion = 57777;
// Used as a format string like kAuthenticationFailed, with the separator and the device's error
// text as its argument.
inline constexpr UINT kRegistrationFailed = 57585;
inline constexpr UINT kBlankUserId = 57610;
inline constexpr UINT kInvalidDeviceAddress = 57572;
inline constexpr UINT kAlreadyConnected = 57571;
inline constexpr UINT kNotConnected = 57516;
inline constexpr UINT kSendFailed = 57497;
inline constexpr UINT kNoResponse = 57493;
inline constexpr UINT kInvalidResponse = 57508;

// Life line and main window.
inline constexpr UINT kLifeLineRequest = 57547;
inline constexpr UINT kLifeLineSocketMissing = 2190;
inline constexpr UINT kPollerNotStarted = 2169;
inline constexpr UINT kLifeLineLost = 2168;
inline constexpr UINT kConnectionLost = 57481;
inline constexpr UINT kConnectionLostDetails = 57570;
inline constexpr UINT kMainCaption = 2221;
inline constexpr UINT kDetailedMessageTitle = 2222;
inline constexpr UINT kMethodTab = 1454;
inline constexpr UINT kSequenceTab = 1453;
inline constexpr UINT kSampleIdsTab = 1538;
inline constexpr UINT kGeneralTab = 1464;
inline constexpr UINT kSampleIntroTab = 1465;
inline constexpr UINT kAdvancedTab = 1466;
inline constexpr UINT kSystemTab = 1467;
inline constexpr UINT kRotary = 2219;
inline constexpr UINT kXyz = 2220;
inline constexpr UINT kManualSyringe = 1482;
inline constexpr UINT kSipper = 1599;
inline constexpr UINT kAtLine = 2239;
inline constexpr UINT kSolids = 57845;

// Rights, validation, shut-down, busy window and audit comment.
inline constexpr UINT kNotAuthorized = 2087;
inline constexpr UINT kNotAuthorizedTo = 2088;
inline constexpr UINT kRunningSequence = 2045;
inline constexpr UINT kValidatingUser = 1918;
// Shown when a polling request throws, and in place of the device's text when result -15 brings
// none.
inline constexpr UINT kUnexpectedError = 1587;
inline constexpr UINT kShuttingDown = 1922;
inline constexpr UINT kBusyPrefix = 1449;
inline constexpr UINT kProcessingOperation = 1451;
inline constexpr UINT kAuditCommentPrompt = 1951;
inline constexpr UINT kAuditCommentBlank = 2014;

// The display units' preferences.
inline constexpr UINT kRetrievingPreferences = 2210;
inline constexpr UINT kPreferencesUnavailable = 2211;

// Help pages that cannot be shown.
inline constexpr UINT kHelpPageMissing = 2511;
inline constexpr UINT kHelpPageUnreadable = 2512;
inline constexpr UINT kHelpPageReadFailed = 57465;

} // namespace panel_text
