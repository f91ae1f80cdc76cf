#include "placed_eps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "ghostscript.h"
#include "host/host_runtime.h"
#include "placed_content.h"

namespace host::exp {
namespace {

// A DOS EPS binary header: magic, then the offset and length of the PostScript.
constexpr uint32_t kDosEPSMagic = 0xC6D3D0C5;  // C5 D0 D3 C6 read little-endian
constexpr size_t kDosEPSHeaderSize = 30;
// Lines of an EPS header searched for its bounding box.
constexpr int kMaxHeaderLines = 200;

uint32_t LittleEndian32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Lines that would end or restart a DSC reader's view of the host's own
// document, or end the embedded document early for a reader that counts its
// nesting, are made plain comments; to PostScript they were comments anyway.
bool IsStructureBreaker(std::string_view line) {
    for (std::string_view start : {"%%EOF", "%!", "%%Trailer", "%%Page:", "%%PageTrailer", "%%BeginDocument",
                                   "%%EndDocument"})
        if (StartsWith(line, start)) return true;
    return false;
}

// The byte count a "%%BeginData:" or "%%BeginBinary:" line announces; what
// follows such a line is data the EPS reads itself and is copied untouched.
// A "Lines" count is returned negated.
long long AnnouncedData(std::string_view line) {
    std::string_view rest;
    bool linesAllowed = false;
    if (StartsWith(line, "%%BeginData:")) {
        rest = line.substr(12);
        linesAllowed = true;
    } else if (StartsWith(line, "%%BeginBinary:")) {
        rest = line.substr(14);
    } else {
        return 0;
    }
    const std::string text(rest.substr(0, 200));
    long long count = 0;
    char type[32] = "", unit[32] = "";
    if (std::sscanf(text.c_str(), "%lld %31s %31s", &count, type, unit) < 1 || count <= 0) return 0;
    return linesAllowed && std::string_view(unit) == "Lines" ? -count : count;
}

// The end of the line starting at `start`, past its line end (CR, LF or CR LF).
size_t LineEnd(std::string_view ps, size_t start) {
    const size_t end = ps.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return ps.size();
    return ps[end] == '\r' && end + 1 < ps.size() && ps[end + 1] == '\n' ? end + 2 : end + 1;
}

// Passes the EPS to `emit` in pieces, structure-breaking lines commented out
// and announced data sections unchanged, ending with a line end.
template <class Emit>
void EmbedLines(std::string_view ps, Emit&& emit) {
    size_t start = 0;
    bool endedLine = true;
    while (start < ps.size()) {
        const size_t next = LineEnd(ps, start);
        const std::string_view line = ps.substr(start, next - start);
        if (IsStructureBreaker(line)) emit("% ");
        emit(line);
        start = next;
        endedLine = line.back() == '\n' || line.back() == '\r';
        long long data = AnnouncedData(line);
        if (data > 0) {
            const size_t n = std::min<size_t>(static_cast<size_t>(data), ps.size() - start);
            emit(ps.substr(start, n));
            if (n > 0) endedLine = ps[start + n - 1] == '\n' || ps[start + n - 1] == '\r';
            start += n;
        } else if (data < 0) {
            size_t end = start;
            for (; data < 0 && end < ps.size(); ++data) end = LineEnd(ps, end);
            emit(ps.substr(start, end - start));
            if (end > start) endedLine = ps[end - 1] == '\n' || ps[end - 1] == '\r';
            start = end;
        }
    }
    if (!endedLine) emit("\n");
}

// What a separate Ghostscript run made of one EPS: the PostScript to place,
// or why there is none. Kept by content, so each distinct file is drawn once
// per process however often and under whatever name it is placed.
struct Normalised {
    std::string source;  // the file's PostScript and box, compared on a hit
    std::string postscript;
    std::string failure;
};
class NormalisedCache {
public:
    // At most this many bytes (sources and results) are kept; past it the
    // cache starts again.
    static constexpr size_t kMaxBytes = 128u << 20;

    const Normalised* Find(size_t key, std::string_view source) {
        const auto range = entries_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.source == source) return &it->second;
        return nullptr;
    }
    const Normalised& Add(size_t key, Normalised entry) {
        const size_t size = entry.source.size() + entry.postscript.size();
        if (bytes_ + size > kMaxBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        bytes_ += size;
        return entries_.emplace(key, std::move(entry))->second;
    }

private:
    std::multimap<size_t, Normalised> entries_;
    size_t bytes_ = 0;
};

std::mutex cacheMutex;
NormalisedCache& Cache() {
    static NormalisedCache cache;
    return cache;
}

// The key of an EPS: its box and its PostScript.
std::string SourceKey(const EPSSource& eps) {
    char box[128];
    std::snprintf(box, sizeof box, "%.17g %.17g %.17g %.17g\n", eps.box[0], eps.box[1], eps.box[2], eps.box[3]);
    return box + std::string(eps.postscript);
}

// The separate run: the file is read from a private folder and run under
// `stopped` with the box moved to 0 0 on a page of the box's size that it
// cannot change, and the first page it draws is placed: what it has drawn by
// its first showpage, or by its end. An error, `quit` or a closed file end
// only the file; the run's own steps are bound before the file can redefine
// them, and are already read when it reads or closes the files it finds.
Normalised Draw(const EPSSource& eps, std::string key) {
    Normalised result;
    result.source = std::move(key);
    std::error_code ec;
    TemporaryFolder folder;
    if (!folder.Make(std::filesystem::temp_directory_path(ec), "vdphost-eps-")) {
        result.failure = "could not be drawn: no private temporary folder";
        return result;
    }
    const std::filesystem::path input = folder.Write("placed.eps", eps.postscript);
    if (input.empty()) {
        result.failure = "could not be drawn: the temporary folder cannot be written";
        return result;
    }
    const double width = eps.box[2] - eps.box[0], height = eps.box[3] - eps.box[1];
    const GhostscriptRun run = RunGhostscript(
        {"-sDEVICE=eps2write", "-dDEVICEWIDTHPOINTS=" + PSNumber(width), "-dDEVICEHEIGHTPOINTS=" + PSNumber(height),
         "-dFIXEDMEDIA", "--permit-file-read=" + input.string(), "-sVdpPlacedFile=" + input.string(),
         "-sOutputFile=" + GhostscriptOutputPath(folder.Path().string()) + "/page%d.eps", "-c",
         "{ userdict /quit { stop } put " + PSNumber(-eps.box[0]) + " " + PSNumber(-eps.box[1]) +
             " translate VdpPlacedFile (r) file cvx stopped pop clear cleardictstack showpage } bind exec"});
    if (run.timedOut) {
        result.failure = "could not be drawn: " + run.Tail();
        return result;
    }
    const std::filesystem::path page = folder.Path() / "page1.eps";
    std::string reason;
    if (!std::filesystem::is_regular_file(page, ec) || std::filesystem::file_size(page, ec) == 0 ||
        !ReadPlacedFile(page.string(), result.postscript, &reason)) {
        result.postscript.clear();
        result.failure = !run.started         ? "could not be drawn: Ghostscript did not start: " + run.Tail()
                         : run.Tail().empty() ? std::string("draws no page")
                                              : "could not be drawn: " + run.Tail();
        return result;
    }
    return result;
}

}  // namespace

std::optional<EPSSource> ParseEPS(std::string_view bytes, std::string* reason) {
    std::string_view ps = bytes;
    if (bytes.size() >= 4 && LittleEndian32(bytes, 0) == kDosEPSMagic) {
        if (bytes.size() < kDosEPSHeaderSize) {
            *reason = "truncated preview header";
            return std::nullopt;
        }
        const uint32_t offset = LittleEndian32(bytes, 4);
        const uint32_t length = LittleEndian32(bytes, 8);
        if (offset < kDosEPSHeaderSize || offset > bytes.size() || length > bytes.size() - offset) {
            *reason = "truncated EPS";
            return std::nullopt;
        }
        ps = bytes.substr(offset, length);
    }
    if (!StartsWith(ps, "%!PS")) {
        *reason = "not an EPS file";
        return std::nullopt;
    }
    EPSSource eps;
    eps.postscript = ps;
    size_t start = 0;
    for (int line = 0; line < kMaxHeaderLines && start < ps.size(); ++line) {
        size_t end = ps.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = ps.size();
        const std::string text(ps.substr(start, end - start));
        start = end + 1;
        if (StartsWith(text, "%%EndComments")) break;
        if (!StartsWith(text, "%%BoundingBox:")) continue;
        double b[4];
        char extra = 0;
        if (std::sscanf(text.c_str() + 14, "%lf %lf %lf %lf %c", &b[0], &b[1], &b[2], &b[3], &extra) == 4 &&
            b[2] > b[0] && b[3] > b[1]) {
            std::copy(b, b + 4, eps.box);
            return eps;
        }
    }
    *reason = "no bounding box";
    return std::nullopt;
}

bool NormaliseEPS(const EPSSource& eps, std::string& normalised, std::string* reason) {
    std::string key = SourceKey(eps);
    const size_t hash = std::hash<std::string>{}(key);
    {
        const std::lock_guard<std::mutex> lock(cacheMutex);
        if (const Normalised* found = Cache().Find(hash, key)) {
            if (!found->failure.empty()) *reason = found->failure;
            normalised = found->postscript;
            return found->failure.empty();
        }
    }
    TraceEvent("export", "a placed EPS drawn by Ghostscript");
    Normalised drawn = Draw(eps, std::move(key));
    const std::lock_guard<std::mutex> lock(cacheMutex);
    const Normalised& kept = Cache().Add(hash, std::move(drawn));
    if (!kept.failure.empty()) *reason = kept.failure;
    normalised = kept.postscript;
    return kept.failure.empty();
}

// Maps the box onto `bounds` (y down), clips to it and runs the EPS
// contained, with showpage made harmless in a dictionary of its own.
void WriteEPS(PSStream& out, std::string_view postscript, const double box[4], const PMRect& bounds,
              const std::string& name) {
    const double bw = box[2] - box[0];
    const double bh = box[3] - box[1];
    const std::string begin = "%%BeginDocument: " + PSString(name) + "\n";
    size_t embedded = begin.size();
    EmbedLines(postscript, [&](std::string_view piece) { embedded += piece.size(); });
    BeginContained(out, embedded, nullptr);
    out.Line("0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath");
    out.Format("%s %s translate %s %s scale %s %s translate\n", PSNumber(bounds.Left()).c_str(),
               PSNumber(bounds.Bottom()).c_str(), PSNumber(bounds.Width() / bw).c_str(),
               PSNumber(-bounds.Height() / bh).c_str(), PSNumber(-box[0]).c_str(), PSNumber(-box[1]).c_str());
    out.Format("%s %s %s %s rectclip newpath\n", PSNumber(box[0]).c_str(), PSNumber(box[1]).c_str(),
               PSNumber(bw).c_str(), PSNumber(bh).c_str());
    PrepareContained(out, "{ 2 get cvx 8 dict begin /showpage {} def exec }");
    out.Write(kRunContained);
    out.Write(begin);
    EmbedLines(postscript, [&](std::string_view piece) { out.Write(piece); });
    out.Line("%%EndDocument");
}

}  // namespace host::exp
