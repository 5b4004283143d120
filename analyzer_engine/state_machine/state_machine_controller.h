#pragma once

// The controller of the two analysis state machines. So far only its
// process-wide diagnostic files exist: the device debug log that every part
// of the core writes its trace into, the NDIR signal log with its rotation to
// the storage card, and the exception files of the controller's threads.
#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CStateMachineController1 {
public:
    // --- Device debug log ("Commands" in the application folder) ---

    // Writes one line: the time and thread prefix, then the text verbatim.
    // 1 when UseCommandsLog is off; 0 when written (or sent nowhere with
    // SendCommandsOutputToDebugPort); -1 when the file is missing or cannot be
    // opened; -2 when the path is a folder; -3 when it is read-only (and not
    // kept open); -4 when the log has reached its size cap (the line is
    // dropped; a closing line was written once).
    static int WriteToDebugFile(CString text);
    // Creates or empties the file, writes the start banner and installs the
    // writer for TOCGenUtil::WriteToDebugFile. 1 when UseCommandsLog is off;
    // 0 when done; -2 / -3 for a folder / read-only file at the path (the log
    // is then switched off for the rest of the process).
    static int InitializeDebugFile();
    // Closes the file kept open with KeepCommandLogOpen.
    static void CloseDebugFile();
    // The text of the last line handed to the log.
    static CString GetLastDebugMessage();
    // The size in bytes at which the log stops taking lines, so that it can
    // never fill the flash store that the records live on.

    // --- NDIR signal log ("NDIRLOGS" in the application folder) ---

    // Resets the counters and the list of rotated files; with
    // EnableNDIRSignalDataLog creates or empties the file (a folder or
    // read-only file there switches the log off).
    static void InitializeNDIRLog();
    // Appends one time-stamped line.
    static void WriteToNDIRLog(CString text);
    // Appends the points of one buffered detector read: word 0 is the number
    // of points n the detector returned, words 1 to n the points.
    static void WriteNDIRSignalBufferToLog(const CWordArray& registers, int requestedCount);
    // Waits until every started move of rotated files to the storage card has
    // ended; false when ms passed first.
    static bool WaitForNDIRLogMovers(DWORD ms);

    // --- Thread exception files ---

    // Writes "\<base name>-YYYYMMDDhhmmss.txt" in the database folder of the
    // oxidation mode: the header naming the thread, its id and the time, then
    // `details` verbatim. Failures are ignored.
    static void WriteThreadExceptionFile(const CString& threadName, const CString& fileBaseName,
                                         const CString& details);
};
