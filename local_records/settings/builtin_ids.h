#pragma once

// The built-in identities of the device, kept as settings so that a site can
// change them: registry values below the local-machine key
// "Software\QXC\QXCTOC\BuiltInIds", each with the device's original value as
// its default.
#include "platform/core/cstring.h"

namespace builtin_ids {

inline constexpr LPCTSTR kRegistryKey = _T("Software\\QXC\\QXCTOC\\BuiltInIds");

// Value "UserId": the built-in user the device acts as on its own (the
// command channel to the RSX PC, the automatic login). Default "vuq"; an
// empty or unreadable value gives the default.
inline constexpr LPCTSTR kUserIdValue = _T("UserId");
inline constexpr LPCTSTR kDefaultUserId = _T("vuq");
CString UserId();

// Value "SenderUserId": the id the packet sender connects to the RSX PC
// under when it delivers an audit entry (never the entry's user). Default
// "qxctoc"; an empty or unreadable value gives the default.
inline constexpr LPCTSTR kSenderUserIdValue = _T("SenderUserId");
inline constexpr LPCTSTR kDefaultSenderUserId = _T("qxctoc");
CString SenderUserId();

} // namespace builtin_ids
