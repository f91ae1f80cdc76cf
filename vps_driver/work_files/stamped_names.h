// What stands in the element folder under names of this job's stamp.
//
// Every element name carries the job's stamp, so the only files a new
// element name can meet are ones that were there when the job began to name
// its elements (a crashed run's, an earlier job's started in the same
// second). The folder is read once for those, instead of looking up every
// new name on disk: a look per record costs more than the file it guards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace vespren {

class StampedNames {
public:
    // Whether a file may stand at `name` in `folder`: true when it was
    // there when the folder was read, and when the folder cannot be read
    // (the caller then looks for itself). Reads `folder` when it is not the
    // folder read last. A name answered true is forgotten: the caller clears it.
    bool MayBeTaken(std::string_view folder, std::string_view name, std::string_view stamp);

    // The next question reads its folder afresh (a new job).
    void Forget();

private:
    std::string folder_;
    bool read_ = false;
    std::unordered_set<std::string> names_;
};

}  // namespace vespren
