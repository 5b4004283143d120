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

// Value "SenderUserId": the fixed id "qxctoc" wherever the core acts under
// it: the packet sender connects to the RSX PC under it when it delivers an
// audit entry (never the entry's user), and the core's own service calls use
// it. Default "qxctoc"; an empty or unreadable value gives the default.
inline constexpr LPCTSTR kSenderUserIdValue = _T("SenderUserId");
inline constexpr LPCTSTR kDefaultSenderUserId = _T("qxctoc");
CString SenderUserId();

// Value "CoreUserId": the core's own internal user, under which it pauses
// and aborts a run by itself (a remote abort, a system error, the start of
// the second machine). Default "qxctoc-core".
inline constexpr LPCTSTR kCoreUserIdValue = _T("CoreUserId");
inline constexpr LPCTSTR kDefaultCoreUserId = _T("qxctoc-core");
CString CoreUserId();

// Value "EngineId": the id the analysis engine names itself with when it
// reads settings or resumes a run on its own (a remote start input).
// Default "AnalyzerEngine".
inline constexpr LPCTSTR kEngineIdValue = _T("EngineId");
inline constexpr LPCTSTR kDefaultEngineId = _T("AnalyzerEngine");
CString EngineId();

} // namespace builtin_ids
