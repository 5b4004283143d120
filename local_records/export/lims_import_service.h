#pragma once

// The LIMS import: lists the ".imp" files of the import folder and reads one
// of them into sequence rows. The folder is a network share
// ("\\host\share\folder", read with the LIMS page's user and password) or a
// device folder. Both operations refuse while the import is not enabled.
#include "local_records/settings/service_singleton.h"
#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/owned_list.h"

#include <mutex>
#include <string>

class CTOCSequenceRow;
class CTOCCnfgLIMSSettings;

class CTOCLIMSImportService : public ModeGatedSingleton<CTOCLIMSImportService> {
public:
    // 0, or a failure code with the reason. Fills the share's user and the
    // import path (the password comes back empty: it never leaves the
    // device) and appends the names of the import files, sorted, without
    // their extension; names that could not be requested are left out.
    int GetAllLIMSImportFileNames(const WCHAR* user, CString& shareUser, CString& sharePassword,
                                  CString& importPath, CStringArray& names, CString& error);
    // 0, or a failure code with the reason (-23 a refused name, -15 no such
    // file). Appends one new row per line; the caller owns them.
    int GetSeqenceRowFromLIMSFile(const WCHAR* user, CString name, OwnedList<CTOCSequenceRow>& rows,
                                  CString& error);

private:
    friend ModeGatedSingleton;
    CTOCLIMSImportService() = default;

    // The settings step: the page with the share password in clear.
    int GetLIMBSImportUserInfoAndPath(const WCHAR* user, CTOCCnfgLIMSSettings& settings, CString& importPath,
                                      CString& error);
    int ReadImportFile(const CTOCCnfgLIMSSettings& settings, const CString& name, std::string& bytes,
                       CString& error);

    std::mutex m_lock;
};
