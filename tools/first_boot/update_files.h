#pragma once

// The update program's file, folder and store operations, by device path
// ("\NAND_Flash\QXCTOC\Help"). They report through their results only.
#include <string>
#include <string_view>
#include <vector>

// Copies the folder tree at `source` into `destination` (created first),
// replacing files and leaving files of the destination without a
// counterpart alone. Names in `exclusions` (files or folders, letter case
// ignored) are skipped; null for none. False when the source is not a
// folder, the destination cannot be made or a file could not be copied
// although it is there to copy and nothing stands in its place.
bool CopyFolderTree(const std::string& source, const std::string& destination,
                    const std::vector<std::string>* exclusions);

// Creates the folder and the folders above it; true when it exists at the
// end. A path on a stick that is not mounted ("\Hard Disk...") is never
// created.
bool CreateFolderPath(const std::string& path);

// True when the path exists and, for kind 1, is not a folder or, for kind 2,
// is a folder; false for any other kind.
bool PathExistsAs(const std::string& path, int kind);

// Deletes a file, read-only or not; the deletion's result.
bool DeleteFileForced(const std::string& path);

// Deletes a folder with everything in it; the result of removing the folder
// itself, false when the path is not a folder.
bool DeleteFolderTree(const std::string& path);

// Copies the files named relative to `source` into the same places under
// `destination`, making the folders; a name with nothing or a folder at the
// source is passed over. False when a copy failed; a name that leads out of
// the folders is such a failure.
bool CopyFileList(const std::string& source, const std::string& destination,
                  const std::vector<std::string>& names);

// `folder` becomes the path up to and including its last "\"; true.
bool GetFolderOfPath(std::string_view path, std::string& folder);

// Clears the read-only attribute where it is set; true.
bool ClearReadOnly(const std::string& path);

// The product version of the file's version resource as "major.minor"
// ("%u.%02u"); false when the file has none, as every file of this platform.
bool GetFileProductVersion(const std::string& path, std::string& version);

// True when a USB store (the stick's volume "Hard Disk") is mounted. The
// second form has the shape of a thread's start routine; its argument is
// not used.
bool IsUsbStoreMounted();
bool IsUsbStoreMounted(void* unused);
