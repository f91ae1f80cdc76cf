#include "activity_log.h"

#include <ctime>

#include "common/file_layer.h"
#include "host/file_utils.h"
#include "host/host_runtime.h"
#include "jolex_folders.h"

namespace {

// Paths longer than this are not handled by the rest of the system either.
constexpr size_t kPathLimit = 1023;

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
    int16_t osError = 0;
    if (!host::FileUtils::DoesFileExist(host::IDFile(path)) &&
        FileCreate(path.c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk) != kFileOk)
        return;
    FileDescriptor file;
    if (FileOpen(path.c_str(), kOpenReadWriteToo, file.Out(), &osError, kFileOk) != kFileOk) return;
    FileSetPosition(file.get(), kSeekFromEnd, 0, &osError, kFileOk);
    // Each write goes on whatever the one before it did: what can be kept is kept.
    int32_t count = static_cast<int32_t>(header.size());
    FileWrite(file.get(), header.data(), &count, &osError, kFileOk);
    const size_t terminator = message.find('\0');
    count = static_cast<int32_t>(terminator == std::string_view::npos ? message.size() : terminator);
    if (count > 0) FileWrite(file.get(), message.data(), &count, &osError, kFileOk);
}

void WriteLogCut(std::string_view message) { WriteLog(message.substr(0, kLogEntryLimit)); }
