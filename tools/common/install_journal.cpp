#include "tools/common/install_journal.h"

#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "platform/os/process.h"
#include "tools/common/update_manifest.h"

#include <cerrno>
#include <filesystem>
#include <vector>

namespace install_journal {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommitLine = "COMMIT";

bool SyncFolder(const fs::path& folder) {
    return platform::SyncHostFolder(folder.string());
}

// Copies a host file into a temporary beside `target`, flushes it and
// renames it over the target, so that the target is the old or the new file.
bool ReplaceFrom(const std::string& source, const fs::path& target, unsigned mode) {
    const fs::path temporary = target.parent_path() / (".~" + target.filename().string() + ".tmp." +
                                                       std::to_string(platform::Process::CurrentId()) + ".0");
    platform::HostFile in;
    if (!in.Open(source, platform::HostOpen::Read)) {
        return false;
    }
    platform::HostFile out;
    bool ok = out.Open(temporary.string(), platform::HostOpen::CreateTruncate, mode);
    std::vector<char> buffer(256 * 1024);
    while (ok) {
        const std::ptrdiff_t got = in.Read(buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = out.WriteAll(buffer.data(), static_cast<std::size_t>(got));
    }
    if (out.IsOpen()) {
        ok = out.SetMode(mode) && out.Sync() && ok;
        ok = out.Close() && ok;
    }
    std::error_code error;
    ok = ok && (fs::rename(temporary, target, error), !error) && SyncFolder(target.parent_path());
    if (!ok) {
        fs::remove(temporary, error);
    }
    return ok;
}

// Programs (no extension or ".exe") are executable; other new files not.
unsigned NewFileMode(const fs::path& target) {
    const std::string extension = platform::HostPath::Fold(target.extension().string());
    return extension.empty() || extension == ".exe" ? 0755 : 0644;
}

bool AppendSynced(const fs::path& file, const std::string& line) {
    platform::HostFile journal;
    if (!journal.Open(file.string(), platform::HostOpen::Append, 0644)) {
        return false;
    }
    const std::string text = line + "\n";
    const bool ok = journal.WriteAll(text.data(), text.size()) && journal.Sync();
    return journal.Close() && ok;
}

// A replacement cut short leaves its temporary beside the target.
void RemoveTemporariesOf(const fs::path& target) {
    const std::string prefix = ".~" + target.filename().string() + ".tmp.";
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(target.parent_path(), error)) {
        if (item.path().filename().string().starts_with(prefix)) {
            fs::remove(item.path(), error);
        }
    }
}

// A replacement's line, "R <number> <name>" or "N <number> <name>", split
// exactly as it was written: the name is the rest of the line, blanks and all.
bool ParseEntry(const std::string& line, std::string& kind, std::string& number, std::string& relative) {
    const std::size_t space = line.find(' ', 2);
    if (line.size() < 2 || (line[0] != 'R' && line[0] != 'N') || line[1] != ' ' ||
        space == std::string::npos || space == 2) {
        return false;
    }
    kind = line.substr(0, 1);
    number = line.substr(2, space - 2);
    relative = line.substr(space + 1);
    return true;
}

std::optional<std::string> Resolve(std::string_view devicePath) {
    return platform::HostPath::Resolve(devicePath);
}

} // namespace

bool Update::Begin(std::string& error) {
    const auto journal = Resolve(kJournalFolder);
    const auto application = Resolve(kApplicationFolder);
    std::error_code failure;
    if (!journal || !application) {
        error = "the application folder cannot be found";
        return false;
    }
    if (fs::exists(*journal, failure)) {
        error = "an unfinished update is still in the journal";
        return false;
    }
    fs::create_directories(*application, failure);
    fs::create_directories(fs::path(*journal) / "old", failure);
    if (failure || !AppendSynced(fs::path(*journal) / "journal", "BEGIN") ||
        !SyncFolder(fs::path(*journal).parent_path())) {
        error = "the update journal cannot be made";
        return false;
    }
    m_journal = *journal;
    m_application = *application;
    m_count = 0;
    return true;
}

bool Update::Replace(std::string_view relative, const std::string& source, std::string& error) {
    // Only a name the journal gives back as it was can be rolled back.
    const auto target = update_check::IsSafeRelativePath(relative)
                            ? Resolve(std::string(kApplicationFolder) + "\\" + std::string(relative))
                            : std::nullopt;
    if (!target) {
        error = std::string(relative) + " is not a valid name";
        return false;
    }
    const std::optional<platform::HostEntry> installed = platform::HostEntryOf(*target, true);
    const bool exists = installed.has_value();
    if (exists && !installed->plainFile) {
        error = std::string(relative) + " is installed as something other than a file";
        return false;
    }
    const std::string number = std::to_string(m_count++);
    const fs::path backup = fs::path(m_journal) / "old" / number;
    if (exists && !ReplaceFrom(*target, backup, installed->mode & 0777)) {
        error = "the installed " + std::string(relative) + " cannot be kept";
        return false;
    }
    if (!AppendSynced(fs::path(m_journal) / "journal",
                      std::string(exists ? "R " : "N ") + number + " " + std::string(relative))) {
        error = "the update journal cannot be written";
        return false;
    }
    std::error_code failure;
    fs::create_directories(fs::path(*target).parent_path(), failure);
    const unsigned mode = exists ? (installed->mode & 0777) | 0200 : NewFileMode(*target);
    if (failure || !ReplaceFrom(source, *target, mode)) {
        error = std::string(relative) + " cannot be replaced";
        return false;
    }
    return true;
}

bool Update::Commit(std::string& note) {
    note.clear();
    if (!AppendSynced(fs::path(m_journal) / "journal", kCommitLine)) {
        note = "the update journal cannot be closed";
        return false;
    }
    // With its closing line the update is in place, whatever happens to the
    // journal now: the next run drops what is left of it.
    std::error_code failure;
    if (fs::remove_all(m_journal, failure) == 0 || failure) {
        note = "the finished update's journal is left for the next start";
    }
    SyncFolder(fs::path(m_journal).parent_path());
    return true;
}

bool RollBackUnfinished(std::string& report) {
    report.clear();
    const auto journal = Resolve(kJournalFolder);
    std::error_code failure;
    if (!journal || !fs::exists(*journal, failure)) {
        return true;
    }
    std::vector<std::string> lines;
    {
        // An update cut short before its first line leaves no journal file;
        // one that cannot be read is kept for the next run.
        platform::HostFile in;
        std::string text;
        const bool opened = in.Open((fs::path(*journal) / "journal").string(), platform::HostOpen::Read);
        if (opened ? !in.ReadRest(text) : errno != ENOENT) {
            report = "an unfinished update's journal cannot be read";
            return false;
        }
        // A line is whole only with its line end: a torn last line was never
        // acted on.
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
    }
    bool committed = false;
    for (const std::string& line : lines) {
        committed = committed || line == kCommitLine;
    }
    std::string missed; // the last name in the journal that could not be put back
    int restored = 0;
    if (!committed) {
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            std::string kind;
            std::string number;
            std::string relative;
            if (!ParseEntry(*line, kind, number, relative)) {
                continue;
            }
            const auto target = Resolve(std::string(kApplicationFolder) + "\\" + relative);
            bool back = target.has_value();
            if (back) {
                RemoveTemporariesOf(*target);
            }
            if (back && kind == "N") {
                back = platform::RemoveHostFile(*target);
            } else if (back) {
                const std::string backup = (fs::path(*journal) / "old" / number).string();
                const std::optional<platform::HostEntry> kept = platform::HostEntryOf(backup);
                back = kept && ReplaceFrom(backup, *target, kept->mode & 0777);
            }
            if (back) {
                ++restored;
            } else if (missed.empty()) {
                missed = relative;
            }
        }
    }
    const bool ok = missed.empty();
    // A journal whose files could not all be put back stays for the next run.
    if (ok) {
        fs::remove_all(*journal, failure);
        SyncFolder(fs::path(*journal).parent_path());
    }
    // A journal without lines is what a finished update may leave when
    // dropping it was cut short, or an update cut short before its start.
    const std::string count = std::to_string(restored) + " files";
    report = committed       ? "a finished update's journal was dropped"
             : lines.empty() ? "an update journal without entries was dropped"
             : ok            ? "an unfinished update was rolled back (" + count + ")"
                  : "an unfinished update could not be rolled back whole (" + count + " were; " + missed +
                        " was not)";
    return ok;
}

} // namespace install_journal
