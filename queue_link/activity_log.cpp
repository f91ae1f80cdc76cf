#include "activity_log.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "config_folder.h"
#include "host/file_utils.h"
#include "host/host_runtime.h"

namespace {

// Paths longer than this are not handled by the rest of the system either.
constexpr size_t kPathLimit = 1023;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string ActivityLogPath() {
    host::IDFile log = EnsureBaseSubfolder(kLogsFolderName);
    host::FileUtils::AppendPath(&log, host::PMString(kActivityLogName));
    std::string path = log.GetPath();
    if (path.size() > kPathLimit) path.resize(kPathLimit);
    return path;
}

std::string LogEntryHeader(long long wallSeconds) {
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    char timeText[64] = "";
    if (localtime_r(&t, &local) == nullptr || asctime_r(&local, timeText) == nullptr) timeText[0] = '\0';
    return std::string("\n\n************************* ") + timeText + "\n";
}

void WriteLog(std::string_view message) {
    const std::string path = ActivityLogPath();
    // The host's wall clock, so that a test host's virtual time stamps the entry.
    const std::string header = LogEntryHeader(static_cast<long long>(host::HostWallSeconds()));
    FileHandle file(std::fopen(path.c_str(), "ab"));
    if (!file) return;
    // A failed write does not stop the next one or the close.
    std::fwrite(header.data(), 1, header.size(), file.get());
    const size_t length = message.find('\0') == std::string_view::npos ? message.size() : message.find('\0');
    if (length != 0) std::fwrite(message.data(), 1, length, file.get());
}

void WriteLogCut(std::string_view message) { WriteLog(message.substr(0, kLogEntryLimit)); }
