#pragma once

// What the solids macros share beyond the members of the macro library:
// the loader commands they use, the loader time-out, the output write and
// the BEGINS/ENDS lines of the solids family.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

namespace solids_steps {

inline constexpr int kLoaderHome = 1;
inline constexpr int kLoaderReactor = 3;
inline constexpr int kMacroClearReset = 4;
inline constexpr int kMacroBagFlush = 1;

// Each output 1 on, 0 off, -1 unchanged; the seventh is always left alone.
// -1 without a module, else the driver's result.
int SetOutputs(CString& error, int o1, int o2, int o3, int o4, int o5, int o6);
// "SolidLoaderTimeout" in ms (30000 without the INI object).
DWORD LoaderTimeoutMs();
// "\n\tSOLIDS MODULE MACRO - <name> - <word>\n" in the debug log.
void Marker(LPCTSTR name, LPCTSTR word);

} // namespace solids_steps
