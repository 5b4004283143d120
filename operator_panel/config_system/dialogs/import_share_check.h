#pragma once

// The LIMS import folder as the panel checks it before the settings are
// stored: its form, then a listing of the folder with the typed user and
// password (one connection per listing, nothing kept).
#include "local_records/share/smb_share.h"

namespace import_share {

// "\\host\share[\folder...]": every part present, none "." or "..", no
// control character and no slash.
bool IsWellFormed(const CString& folder);

enum class Outcome { reached, missingFolder, failed };

// Lists the folder; a folder below a share that answers "bad path" while
// its share can be listed is a missing folder. `code` is the network
// code of a failure.
Outcome Check(const CString& folder, const smb_share::Credentials& credentials, DWORD& code);

} // namespace import_share
