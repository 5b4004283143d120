/*
 * Turns bus error codes into texts, prints line bytes as readable images and wraps lock calls so
 * that they report failure as false. Both text functions first separate the device's exception
 * replies, which are coded as ExceptionBase plus the device's own number, and then look up the
 * remaining codes one by one. The functions share no state, so they can be called in any order.
 */
#include "analyzer_engine/bus/modbus_texts.h"

#include "shared_types/util/toc_gen_util.h"

namespace modbus_texts {

namespace {

bool IsException(ModbusErrorCode code) {
    // This holds only as long as the ordinary codes stay below ExceptionBase. A new code at or
    // above it would be reported as a device exception.
    return code >= ModbusError::ExceptionBase;
}

} // namespace

CString Description(ModbusErrorCode code) {
    if (IsException(code)) {
        CString text;
        // Subtracting the base recovers the device's own number: ExceptionBase + 2 prints as code
        // 2.
        text.Format(_T("Modbus device return an exception code %d"), code - ModbusError::ExceptionBase);
        return text;
    }
    switch (code) {
    case ModbusError::Success:
        return _T("Ok");
    case ModbusError::TimeOut:
        return _T("Time Out Error");
    case ModbusError::InvalidResponse:
        return _T("invalid returned device response");
    case ModbusError::ChecksumMismatch:
        return _T("crc error");
    case ModbusError::WriteFailed:
        return _T("Write communication error");
    case ModbusError::ReadFailed:
        return _T("Read communication error");
    case ModbusError::PortNotOpen:
        return _T("Comm port not opened");
    case ModbusError::LockFailed:
        return _T("Critical section lock time-out error");
    default:
        return CString();
    }
}

CString StringTableText(ModbusErrorCode code) {
    if (IsException(code)) {
        // All exceptions share this text, so the device's number appears in Description but not
        // here.
        return TOCGenUtil::LoadStringW(2040);
    }
    switch (code) {
    case ModbusError::Success:
        return CString();
    case ModbusError::TimeOut:
        return TOCGenUtil::LoadStringW(2533);
    case ModbusError::InvalidResponse:
        return TOCGenUtil::LoadStringW(2810);
    case ModbusError::ChecksumMismatch:
        return TOCGenUtil::LoadStringW(2370);
    case ModbusError::WriteFailed:
        return TOCGenUtil::LoadStringW(2754);
    case ModbusError::ReadFailed:
        return TOCGenUtil::LoadStringW(2753);
    case ModbusError::PortNotOpen:
        return TOCGenUtil::LoadStringW(2283);
    case ModbusError::LockFailed:
        return TOCGenUtil::LoadStringW(2710);
    default:
        // An unlisted code still gets a text here, while Description returns an empty string for
        // it.
        return TOCGenUtil::LoadStringW(85);
    }
}

CString CharactersImage(LPCTSTR lead, const BYTE* characters, int length, bool spellLineEnds, LPCTSTR close) {
    CString image;
    // lead must contain one integer placeholder, which takes the length. The characters are
    // appended afterwards, so a '%' among them is printed as it is.
    image.Format(lead, length);
    for (int i = 0; i < length; ++i) {
        if (spellLineEnds && characters[i] == '\r') {
            image += _T("CR");
        } else if (spellLineEnds && characters[i] == '\n') {
            image += _T("LF");
        } else {
            image += static_cast<TCHAR>(characters[i]);
        }
    }
    image += close;
    return image;
}

bool TryLock(CCriticalSection& lock) {
    try {
        return lock.Lock() != FALSE;
    } catch (...) {
        // A lock call that throws is reported like one that returns FALSE, so callers have a
        // single failure path to handle.
        return false;
    }
}

bool TryUnlock(CCriticalSection& lock) {
    try {
        return lock.Unlock() != FALSE;
    } catch (...) {
        return false;
    }
}

} // namespace modbus_texts
