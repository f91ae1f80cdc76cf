// Keeping a copy of a settings file that is about to be replaced by the
// defaults: the site's only record of its settings before the reset.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/outside_input.h"
#include "common/prefs_file.h"

namespace {

// Kept copies of one file before the search for a free name gives up.
constexpr int kKeptCopyNames = 1000;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Copies the open file `from` into a new file at `to`; false with errno set.
bool CopyInto(int from, const std::string& to, mode_t mode) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return false;
    errno = 0;
    bool good = ::fchmod(out, mode & 0777) == 0;
    char buffer[64 * 1024];
    while (good) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            good = n == 0;
            break;
        }
        for (ssize_t done = 0; good && done < n;) {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR) continue;
            good = written > 0;
            if (good) done += written;
        }
    }
    good = good && ::fsync(out) == 0;
    const int error = errno;
    good = ::close(out) == 0 && good;
    if (!good) {
        ::unlink(to.c_str());
        errno = error != 0 ? error : EIO;
    }
    return good;
}

}  // namespace

std::string KeepRejectedCopy(const std::string& path, std::string* error) {
    InputFile input(path.c_str());
    if (!input) {
        *error = input.NotRegular() ? "not a regular file" : std::strerror(errno);
        return {};
    }
    struct stat info {};
    if (::fstat(input.get(), &info) != 0) {
        *error = std::strerror(errno);
        return {};
    }
    for (int i = 1; i <= kKeptCopyNames; ++i) {
        std::string kept = path + ".bak";
        if (i != 1) {
            kept += '.';
            kept += std::to_string(i);
        }
        if (::lseek(input.get(), 0, SEEK_SET) != 0) {
            *error = std::strerror(errno);
            return {};
        }
        if (CopyInto(input.get(), kept, info.st_mode)) return kept;
        // An earlier copy (or anything else, a link included) holds the name.
        if (errno == EEXIST) continue;
        *error = Quoted(kept) + ": " + std::strerror(errno);
        return {};
    }
    *error = "every name up to \"" + path + ".bak." + std::to_string(kKeptCopyNames) + "\" is taken";
    return {};
}

