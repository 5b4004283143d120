#pragma once

// The load and store procedures that every record-file service shares: the
// result codes, their texts from the device string table and the timing
// trace. A record file is the archive image of one record (its Serialize),
// with nothing of the service's own around it.
//
// Stores replace the file atomically: a store that fails keeps the file's
// previous content, so a failed update never costs the stored record.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

// Results of the record services (0 success).
namespace record_result {
inline constexpr int kSuccess = 0;
inline constexpr int kBlankName = -1;
inline constexpr int kNoRecord = -2;
inline constexpr int kStoreFailed = -8;
inline constexpr int kDeleteFailed = -10;
inline constexpr int kSerializeFailed = -12;
inline constexpr int kNotFound = -15;
inline constexpr int kLoadFailed = -17;
inline constexpr int kInvalidFolder = -19;
inline constexpr int kOpenFailed = -21;
inline constexpr int kUnknownOpenError = -30;
inline constexpr int kException = -31;
} // namespace record_result

// Numbers of the device string table that the record services use.
namespace record_text {
inline constexpr UINT kNameBlank = 2;              // "%s name cannot be blank."
inline constexpr UINT kEmptyStructure = 3;         // "Empty %s data structure supplied."
inline constexpr UINT kRecordNotFound = 6;         // "Could not find the record specified."
inline constexpr UINT kWriteFailed = 16;           // "Unable to write to file."
inline constexpr UINT kDeleteFailed = 19;          // "Unable to delete record."
inline constexpr UINT kSyringePump = 66;           // "Syringe Pump"
inline constexpr UINT kUnknownError = 85;          // "An unknown error has occurred"
inline constexpr UINT kInvalidPath = 87;           // "Invalid %s database path."
inline constexpr UINT kReadFailed = 89;            // "Unable to read from file. Data may be corrupted."
inline constexpr UINT kUnableToOpen = 90;          // "Unable to %s file for %s ."
inline constexpr UINT kRegistryUpdateFailed = 100; // "Error updating key %s to Registry"
inline constexpr UINT kMachineName = 102;          // "Machine Name"
inline constexpr UINT kRegistryUnavailable = 125;  // "Registry service is not avialable!"
inline constexpr UINT kOpen = 505;                 // "Open"
inline constexpr UINT kWriting = 1909;             // "Writing"
inline constexpr UINT kCreate = 2371;              // "Create"
inline constexpr UINT kFileNotFound = 2997;        // "File not found!"

// The text of a table entry, filled in when it has placeholders.
CString Load(UINT id);
CString Format(UINT id, const CString& argument);
// "Unable to Create file for Writing ." or "Unable to Open file for Reading .".
CString OpenFailure(bool storing);
} // namespace record_text

namespace record_file {

// How a reader of the second form holds the service's lock.
enum class CheckLock {
    // The existence check takes the lock by itself; the read takes it again.
    Separate,
    // The lock is held from before the existence check to the end.
    Whole,
};

// First form. The lock, when given, is held across the whole procedure; the
// timing trace follows the INI key "FileRWTime". Results: 0, -12, -15, -21, -31.
int Load(const CString& path, CCriticalSection* lock, CObject& record, CString& error);
int Store(const CString& path, CCriticalSection* lock, CObject& record, CString& error);

// Second form: no timing trace; a missing file is -15 with "Could not find the
// record specified.", a failed read -17, a failed write -8.
int LoadChecked(const CString& path, CCriticalSection& lock, CheckLock holding, CObject& record,
                CString& error);
int StoreChecked(const CString& path, CCriticalSection* lock, CObject& record, CString& error);

// Under the lock: -1 when the file does not exist, else 0 (also when it cannot
// be opened for another reason).
int CheckExists(const CString& path, CCriticalSection& lock);

// The list form's read: 0; -15 (missing, "Could not find the record
// specified."); -30 (cannot be opened otherwise); -17 (unreadable).
int LoadList(const CString& path, CCriticalSection& lock, CObject& record, CString& error);

} // namespace record_file
