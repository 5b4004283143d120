/*
 * Brings an update from the stick into the application folder in stages, each of which must
 * succeed before the next begins. The walk of the stick's tree and the manifest's list are
 * compared in both directions, so an extra file is refused as well as a missing one. Staging then
 * fills a list of relative names and host paths, and that list is all the install step works from.
 * The reason text is shared by the whole chain and carries the message of the step that failed.
 */
#include "tools/first_boot/update_install.h"

#include "platform/os/directory.h"
#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/process.h"
#include "tools/common/install_journal.h"
#include "tools/common/update_version.h"
#include "tools/first_boot/update_processes.h"

#include <algorithm>

#include <filesystem>
#include <map>
#include <set>

namespace first_boot {
namespace {

namespace fs = std::filesystem;

// What the walk of the stick's tree found: listed files by their path.
struct Walk {
    // Keyed by folded path, so that a manifest path finds its file whatever the letter case. The
    // entries are not owned; the manifest must outlive the walk.
    std::map<std::string, const update_check::ManifestEntry*> files; // folded path
    // Holds folders as well as files. On a host that tells case apart, "Help" and "HELP" can both
    // exist, though they fold to the same path.
    std::set<std::string> folded;
};

bool WalkTree(const fs::path& folder, const std::string& relative, const update_check::Manifest& manifest,
              Walk& walk, std::string& reason) {
    std::error_code error;
    // In name order, so that a refusal names the same entry on every host.
    std::vector<fs::directory_entry> entries;
    // A read error ends this loop, keeps the next one from starting and is reported after it, so a
    // folder that was read only in part is never accepted.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end());
    for (auto it = entries.begin(); !error && it != entries.end(); ++it) {
        const std::string name = it->path().filename().string();
        const std::string path = relative + "\\" + name;
        if (!update_check::IsSafeRelativePath(path)) {
            reason = "the update holds a refused name: " + path;
            return false;
        }
        if (!walk.folded.insert(platform::HostPath::Fold(path)).second) {
            reason = "the update holds names equal but for case: " + path;
            return false;
        }
        // Looks at the entry itself. A status that followed links would show a link as the file or
        // folder it points to, and the link test below would never match.
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        if (fs::is_symlink(status)) {
            reason = "the update holds a link: " + path;
            return false;
        }
        if (fs::is_directory(status)) {
            // The subfolder shares the walk, so its files and folded names are collected with all
            // the others.
            if (!WalkTree(it->path(), path, manifest, walk, reason)) {
                return false;
            }
            continue;
        }
        if (!fs::is_regular_file(status)) {
            reason = "the update holds a special file: " + path;
            return false;
        }
        // Only files need an entry in the manifest; a folder without files passes unlisted.
        const update_check::ManifestEntry* entry = manifest.Find(path);
        if (entry == nullptr) {
            reason = "the update holds an unlisted file: " + path;
            return false;
        }
        walk.files[platform::HostPath::Fold(path)] = entry;
    }
    if (error) {
        reason = "the update folder cannot be read";
        return false;
    }
    return true;
}

std::uint64_t FreeSpace(std::string_view folder) {
    std::uint64_t available = 0;
    // A failed query counts as no free space, so an update with any content is refused rather than
    // begun.
    return platform::GetDiskFreeSpaceEx(folder, &available, nullptr, nullptr) ? available : 0;
}

// The installed version's new text, installed with the update's files, last.
bool StageVersion(const update_check::UpdateRelease& release, const fs::path& staging,
                  std::vector<StagedFile>& files, std::string& reason) {
    // A release without a version adds no file, and the installed version's text stays as it is.
    if (release.version.empty()) {
        return true;
    }
    // Lies beside the staging folder, in its parent, so it cannot collide with an update file of
    // the same name staged inside.
    StagedFile file{update_check::kInstalledVersionName,
                    (staging.parent_path() / update_check::kInstalledVersionName).string()};
    std::error_code error;
    // Needed when the update has no files, because the staging folder has not been made then. A
    // failure here shows up in the write that follows.
    fs::create_directories(staging.parent_path(), error);
    if (!platform::WriteHostFile(file.staged, update_check::InstalledVersionText(release.version))) {
        reason = "the update's version cannot be staged";
        return false;
    }
    files.push_back(std::move(file));
    return true;
}

} // namespace

bool StageUpdate(const update_check::Manifest& manifest, std::vector<StagedFile>& files,
                 std::string& reason) {
    files.clear();
    const std::vector<const update_check::ManifestEntry*> listed = manifest.Under(kUpgradeFolder);
    const auto source = platform::HostPath::Resolve(std::string(kStick) + "\\" + kUpgradeFolder);
    const auto staging = platform::HostPath::Resolve(kStagingFolder);
    if (!source || !staging) {
        reason = "the update folder cannot be found";
        return false;
    }
    std::error_code error;
    // Does not follow links, so a link in place of the update folder fails the folder test below.
    const fs::file_status top = fs::symlink_status(*source, error);
    if (!fs::exists(top)) {
        // Nothing to install is an update that changes nothing but the
        // installed version.
        if (listed.empty()) {
            return StageVersion(manifest.Release(), *staging, files, reason);
        }
        reason = "the update folder is missing";
        return false;
    }
    if (!fs::is_directory(top)) {
        reason = "the update folder is not a folder";
        return false;
    }
    Walk walk;
    if (!WalkTree(*source, kUpgradeFolder, manifest, walk, reason)) {
        return false;
    }
    std::uint64_t total = 0;
    // The walk has refused files that are not listed; this refuses listed files that are not
    // there. The sizes are added up on the way for the space check.
    for (const update_check::ManifestEntry* entry : listed) {
        if (walk.files.count(platform::HostPath::Fold(entry->path)) == 0) {
            reason = "the update lacks a listed file: " + entry->path;
            return false;
        }
        total += entry->size;
    }
    // Removes what an earlier run left. This comes before the space check, so that the room taken
    // by old copies counts as free.
    fs::remove_all(*staging, error);
    fs::create_directories(*staging, error);
    if (error) {
        reason = "the staging folder cannot be made";
        return false;
    }
    if (total > FreeSpace(kStagingFolder)) {
        reason = "the update is larger than the free space";
        return false;
    }
    // "Upgrade" has 7 characters and the "\" one more, so 8 are cut: "Upgrade\Help\a.txt" becomes
    // "Help\a.txt". The relative name keeps its "\" for the install, while the host path gets "/"
    // instead.
    const std::size_t prefix = std::string(kUpgradeFolder).size() + 1;
    for (const update_check::ManifestEntry* entry : listed) {
        StagedFile file;
        file.relative = entry->path.substr(prefix);
        std::string hostRelative = file.relative;
        std::replace(hostRelative.begin(), hostRelative.end(), '\\', '/');
        file.staged = (fs::path(*staging) / hostRelative).string();
        fs::create_directories(fs::path(file.staged).parent_path(), error);
        const auto from = platform::HostPath::Resolve(std::string(kStick) + "\\" + entry->path);
        // Also catches the error of making the parent folder above. A reason that is already set
        // is kept, and the general text only fills an empty one. After this copy the install reads
        // the staged file and no longer the stick.
        if (error || !from || !update_check::CopyChecked(*from, file.staged, *entry, reason)) {
            if (reason.empty()) {
                reason = "the update cannot be staged";
            }
            return false;
        }
        files.push_back(std::move(file));
    }
    return StageVersion(manifest.Release(), *staging, files, reason);
}

bool EndDevicePrograms(std::string& reason) {
    const DWORD waitMs = platform::ReadHostingDword(kEndWaitSetting, kDefaultEndWaitMs);
    for (const char* program : {"OperatorPanel.exe", "DeviceHost.exe"}) {
        const std::string path = std::string(install_journal::kApplicationFolder) + "\\" + program;
        // Every instance that runs now, one after the other.
        for (std::size_t left = platform::Process::FindByName(path).size(); left > 0; --left) {
            TerminateProcessByName(path, waitMs);
        }
        if (FindProcessByName(path) != 0) {
            reason = std::string(program) + " cannot be ended";
            return false;
        }
    }
    return true;
}

bool InstallStaged(const std::vector<StagedFile>& files, std::string& reason) {
    install_journal::Update update;
    // Begin must come before the first Replace, and Commit after the last. When Begin fails, no
    // file has been replaced yet and there is nothing to roll back.
    if (!update.Begin(reason)) {
        return false;
    }
    for (const StagedFile& file : files) {
        if (!update.Replace(file.relative, file.staged, reason)) {
            std::string report;
            // Takes back the files replaced before the failing one. If that fails too, its report
            // is added behind the first reason, so both can be read.
            if (!install_journal::RollBackUnfinished(report)) {
                reason += "; " + report;
            }
            return false;
        }
    }
    return update.Commit(reason);
}

bool ApplyUpdate(std::string& reason) {
    update_check::Manifest manifest;
    std::vector<StagedFile> files;
    // The order matters: the programs are ended only once the whole update is staged, so a refused
    // update leaves them running, and files are replaced only after both have ended.
    return update_check::LoadSignedManifest(kStick, manifest, reason) &&
           update_check::MayInstall(manifest.Release(), reason) && StageUpdate(manifest, files, reason) &&
           EndDevicePrograms(reason) && InstallStaged(files, reason);
}

} // namespace first_boot
