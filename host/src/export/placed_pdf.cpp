#include "placed_pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "ghostscript.h"
#include "host/host_runtime.h"
#include "placed_content.h"

namespace host::exp {
namespace {

// Converted PDF pages, by path, page, size and modification time.
std::string PDFCacheKey(const std::string& path, int32_t index) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return path + '\n' + std::to_string(index) + '\n' + std::to_string(st.st_size) + '\n' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

// The folder converted pages are kept in between exports: a private one of
// this user's in the temporary folder. Whatever else holds that name (a link,
// another user's folder, one others may write to) is not trusted with them.
std::optional<std::filesystem::path> PrivateCacheFolder(const std::filesystem::path& temp) {
    const std::filesystem::path folder = temp / ("vdphost-pdf-pages-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return folder;
}

// Reads the EPS of a PDF page into `eps`, converted once per key while the
// cache folder can be trusted; false with a reason when Ghostscript could
// not convert it.
bool Convert(const std::string& path, int32_t index, const std::string& key, std::string& eps, std::string* reason) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    TemporaryFolder own;
    std::optional<std::filesystem::path> folder = PrivateCacheFolder(temp);
    if (!folder) {
        if (!own.Make(temp, "vdphost-pdf-")) {
            *reason = "page " + std::to_string(index) + " could not be converted: no private temporary folder";
            return false;
        }
        folder = own.Path();
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.eps", std::hash<std::string>{}(key));
    const std::filesystem::path cached = *folder / name;
    if (std::filesystem::is_regular_file(cached, ec) && std::filesystem::file_size(cached, ec) > 0) {
        TraceEvent("export", "PDF page " + std::to_string(index) + " of " + path + " from the cache");
        return ReadPlacedFile(cached.string(), eps, reason);
    }
    std::string partial = cached.string() + ".XXXXXX.part";
    const int fd = ::mkstemps(partial.data(), 5);
    if (fd < 0) {
        *reason = "page " + std::to_string(index) + " could not be converted: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    const GhostscriptRun run = RunGhostscript({"-sDEVICE=eps2write", "-dFirstPage=" + std::to_string(index),
                                               "-dLastPage=" + std::to_string(index),
                                               "-sOutputFile=" + GhostscriptOutputPath(partial), "-f", path});
    TraceEvent("export", "PDF page " + std::to_string(index) + " of " + path + " converted");
    // Ghostscript names a page past the last, or one the file's page tree
    // does not lead to, and still exits 0 with a blank page.
    const bool beyondPages = run.messages.find("greater than the number of pages") != std::string::npos ||
                             run.messages.find("FirstPage") != std::string::npos;
    const bool notFound = run.messages.find("page not found") != std::string::npos ||
                          run.messages.find("Couldn't get page") != std::string::npos;
    if (!run.started || run.exitCode != 0 || beyondPages || notFound || !std::filesystem::is_regular_file(partial, ec) ||
        std::filesystem::file_size(partial, ec) == 0) {
        std::filesystem::remove(partial, ec);
        *reason = beyondPages ? "page " + std::to_string(index) + " is beyond the file's pages"
                  : notFound  ? "page " + std::to_string(index) + " cannot be found in the file"
                              : "page " + std::to_string(index) + " could not be converted: " + run.Tail();
        return false;
    }
    std::filesystem::rename(partial, cached, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        *reason = "the converted page could not be kept";
        return false;
    }
    return ReadPlacedFile(cached.string(), eps, reason);
}

// Conversions that failed, by key, with their reason: a page Ghostscript
// could not convert (or not in time) is not tried again at every export
// while the file stays as it is.
std::mutex failuresMutex;
std::map<std::string, std::string>& Failures() {
    static std::map<std::string, std::string> failures;
    return failures;
}
constexpr size_t kMaxFailures = 10'000;

}  // namespace

bool ConvertPDFPage(const std::string& path, int32_t index, std::string& eps, std::string* reason) {
    const std::string key = PDFCacheKey(path, index);
    if (key.empty()) {
        *reason = "missing";
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(failuresMutex);
        const auto failed = Failures().find(key);
        if (failed != Failures().end()) {
            *reason = failed->second;
            return false;
        }
    }
    std::string why;
    if (Convert(path, index, key, eps, &why)) return true;
    *reason = why;
    const std::lock_guard<std::mutex> lock(failuresMutex);
    if (Failures().size() >= kMaxFailures) Failures().clear();
    Failures().emplace(key, why);
    return false;
}

}  // namespace host::exp
