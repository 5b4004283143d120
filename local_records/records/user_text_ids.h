#pragma once

// Numbers of the device string table that the user and audit-policy services
// use, beyond the frame's (local_records/settings/record_file_frame.h).
#include "platform/os/wintypes.h"

namespace user_text {
inline constexpr UINT kPrimaryKeyModified = 83;    // "Primary Key data cannot be modified."
inline constexpr UINT kUserNameDoesNotExist = 207; // "User name does not exist"
inline constexpr UINT kInvalidPassword = 208;      // "Invalid password has been provided"
inline constexpr UINT kUserDisabled = 209;         // "User is disabled"
inline constexpr UINT kNoGroupPermission = 210;    // "Unable to find group permission for the user."
inline constexpr UINT kRsxConnectFailed = 211;     // "Failed to connect to the Result Storage Exchange."
inline constexpr UINT kRsxExchangeFailed = 212;    // "Failed to send request to or receive request from ..."
inline constexpr UINT kLocalUser = 2711;           // "Local User"
inline constexpr UINT kLocalGroup = 2712;          // "Local Group"
inline constexpr UINT kLocalAuditSetting = 2713;   // "Local Audit Setting"
inline constexpr UINT kGroupId = 2945;             // "Group ID"

// Texts of the safeguards around logins and the users file.
inline constexpr UINT kLockedOut = 9140;              // "... locked out ... %d seconds."
inline constexpr UINT kLastAdministrator = 9141;      // the last user administrator stays
inline constexpr UINT kInvalidRsxAnswer = 9142;       // the RSX PC's answer is out of range
inline constexpr UINT kFailedLoginAudit = 9143;       // "Failed login of user '%s': %s"
inline constexpr UINT kPasswordHashFailed = 9144;     // the password could not be protected
inline constexpr UINT kUsersFileRewriteFailed = 9145; // run-log note: plain passwords not yet replaced
} // namespace user_text
