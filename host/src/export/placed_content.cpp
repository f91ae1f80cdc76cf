#include "placed_content.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ghostscript.h"
#include "host/host_runtime.h"

namespace host::exp {
namespace {

// A DOS EPS binary header: magic, then the offset and length of the PostScript.
constexpr uint32_t kDosEPSMagic = 0xC6D3D0C5;  // C5 D0 D3 C6 read little-endian
constexpr size_t kDosEPSHeaderSize = 30;
// A placed file larger than this is refused rather than read into memory.
constexpr std::uintmax_t kMaxPlacedFileBytes = 256u * 1024 * 1024;
// Lines of an EPS header searched for its bounding box.
constexpr int kMaxHeaderLines = 200;

uint32_t LittleEndian32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string* reason) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *reason = std::filesystem::exists(path, ec) ? "not a file" : "missing";
        return false;
    }
    if (std::filesystem::file_size(path, ec) > kMaxPlacedFileBytes) {
        *reason = "too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "unreadable";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *reason = "unreadable";
        return false;
    }
    bytes = std::move(s).str();
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Lines that would end or restart a DSC reader's view of the host's own
// document are made plain comments; to PostScript they were comments anyway.
bool IsStructureBreaker(std::string_view line) {
    return StartsWith(line, "%%EOF") || StartsWith(line, "%!") || StartsWith(line, "%%Trailer");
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

// Placed content runs from a counted subfile of the host's own file under
// `stopped`: an error in it, or text it leaves unfinished, ends only the
// content, and the rest of its bytes are skipped. The content may redefine any
// name, write into userdict and leave the operand and dictionary stacks in
// any state, so what runs after it depends on nothing it can reach:
//  - the state is a read-only array built before it runs:
//      [operand count, dictionary count, subfile, on-failure proc, clean-up proc, save]
//    reached only through the read-only procedure being executed;
//  - the clean-up's operators are bound as the host's line is read (`//`),
//    before the content exists;
//  - the stacks are cut back to the counts taken before, then the save is
//    restored, which undoes whatever the content wrote into local VM.
// Every object restore finds on a stack was made before the save, as restore
// requires.
// (Lines stay under the 255 characters a DSC reader takes.)
constexpr std::string_view kContainedCleanUp =
    "{ //dup 2 //get //flushfile //$error /newerror false //put\n"
    "  //count 1 //index 0 //get //sub 2 //sub //dup 0 //gt { { 3 -1 //roll //pop } //repeat } { //pop } //ifelse\n"
    "  //countdictstack 1 //index 1 //get //sub //dup 0 //gt { { //end } //repeat } { //pop } //ifelse\n"
    "  //dup 3 //get //exch 5 //get //restore //if } readonly";

// Starts a contained run of `dataBytes` bytes of content: takes the counts,
// opens the subfile, saves. When the content fails, the placeholder over
// `failed` (if given) is drawn after the restore. The caller then sets up the
// graphics state.
void BeginContained(PSStream& out, size_t dataBytes, const PMRect* failed) {
    out.Format("count countdictstack currentfile %zu () /SubFileDecode filter\n", dataBytes);
    out.Line("{");
    if (failed != nullptr) WritePlaceholder(out, *failed);
    out.Line("} readonly");
    out.Line(kContainedCleanUp);
    out.Line("save 6 array astore readonly");
}

// Builds the run from `body` (which takes the state array and runs the
// subfile) and leaves it on the stack: the caller writes `kRunContained` on
// the line just before the content, which starts right after that line end.
void PrepareContained(PSStream& out, std::string_view body) {
    out.Line("[ 1 index");
    out.Line(body);
    out.Line("  /stopped load 4 index 5 index 4 get /exec load ] cvx readonly exch pop");
}
constexpr std::string_view kRunContained = "exec\n";

// Maps the EPS box onto `bounds` (y down) and runs the EPS contained, with
// showpage made harmless in a dictionary of its own.
void WriteEPS(PSStream& out, const EPSSource& eps, const PMRect& bounds, const std::string& name) {
    const double bw = eps.box[2] - eps.box[0];
    const double bh = eps.box[3] - eps.box[1];
    const std::string begin = "%%BeginDocument: " + PSString(name) + "\n";
    size_t embedded = begin.size();
    EmbedLines(eps.postscript, [&](std::string_view piece) { embedded += piece.size(); });
    BeginContained(out, embedded, nullptr);
    out.Line("0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath");
    out.Format("%s %s translate %s %s scale %s %s translate\n", PSNumber(bounds.Left()).c_str(),
               PSNumber(bounds.Bottom()).c_str(), PSNumber(bounds.Width() / bw).c_str(),
               PSNumber(-bounds.Height() / bh).c_str(), PSNumber(-eps.box[0]).c_str(), PSNumber(-eps.box[1]).c_str());
    PrepareContained(out, "{ 2 get cvx 8 dict begin /showpage {} def exec }");
    out.Write(kRunContained);
    out.Write(begin);
    EmbedLines(eps.postscript, [&](std::string_view piece) { out.Write(piece); });
    out.Line("%%EndDocument");
}

// The image decoded from a contained subfile: a JPEG the decoder cannot read
// after all leaves the placeholder and the rest of the page.
void WriteJPEG(PSStream& out, std::string_view bytes, const JPEGInfo& info, const PMRect& bounds) {
    const char* space = info.components == 1 ? "/DeviceGray" : info.components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    std::string decode;
    for (int i = 0; i < info.components; ++i) decode += info.app14Inverted ? "1 0 " : "0 1 ";
    // Only the first image: bytes after its end marker (a second image, or
    // anything appended) are no part of what is placed.
    const std::string_view image = bytes.substr(0, info.size);
    BeginContained(out, image.size(), &bounds);
    out.Format("%s %s translate %s %s scale\n", PSNumber(bounds.Left()).c_str(), PSNumber(bounds.Bottom()).c_str(),
               PSNumber(bounds.Width()).c_str(), PSNumber(-bounds.Height()).c_str());
    out.Format("%s setcolorspace\n", space);
    char body[512];
    std::snprintf(body, sizeof body,
                  "{ 2 get /DCTDecode filter << /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [%s]"
                  " /ImageMatrix [%d 0 0 %d 0 %d] >> dup /DataSource 4 -1 roll put image }",
                  info.width, info.height, decode.c_str(), info.width, -info.height, info.height);
    PrepareContained(out, body);
    // The operator that reads the bytes is counted in the data block.
    out.Format("%%%%BeginData: %zu Binary Bytes\n", kRunContained.size() + image.size());
    out.Write(kRunContained);
    out.Write(image);
    out.Write("\n");
    out.Line("%%EndData");
}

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

// A folder of this conversion's own when the shared one cannot be trusted,
// removed with what is in it when done.
class OwnFolder {
public:
    OwnFolder() = default;
    ~OwnFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    bool Make(const std::filesystem::path& temp) {
        std::string pattern = (temp / "vdphost-pdf-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path_ = pattern;
        return true;
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads the EPS of a PDF page into `eps`, converted once per key while the
// cache folder can be trusted; false with a reason when Ghostscript could
// not convert it.
bool ConvertPDFPage(const std::string& path, int32_t index, std::string& eps, std::string* reason) {
    const std::string key = PDFCacheKey(path, index);
    if (key.empty()) {
        *reason = "missing";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    OwnFolder own;
    std::optional<std::filesystem::path> folder = PrivateCacheFolder(temp);
    if (!folder) {
        if (!own.Make(temp)) {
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
        return ReadFile(cached.string(), eps, reason);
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
    const bool beyondPages = run.messages.find("greater than the number of pages") != std::string::npos;
    if (!run.started || run.exitCode != 0 || beyondPages || !std::filesystem::is_regular_file(partial, ec) ||
        std::filesystem::file_size(partial, ec) == 0) {
        std::filesystem::remove(partial, ec);
        *reason = beyondPages ? "page " + std::to_string(index) + " is beyond the file's pages"
                              : "page " + std::to_string(index) + " could not be converted: " + run.Tail();
        return false;
    }
    std::filesystem::rename(partial, cached, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        *reason = "the converted page could not be kept";
        return false;
    }
    return ReadFile(cached.string(), eps, reason);
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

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

namespace {

// Where the entropy-coded data starting at `at` ends: the next marker, or the
// end of the bytes. Stuffed zeros, restart markers and fill bytes belong to it.
size_t ScanDataEnd(std::string_view b, size_t at) {
    for (;;) {
        const void* ff = std::memchr(b.data() + at, 0xFF, b.size() - at);
        if (ff == nullptr) return b.size();
        at = static_cast<size_t>(static_cast<const char*>(ff) - b.data());
        if (at + 1 >= b.size()) return b.size();
        const unsigned char next = static_cast<unsigned char>(b[at + 1]);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            at += 2;
        } else if (next == 0xFF) {
            at += 1;
        } else {
            return at;
        }
    }
}

// Whether a DHT segment's tables are ones the decoder builds: each table a
// class (DC 0, AC 1) and slot (0-3), sixteen code counts and its symbols,
// the tables filling the segment exactly; no code length given more codes
// than remain free (the all-ones code stays unused); no DC symbol above 15.
// A damaged table would otherwise fail the page where the image is drawn.
bool HuffmanTablesAreSound(std::string_view segment) {
    constexpr size_t kCountsSize = 16;
    constexpr unsigned kLargestDCSymbol = 15;
    size_t at = 0;
    while (at < segment.size()) {
        if (segment.size() - at < 1 + kCountsSize) return false;
        const auto classAndSlot = static_cast<unsigned char>(segment[at]);
        const bool isDC = (classAndSlot >> 4) == 0;
        if ((classAndSlot >> 4) > 1 || (classAndSlot & 0x0F) > 3) return false;
        size_t symbols = 0;
        uint32_t nextCode = 0;
        for (size_t length = 1; length <= kCountsSize; ++length) {
            const auto count = static_cast<unsigned char>(segment[at + length]);
            symbols += count;
            nextCode += count;
            if (nextCode >= (uint32_t{1} << length)) return false;
            nextCode <<= 1;
        }
        at += 1 + kCountsSize;
        if (symbols > segment.size() - at) return false;
        if (isDC)
            for (size_t i = 0; i < symbols; ++i)
                if (static_cast<unsigned char>(segment[at + i]) > kLargestDCSymbol) return false;
        at += symbols;
    }
    return true;
}

}  // namespace

std::optional<JPEGInfo> ParseJPEG(std::string_view b, std::string* reason) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        *reason = "not a JPEG file";
        return std::nullopt;
    }
    // The decoder fails on a file cut short, so its end marker must be there.
    size_t last = b.size();
    while (last > 2 && byte(last - 1) != 0xD9) --last;
    if (last < 4 || byte(last - 2) != 0xFF || b.size() - last > 16) {
        *reason = "truncated JPEG";
        return std::nullopt;
    }
    // Walks the markers to the first image's end: what follows it (another
    // image, or anything appended) is no part of what is placed.
    JPEGInfo info;
    bool haveFrame = false;
    size_t i = 2;
    for (;;) {
        if (i + 2 > b.size()) {
            *reason = "truncated JPEG";
            return std::nullopt;
        }
        if (byte(i) != 0xFF) {
            *reason = "unreadable JPEG header";
            return std::nullopt;
        }
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) {
            info.size = i + 2;
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            i += 2;
            continue;
        }
        if (i + 4 > b.size()) {
            *reason = "unreadable JPEG header";
            return std::nullopt;
        }
        const size_t length = static_cast<size_t>(byte(i + 2)) << 8 | byte(i + 3);
        if (length < 2 || i + 2 + length > b.size()) {
            *reason = "unreadable JPEG header";
            return std::nullopt;
        }
        const size_t body = i + 4;
        constexpr unsigned char kHuffmanTablesMarker = 0xC4;
        if (marker == kHuffmanTablesMarker && !HuffmanTablesAreSound(b.substr(body, length - 2))) {
            *reason = "damaged JPEG Huffman table";
            return std::nullopt;
        }
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && !haveFrame) {
            if (length < 8) {
                *reason = "unreadable JPEG header";
                return std::nullopt;
            }
            // Baseline, extended and progressive Huffman codings are what the
            // renderer's DCT decoder reads; lossless, hierarchical and
            // arithmetic ones it cannot.
            if (marker > 0xC2) {
                *reason = "unsupported JPEG coding";
                return std::nullopt;
            }
            info.height = static_cast<int32_t>(byte(body + 1)) << 8 | byte(body + 2);
            info.width = static_cast<int32_t>(byte(body + 3)) << 8 | byte(body + 4);
            info.components = byte(body + 5);
            if (byte(body) != 8) {
                *reason = "unsupported JPEG precision";
                return std::nullopt;
            }
            haveFrame = true;
        }
        // APP14 (0xEE) names its colour transform with a five-byte tag; the bytes are the format's own.
        constexpr unsigned char kApp14Marker = 0xEE;
        if (marker == kApp14Marker && length >= 7 && b.substr(body, 5) == "Adobe") info.app14Inverted = true;
        i += 2 + length;
        if (marker == 0xDA) {  // scan data follows its header
            if (!haveFrame) {
                *reason = "unreadable JPEG header";
                return std::nullopt;
            }
            i = ScanDataEnd(b, i);
        }
    }
    if (!haveFrame || info.width <= 0 || info.height <= 0) {
        *reason = "unreadable JPEG header";
        return std::nullopt;
    }
    if (info.components != 1 && info.components != 3 && info.components != 4) {
        *reason = "unsupported JPEG with " + std::to_string(info.components) + " components";
        return std::nullopt;
    }
    info.app14Inverted = info.app14Inverted && info.components == 4;
    return info;
}

void WritePlaceholder(PSStream& out, const PMRect& r) {
    out.Line("gsave 0.85 setgray");
    WriteRectPath(out, r, " fill");
    const std::string l = PSNumber(r.Left()), t = PSNumber(r.Top()), rt = PSNumber(r.Right()),
                      b = PSNumber(r.Bottom());
    out.Line("0.5 setgray 1 setlinewidth");
    out.Format("newpath %s %s moveto %s %s lineto %s %s moveto %s %s lineto stroke\n", l.c_str(), t.c_str(),
               rt.c_str(), b.c_str(), rt.c_str(), t.c_str(), l.c_str(), b.c_str());
    out.Line("grestore");
}

std::string WritePlacedFile(PSStream& out, const std::string& path, int32_t index, const PMRect& bounds) {
    std::string reason;
    std::string bytes;
    if (bounds.IsEmpty()) {
        reason = "empty frame";
    } else if (ReadFile(path, bytes, &reason)) {
        const std::string_view b = bytes;
        if (StartsWith(b, "%PDF")) {
            std::string epsBytes;
            if (ConvertPDFPage(path, index < 1 ? 1 : index, epsBytes, &reason)) {
                if (auto parsed = ParseEPS(epsBytes, &reason)) {
                    WriteEPS(out, *parsed, bounds, FileName(path));
                    return {};
                }
            }
        } else if (StartsWith(b, "\xFF\xD8")) {
            if (auto info = ParseJPEG(b, &reason)) {
                WriteJPEG(out, b, *info, bounds);
                return {};
            }
        } else if (auto eps = ParseEPS(b, &reason)) {
            WriteEPS(out, *eps, bounds, FileName(path));
            return {};
        } else if (reason == "not an EPS file") {
            reason = "unsupported file type";
        }
    }
    WritePlaceholder(out, bounds);
    return reason.empty() ? "unusable" : reason;
}

}  // namespace host::exp
