#pragma once

// The instrument identifier as FactorySetup reconciles and sets it.
#include "platform/core/cstring.h"

namespace factory_setup {

// The device name of an analyser never given an identifier; in any letter
// case it counts as no identifier.
inline constexpr const char* kDefaultDeviceName = "QX_T3530";
// What the identifier edit refuses to take.
inline constexpr const char* kRefusedCharacters = "`~!@#$%^&*()|?/<>:;'=";
// The result that asks for the operator's identifier.
inline constexpr int kNeedsOperator = -107;

// Makes the identifier file and the device name agree when one of them can
// be trusted: 0 consistent or repaired, kNeedsOperator, or a repair's
// negative result.
int ReconcileInstrumentID(CString user, CString& error);

// Checks the operator's identifier and stores it in both places: 0, or -1
// (refused) or the store's negative result, with the error.
int ValidateAndSetInstrumentID(CString user, CString instrumentId, CString& error);

} // namespace factory_setup
