#pragma once

// Numbers of the uplink's texts in the device program's text module.
#include "platform/os/wintypes.h"

namespace uplink_text {
inline constexpr UINT kUnableToCreateFile = 438;
inline constexpr UINT kUnableToWriteFile = 439;
inline constexpr UINT kDataEmpty = 440;
inline constexpr UINT kUserIdBlank = 441;
inline constexpr UINT kAlreadyConnected = 442;
inline constexpr UINT kFailedToConnect = 443;
inline constexpr UINT kNotConnected = 444;
inline constexpr UINT kSendFailed = 445;
inline constexpr UINT kReceiveFailed = 446;
inline constexpr UINT kCommunicationDll = 2456;
inline constexpr UINT kNoFileExists = 2669;
inline constexpr UINT kMoveFileError = 2683;
} // namespace uplink_text
