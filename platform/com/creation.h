#pragma once

// Creation of an object by class identifier: the registry's
// HKEY_CLASSES_ROOT "CLSID\{...}\InprocServer32" default value names the
// module; it is loaded once and kept for the life of the process, and its
// DllGetClassObject hands out the class factory.
#include "platform/com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Entry points every in-process server module exports (C linkage):
// DllGetClassObject, and DllRegisterServer / DllUnregisterServer, which
// share one shape.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllRegisterServerFunction = HRESULT (*)();

// `*object` is null on every failure. REGDB_E_CLASSNOTREG when the class is
// not registered (or `context` lacks CLSCTX_INPROC_SERVER); CO_E_DLLNOTFOUND
// when its module cannot be loaded; CO_E_ERRORINDLL when the module lacks
// DllGetClassObject; otherwise the result of the module and its factory.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
