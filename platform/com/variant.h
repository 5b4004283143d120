#pragma once

// Automation values: a VARIANT holds one value of the types the grid's
// dispatch interface passes (16- and 32-bit integers, booleans, doubles,
// dates, strings, interfaces, one-dimensional arrays and 16-bit integers by
// reference), with conversion between them.
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using SCODE = LONG;
// Days since 30 December 1899, the fraction the time of day.
using DATE = double;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        signed char cVal;
        BYTE bVal;
        SHORT iVal;
        LONG lVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        DATE date;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        SHORT* piVal;
        LONG* plVal;
        VARIANT* pvarVal;
    };
};
using VARIANTARG = VARIANT;

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000Fu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// VT_EMPTY.
void VariantInit(VARIANT* value);
// Frees what the value owns (string, array, interface reference) and leaves
// it VT_EMPTY. By-reference values own nothing.
HRESULT VariantClear(VARIANT* value);
// A deep copy of `source` into `target` (cleared first).
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// `source` converted to `type` into `target` (cleared first; may be the
// source itself). A by-reference source is read through its pointer.
// Numbers convert among each other with a range check (DISP_E_OVERFLOW),
// texts to numbers by their whole decimal text (DISP_E_TYPEMISMATCH when it
// is not one), numbers to texts in decimal; booleans become 0 or -1.
// Anything else is DISP_E_TYPEMISMATCH (DISP_E_BADVARTYPE for an unknown
// target type).
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type);
