#include "work_files/stamped_names.h"

#include <filesystem>
#include <system_error>

namespace vespren {

bool StampedNames::MayBeTaken(std::string_view folder, std::string_view name, std::string_view stamp) {
    if (!read_ || folder != folder_) {
        folder_.assign(folder);
        names_.clear();
        std::error_code error;
        std::filesystem::directory_iterator entry(std::filesystem::path(folder_), error);
        read_ = !error;
        for (; read_ && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::string entryName = entry->path().filename().string();
            if (entryName.find(stamp) != std::string::npos) names_.insert(entryName);
        }
        // A listing cut short proves nothing about the names it did not reach.
        if (error) read_ = false;
    }
    if (!read_) return true;
    // Mostly the folder held none: no copy of the name is made to look.
    if (names_.empty()) return false;
    const auto at = names_.find(std::string(name));
    if (at == names_.end()) return false;
    names_.erase(at);
    return true;
}

void StampedNames::Forget() {
    read_ = false;
    folder_.clear();
    names_.clear();
}

}  // namespace vespren
