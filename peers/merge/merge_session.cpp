#include "merge_session.h"

#include "template_hand_back.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "host/host_runtime.h"

namespace kvn_merge {

MergeSession& Session() {
    static MergeSession session;
    const void* current = host::Host::Current();
    if (session.owner != current) {
        // A host that ended without shutting the merge plug-in down took its
        // objects (the timer) with it; only the scratch folder is left over.
        if (!session.scratchFolder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(session.scratchFolder, error);
        }
        session = MergeSession{};
        session.owner = current;
    }
    return session;
}

namespace {

constexpr std::string_view kScratchPrefix = "kvn-merge-work-";

// A run killed before it shut down leaves its scratch folder (the job's
// element files: customer data) behind; its name carries the run's process
// id, so a later run removes the folders of runs that no longer run, and
// only those, and only this user's.
void RemoveDeadRunsFolders(const std::filesystem::path& temp) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(temp, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        const std::string rest = name.substr(kScratchPrefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
    }
}

}  // namespace

const std::string& CurrentWorkFolder(MergeSession& session) {
    static const std::string kNone;
    if (session.workFolderGiven) return session.givenWorkFolder;
    if (session.scratchFolder.empty()) {
        // The driver empties the folder it is given, so it is always one made
        // here for the purpose, never a folder of the user's.
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error) return kNone;
        RemoveDeadRunsFolders(temp);
        std::string pattern =
            (temp / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) return kNone;
        session.scratchFolder = pattern;
    }
    return session.scratchFolder;
}

void ReleaseSessionHoldings(MergeSession& session) {
    HandBackTemplate(session);
    if (session.completionTimer != nullptr) {
        session.completionTimer->Cancel();
        session.completionTimer->Release();
        session.completionTimer = nullptr;
    }
    if (!session.scratchFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(session.scratchFolder, error);
        session.scratchFolder.clear();
    }
}

}  // namespace kvn_merge
