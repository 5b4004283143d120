#pragma once

// The raw detector signal of each measurement, one small file per detection
// in "\RawSignalData\CO2Data\" or "\RawSignalData\N2Data\" of the database
// folder. One lock for the whole class serialises every file access. A file
// name that is no safe bare name (record_name.h) is refused with -23.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"

class CTOCRawSignalDataBuffer;

enum TOCRawSignalDataType : INT { RAW_SIGNAL_DATA_CO2 = 0, RAW_SIGNAL_DATA_N2 = 1 };

class CTOCRawSignalDataService {
public:
    // Accepted (1) for modes 1 to 3 while no instance exists, else 0. The mode
    // does not influence the operations.
    static int SetOxidationMode(TOCOxidationMode mode);
    // Created on the first call whether or not a mode has been set.
    static CTOCRawSignalDataService* GetInstance();
    static int Release();

    // The name the signal processing gives the file of a measurement:
    // "<instrument>-yyyymmdd;hhmmss.CO2" (".N2" for the nitrogen detector).
    static CString MakeRawSignalFileName(const CString& instrumentId, TOCRawSignalDataType type,
                                         const COleDateTime& time);

    // Writes a new file; never replaces one (-3 when the name is taken).
    int CreateRawSignalDataFile(CString user, TOCRawSignalDataType type, CString fileName,
                                CTOCRawSignalDataBuffer* record, CString& error);
    // Writes a new file under the name, or, when that name is taken (two
    // measurements within one second), under the name with "_2", "_3" ...
    // before the extension; the name used is written back.
    int CreateUniqueRawSignalDataFile(CString user, TOCRawSignalDataType type, CString& fileName,
                                      CTOCRawSignalDataBuffer* record, CString& error);
    int GetRawSignalDataFile(CString user, TOCRawSignalDataType type, CString fileName,
                             CTOCRawSignalDataBuffer* record, CString& error);
    // Deletes every file of the folder; an empty folder is a success. -1
    // (text 2177) when a file could not be deleted (read-only) or the folder
    // cannot be searched.
    int ClearAllRawSignalDataFiles(CString user, TOCRawSignalDataType type, CString& error);

    static TOCOxidationMode m_stcOxidationMode;
    static CTOCRawSignalDataService* ms_pTOCRawSignalDataService;
    static CCriticalSection ms_csRawSignalDataFile;

    virtual ~CTOCRawSignalDataService() = default;

protected:
    CTOCRawSignalDataService();

private:
    // The folder of the type (with a trailing backslash), checked: -19 with
    // text 87 when missing, else 0.
    int GetCheckedFolder(TOCRawSignalDataType type, CString& folder, CString& error) const;
    // Writes the record into a file that must not exist yet, under the lock.
    int WriteNewFile(const CString& path, CTOCRawSignalDataBuffer& record, CString& error);

    CString m_strFolderPath;
};
