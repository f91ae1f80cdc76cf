#include "merge_session.h"

#include "template_hand_back.h"

#include <cstdlib>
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

const std::string& CurrentWorkFolder(MergeSession& session) {
    static const std::string kNone;
    if (session.workFolderGiven) return session.givenWorkFolder;
    if (session.scratchFolder.empty()) {
        // The driver empties the folder it is given, so it is always one made
        // here for the purpose, never a folder of the user's.
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "kvn-merge-work-XXXXXX").string();
        if (error) return kNone;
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
