#pragma once

// The run log: the operator's journal of what happened during operation.
// The list record is the run log file's content; loading appends to it.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/owned_list.h"

class RecordImage;

enum RunLogType : INT { RUNLOG_ERROR = -1, RUNLOG_INFO = 0, RUNLOG_WARNING = 1 };

class CTOCRunLogStruct : public CObject {
    DECLARE_SERIAL(CTOCRunLogStruct)
public:
    CTOCRunLogStruct();
    CTOCRunLogStruct(const CTOCRunLogStruct& other);
    CTOCRunLogStruct& operator=(const CTOCRunLogStruct& other);
    ~CTOCRunLogStruct() override;

    // Id 0, RUNLOG_INFO, the current date and time, empty texts.
    void Initialize();
    // Sets all five fields; returns 0.
    int CreateLog(int id, RunLogType type, COleDateTime time, const WCHAR* userID, const WCHAR* description);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nRunLogID;
    RunLogType typeRunLog;
    COleDateTime tmTimeStamp;
    CString strUserID;
    CString strDescription;
};

// The image is the list alone, without a format version.
class CTOCRunLogHeader : public CObject {
    DECLARE_SERIAL(CTOCRunLogHeader)
public:
    CTOCRunLogHeader();
    CTOCRunLogHeader(const CTOCRunLogHeader& other);
    CTOCRunLogHeader& operator=(const CTOCRunLogHeader& other);
    ~CTOCRunLogHeader() override;

    void CleanUp();
    void Serialize(CArchive& ar) override;

    // In log order; entries added here become the header's.
    OwnedList<CTOCRunLogStruct> m_listRunLog;
};
