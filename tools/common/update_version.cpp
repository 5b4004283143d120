/*
 * Decides whether an update may replace the installation by comparing its version with the one
 * recorded in the application folder. MayInstall reads back the form that InstalledVersionText
 * makes, so the two must change together. Without a record everything is accepted.
 */
#include "tools/common/update_version.h"

#include "platform/os/host_path.h"
#include "tools/common/install_journal.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace update_check {
namespace {

// Numbers missing at the end count as 0: "2" and "2.0" are one version.
bool IsOlder(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t n = 0; n < std::max(a.size(), b.size()); ++n) {
        // For 2.0 against 2.0.1 the first two numbers are equal, and the third compares 0 with 1:
        // older.
        const std::uint32_t left = n < a.size() ? a[n] : 0;
        const std::uint32_t right = n < b.size() ? b[n] : 0;
        if (left != right) {
            return left < right;
        }
    }
    return false;
}

} // namespace

std::string InstalledVersionText(const std::string& version) {
    // The line end marks the record as complete. MayInstall takes a text without it as cut short.
    return version + "\n";
}

bool MayInstall(const UpdateRelease& update, std::string& reason) {
    const auto path = platform::HostPath::Resolve(std::string(install_journal::kApplicationFolder) + "\\" +
                                                  kInstalledVersionName);
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) {
        return true;
    }
    std::string text;
    std::vector<std::uint32_t> installed;
    // The longest version has 39 characters, four times nine digits and three dots, so 64 bytes
    // are ample.
    if (!ReadSmallFile(*path, 64, text, reason) || text.empty() || text.back() != '\n' ||
        !ParseVersion(text.substr(0, text.size() - 1), installed)) {
        // ReadSmallFile may have left a reason, which must be cleared when the leave lets the
        // update through.
        reason = update.allowDowngrade ? "" : "the installed version cannot be read";
        return update.allowDowngrade;
    }
    const std::string installedVersion = text.substr(0, text.size() - 1);
    std::vector<std::uint32_t> offered;
    // No leave is looked at here, as it counts only together with a version.
    if (update.version.empty() || !ParseVersion(update.version, offered)) {
        reason = "the update carries no version; " + installedVersion + " is installed";
        return false;
    }
    if (IsOlder(offered, installed) && !update.allowDowngrade) {
        reason =
            "the update's version " + update.version + " is older than the installed " + installedVersion;
        return false;
    }
    return true;
}

} // namespace update_check
