#pragma once

// Plain structures of the user and audit area that the library exports for
// its users. They have no archive form; nothing in the system fills them yet.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"

struct TOCUserStruct {
    // Both date-times start at the current local time.
    TOCUserStruct();

    CString m_strText1;
    CString m_strText2;
    CString m_strText3;
    CString m_strText4;
    CString m_strText5;
    CString m_strText6;
    CString m_strText7;
    INT m_nValue1 = 1;
    INT m_nValue2 = 0;
    INT m_nValue3 = 1;
    INT m_nValue4 = 0;
    INT m_nValue5 = 0;
    INT m_nValue6 = 0;
    INT m_nValue7 = 0;
    COleDateTime m_dtTime1;
    COleDateTime m_dtTime2;
    INT m_nValue8 = 0;
};

// The integers are given no start value: they are set by whoever fills the
// structure. Zero here keeps reading an unfilled one defined.
struct TOCGroupStruct {
    CString m_strText1;
    CString m_strText2;
    INT m_nValue1 = 0;
    INT m_nValue2 = 0;
};

struct TOCAuditPoliciesStruct {
    CString m_strText1;
    CString m_strText2;
    INT m_nValue1 = 0;
    INT m_nValue2 = 0;
    INT m_nValue3 = 0;
    INT m_nValue4 = 0;
};

struct TOCAuditSettingsStruct {
    INT m_nValue1 = 0;
    INT m_nValue2 = 0;
    INT m_nValue3 = 0;
};

struct TOCAdtLogTreeStruct {
    CString m_strText1;
    CString m_strText2;
    CString m_strText3;
    INT m_nValue1 = 0;
};

// The members of an audit log entry, in its order.
struct TOCAdtLogStruct {
    LONG m_lLogID = 0;
    CString m_strInstrumentID;
    COleDateTime m_dtDateTime;
    CString m_strUserID;
    CString m_strDescription;
};

// The leading members of TOCAdtLogStruct.
struct TOCAdtLogPKStruct {
    LONG m_lLogID = 0;
    CString m_strInstrumentID;
    COleDateTime m_dtDateTime;
};
