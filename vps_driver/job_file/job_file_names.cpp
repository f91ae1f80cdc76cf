#include "job_file/job_file_names.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/path_block.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "delivery/deliver_job.h"
#include "zip/zip_container.h"

namespace vespren {
namespace {

constexpr std::array<std::string_view, 2> kJobFileExtensions = {".vps", ".ppml"};
constexpr std::string_view kContainerExtension = ".zip";

// The names on disk the job's files took: the job file's and, when zipping,
// its container's, both as written (non-ASCII characters as "_"), since two
// names that differ only there land on one file.
std::set<std::string>& GivenNames() {
    static std::set<std::string> names;
    return names;
}

std::string AsWritten(std::string_view name) {
    PathOwner written;
    if (SetAsciiFileNamePath(written.holder(), std::string(name).c_str()) != 0 || written.c_str() == nullptr)
        return std::string(name);
    return written.c_str();
}

std::string ContainerNameOf(std::string_view jobFileName) {
    uint8_t name[kPStringFieldSize];
    uint8_t extension[kPStringFieldSize];
    PStrFromCStr(extension, std::string(kContainerExtension).c_str());
    const size_t n = Utf8CutLength(jobFileName, kPStringMaxLength);
    name[0] = static_cast<uint8_t>(n);
    std::copy_n(jobFileName.data(), n, name + 1);
    ReplaceExtension(extension, name);
    return std::string(PStrView(name));
}

// The names on disk a job file of this name takes.
std::vector<std::string> NamesOnDisk(std::string_view name, bool zipping) {
    if (!zipping) return {std::string(name)};
    return {AsWritten(name), AsWritten(ContainerNameOf(name))};
}

bool Given(std::string_view name, bool zipping) {
    for (const std::string& taken : NamesOnDisk(name, zipping))
        if (GivenNames().count(taken) != 0) return true;
    return false;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

size_t JobFileExtensionLength(std::string_view name) {
    for (const std::string_view extension : kJobFileExtensions)
        if (name.size() > extension.size() && EqualNoCase(name.substr(name.size() - extension.size()), extension))
            return extension.size();
    return 0;
}

std::string UniqueJobFileName(std::string_view wanted, bool zipping) {
    const std::string_view extension = wanted.substr(wanted.size() - JobFileExtensionLength(wanted));
    const std::string_view stem = wanted.substr(0, wanted.size() - extension.size());
    // The container's name ends in ".zip" where the job file's ends in its own extension.
    const size_t ending = zipping ? std::max(extension.size(), kContainerExtension.size()) : extension.size();
    for (int number = 1;; ++number) {
        const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
        const size_t room = kFileNameMaxBytes - ending - suffix.size();
        std::string name(stem.substr(0, Utf8CutLength(stem, room)));
        name.append(suffix).append(extension);
        if (!Given(name, zipping)) return name;
    }
}

void ClaimJobFileName(std::string_view name, bool zipping) {
    for (std::string& taken : NamesOnDisk(name, zipping)) GivenNames().insert(std::move(taken));
}

void ForgetJobFileNames() { GivenNames().clear(); }

}  // namespace vespren
