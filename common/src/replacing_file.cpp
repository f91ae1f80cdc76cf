#include "common/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "common/file_layer.h"
#include "common/text_conversion.h"
#include "platform/file_faults.h"

namespace {

// A name taken by someone else is tried again under another; this many
// collisions in a row mean something keeps the folder full of our names.
constexpr int kTempNameTries = 64;

// The longest file name the file systems the files land on allow.
constexpr size_t kNameMaxBytes = 255;

// What ends every temporary name: ".~", the writing process's id, "-" and
// sixteen hex digits nobody can guess in advance.
constexpr std::string_view kTempMark = ".~";
constexpr size_t kRandomDigits = 16;

size_t NameStart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) {
    const size_t start = NameStart(path);
    return start == 0 ? std::string(".") : path.substr(0, start);
}

}  // namespace

std::string ReplacingFile::TemporaryName(const std::string& name, long pid, uint64_t random) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%.*s%ld-%016llx", static_cast<int>(kTempMark.size()), kTempMark.data(), pid,
                  static_cast<unsigned long long>(random));
    // Hidden, and as much of the target's name as fits beside the mark: a
    // target of 255 bytes still gets a temporary name the folder takes.
    const size_t room = kNameMaxBytes - 1 - std::strlen(suffix);
    std::string temporary(1, '.');
    temporary.append(name, 0, Utf8CutLength(name, room));
    temporary += suffix;
    return temporary;
}

long ReplacingFile::TemporaryOwner(std::string_view name) {
    // ".<name>.~<pid>-<16 hex digits>"
    if (name.size() < 1 + kTempMark.size() + 2 + kRandomDigits || name[0] != '.') return 0;
    const std::string_view random = name.substr(name.size() - kRandomDigits);
    for (const char c : random)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    std::string_view rest = name.substr(0, name.size() - kRandomDigits);
    if (rest.back() != '-') return 0;
    rest.remove_suffix(1);
    size_t digits = 0;
    while (digits < rest.size() && digits < 10 && rest[rest.size() - 1 - digits] >= '0' &&
           rest[rest.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || rest.size() < digits + kTempMark.size() + 1) return 0;
    const std::string_view pid = rest.substr(rest.size() - digits);
    rest.remove_suffix(digits);
    if (rest.substr(rest.size() - kTempMark.size()) != kTempMark) return 0;
    return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

int ReplacingFile::RemoveDeadTemporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    int removed = 0;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(listing)) {
        const long owner = TemporaryOwner(entry->d_name);
        if (owner <= 0 || owner == self) continue;
        // Only a process that is gone leaves a temporary for good; one that
        // runs (another server on the same folder) is still writing it, and
        // one of another user's is never ours to judge.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

// Each folder is looked through once per process, the first time a file in
// it is replaced.
void ReplacingFile::RemoveDeadTemporariesOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> looked;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!looked.insert(folder).second) return;
    }
    RemoveDeadTemporaries(folder);
}

ReplacingFile::ReplacingFile(const std::string& path, LinkAtPath links)
    : path_(links == LinkAtPath::kReplaceTarget ? LinkTargetPath(path) : path) {
    if (path_.empty()) {
        errno = ENOENT;
        Fail("create", path_);
        return;
    }
    if (IsMarkedReadOnly(path_.c_str())) {
        errno = EACCES;
        Fail("replace", path_);
        return;
    }
    RemoveDeadTemporariesOnce(FolderOf(path_));
    const std::string folder = path_.substr(0, NameStart(path_));
    const std::string name = path_.substr(NameStart(path_));
    std::random_device random;
    const long pid = static_cast<long>(::getpid());
    for (int i = 0; i < kTempNameTries; ++i) {
        const uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
        tempPath_ = folder + TemporaryName(name, pid, bits);
        if (vdp_platform::FileFaultNow("create", tempPath_.c_str())) break;
        // Readable as the umask allows, like any file the site edits by hand.
        // O_EXCL never opens what is there, a link included.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        Fail("create", tempPath_);
        tempPath_.clear();  // not ours: never removed
        return;
    }
    KeepModeAndOwner();
}

void ReplacingFile::KeepModeAndOwner() {
    // The file replaced keeps what the site gave it: a settings file of mode
    // 0600 stays private, a file of another group stays in it. A link at a
    // name the job owns is not the file, and a new file takes the umask's.
    struct stat old {};
    if (::lstat(path_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only a privileged server may give a file away; the group it may
        // keep when it belongs to it. Neither failing is a failure to write.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fchmod(fd_, old.st_mode & 07777) != 0) Fail("keep the mode of", path_);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void ReplacingFile::Fail(const char* step, const std::string& path) {
    if (error_.empty()) error_ = std::string(step) + " \"" + path + "\": " + std::strerror(errno);
    if (errno_ == 0) errno_ = errno;
}

void ReplacingFile::Fail(const char* step) { Fail(step, tempPath_); }

void ReplacingFile::Write(std::string_view bytes) {
    while (error_.empty() && !bytes.empty()) {
        const ssize_t n = vdp_platform::FileFaultNow("write", path_.c_str()) ? -1 : ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            Fail("write", tempPath_);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

bool ReplacingFile::Commit() {
    if (!error_.empty()) return false;
    if (vdp_platform::FileFaultNow("flush", path_.c_str()) || ::fsync(fd_) != 0) Fail("flush", tempPath_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("close", tempPath_);
    if (!error_.empty()) return false;
    // Marked read-only while the new text was written: still protected.
    if (IsMarkedReadOnly(path_.c_str())) {
        errno = EACCES;
        Fail("replace", path_);
        return false;
    }
    if (vdp_platform::FileFaultNow("rename", path_.c_str()) || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        Fail("rename", tempPath_);
        return false;
    }
    committed_ = true;
    return true;
}
