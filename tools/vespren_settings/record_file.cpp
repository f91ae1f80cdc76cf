#include "record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/config_folder.h"
#include "common/file_layer.h"
#include "common/prefs_file.h"
#include "host/id_file.h"

namespace vespren_settings {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A file descriptor closed on every road out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; the close's own result counts (a delayed write may fail there).
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Up to `size` bytes of the file; false when it cannot be read.
bool ReadUpTo(int fd, std::vector<uint8_t>& buffer, size_t size) {
    buffer.resize(size);
    size_t have = 0;
    while (have < size) {
        const ssize_t n = ::read(fd, buffer.data() + have, size - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    buffer.resize(have);
    return true;
}

}  // namespace

std::string SettingsFilePath() {
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    host::IDFile file;
    GetPrefsFile(ThisPlugInPrefs(), &file);
    return file.GetPath();
}

LoadResult LoadSettingsRecord(const std::string& path, std::string* error) {
    const PrefsTraits& traits = ThisPlugInPrefs();
    SetPrefsDefaults(traits);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return LoadResult::kDefaults;
        *error = Reason("cannot open", path);
        return LoadResult::kUnreadable;
    }
    std::vector<uint8_t> bytes;
    if (!ReadUpTo(fd.get(), bytes, traits.recordSize)) {
        *error = Reason("cannot read", path);
        return LoadResult::kUnreadable;
    }
    if (bytes.empty()) return LoadResult::kDefaults;
    if (!PrefsHeaderMatches(traits, bytes.data(), bytes.size())) {
        *error = path + " holds another record than " + traits.recordName + " version " +
                 std::to_string(traits.version) + "; the driver replaces it with its defaults at its next start";
        return LoadResult::kForeign;
    }
    // A short file keeps the defaults behind its end, as the driver does.
    std::memcpy(traits.record, bytes.data(), bytes.size());
    if (traits.valuesUsable != nullptr && !traits.valuesUsable()) {
        SetPrefsDefaults(traits);
        *error = path + " holds values the driver refuses; it replaces them with its defaults at its next start";
        return LoadResult::kForeign;
    }
    return LoadResult::kRead;
}

bool SaveSettingsRecord(const std::string& path, std::string* error) {
    const PrefsTraits& traits = ThisPlugInPrefs();
    // A settings file kept elsewhere and linked where the driver looks is
    // replaced where it is kept.
    const fs::path target = LinkTargetPath(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = "cannot create " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    // A hidden name beside the file, unique through mkstemp.
    std::string temp = target.parent_path().string();
    temp.append("/.").append(target.filename().string()).append(".XXXXXX");
    Descriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0) {
        *error = Reason("cannot create a file in", target.parent_path().string());
        return false;
    }
    // The permissions a newly created file would get, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = ::fchmod(fd.get(), 0666 & ~mask) == 0 &&
                         WriteAll(fd.get(), static_cast<const uint8_t*>(traits.record), traits.recordSize) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        *error = Reason(written ? "cannot replace" : "cannot write", written ? path : temp);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace vespren_settings
