#include "job_file/job_file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// How an earlier job file and an earlier container begin.
constexpr std::string_view kJobFileHeader = "%!VPS";
constexpr std::string_view kZipHeader = std::string_view("PK\x03\x04", 4);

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

// Names are compared without regard to ASCII case.
std::string Folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool Given(std::string_view name, bool zipping, const NameTakenOnDisk& taken) {
    const std::vector<std::string> names = NamesOnDisk(name, zipping);
    for (const std::string& onDisk : names)
        if (GivenNames().count(Folded(onDisk)) != 0) return true;
    if (!taken) return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (taken(names[i], zipping && i == 1)) return true;
    return false;
}

// Control characters (a newline, an ESC sequence) become "_", as the
// characters a path cannot hold do: the report then prints the name the
// disk holds.
std::string WithoutControlCharacters(std::string_view name) {
    std::string clean(name);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return clean;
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

std::string UniqueJobFileName(std::string_view wantedName, bool zipping, const NameTakenOnDisk& taken) {
    const std::string cleaned = WithoutControlCharacters(wantedName);
    const std::string_view wanted = cleaned;
    const std::string_view extension = wanted.substr(wanted.size() - JobFileExtensionLength(wanted));
    const std::string_view stem = wanted.substr(0, wanted.size() - extension.size());
    // The container's name ends in ".zip" where the job file's ends in its own extension.
    const size_t ending = zipping ? std::max(extension.size(), kContainerExtension.size()) : extension.size();
    for (int number = 1;; ++number) {
        const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
        const size_t room = kFileNameMaxBytes - ending - suffix.size();
        std::string name(stem.substr(0, Utf8CutLength(stem, room)));
        name.append(suffix).append(extension);
        if (!Given(name, zipping, taken)) return name;
    }
}

void ClaimJobFileName(std::string_view name, bool zipping) {
    for (const std::string& taken : NamesOnDisk(WithoutControlCharacters(name), zipping))
        GivenNames().insert(Folded(taken));
}

void ForgetJobFileNames() { GivenNames().clear(); }

bool MayReplaceWithJobOutput(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
    if (!S_ISREG(entry.st_mode)) return false;
    if (entry.st_size == 0) return true;
    // Read without waiting and without following a link put there since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[9] = {};
    const ssize_t n = ::read(fd, head, sizeof head - 1);
    ::close(fd);
    const std::string_view start(head, n > 0 ? static_cast<size_t>(n) : 0);
    return start.rfind(kJobFileHeader, 0) == 0 || start.rfind(kZipHeader, 0) == 0;
}

}  // namespace vespren
