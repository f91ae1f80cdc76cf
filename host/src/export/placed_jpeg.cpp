#include "placed_jpeg.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "ghostscript.h"
#include "host/host_runtime.h"
#include "placed_content.h"

namespace host::exp {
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

// The check run by Ghostscript, whose DCT decoder is the one that draws the
// image: the file is read through the decoder to its end under `stopped`,
// and the run says "VdpJPEG decodes" or "VdpJPEG damaged: " with the
// decoder's message. Warnings (data it steps over, a file cut short) are
// what it draws anyway and pass.
constexpr std::string_view kDecodesLine = "VdpJPEG decodes";
constexpr std::string_view kDamagedLine = "VdpJPEG damaged: ";
constexpr const char* kDecodeCheck =
    "{ VdpPlacedFile (r) file /DCTDecode filter dup 65536 string"
    " { 2 copy readstring not { pop exit } if pop } loop pop closefile } bind stopped"
    " { (VdpJPEG damaged: ) print $error /errorinfo get dup null eq { pop $error /errorname get } if"
    " =only (\\n) print } { (VdpJPEG decodes\\n) print } ifelse flush";

// Runs the image through the decoder; the empty string when it decodes, else
// why not.
std::string CheckDecodes(std::string_view image) {
    std::error_code ec;
    TemporaryFolder folder;
    if (!folder.Make(std::filesystem::temp_directory_path(ec), "vdphost-jpeg-"))
        return "JPEG could not be checked: no private temporary folder";
    const std::filesystem::path input = folder.Write("placed.jpg", image);
    if (input.empty()) return "JPEG could not be checked: the temporary folder cannot be written";
    const GhostscriptRun run = RunGhostscript({"-dNODISPLAY", "--permit-file-read=" + input.string(),
                                               "-sVdpPlacedFile=" + input.string(), "-c", kDecodeCheck});
    const size_t damaged = run.messages.find(kDamagedLine);
    if (damaged == std::string::npos) {
        if (run.messages.find(kDecodesLine) != std::string::npos) return {};
        return "JPEG could not be checked: " + run.Tail();
    }
    const size_t from = damaged + kDamagedLine.size();
    const size_t to = run.messages.find('\n', from);
    return "damaged JPEG: " + run.messages.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::mutex verdictMutex;
// Decoder verdicts by the image's size and hash ("" when it decodes).
std::unordered_map<std::string, std::string>& Verdicts() {
    static std::unordered_map<std::string, std::string> verdicts;
    return verdicts;
}
constexpr size_t kMaxVerdicts = 100'000;

}  // namespace

std::optional<JPEGInfo> ParseJPEG(std::string_view b, std::string* reason) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        *reason = "not a JPEG file";
        return std::nullopt;
    }
    // Walks the markers to the first image's end: what follows it (another
    // image, padding or appended metadata) is no part of what is placed. A
    // file cut short in its image data keeps what there is, which the decoder
    // draws as far as it goes; one cut short before that is refused.
    JPEGInfo info;
    bool haveFrame = false;
    bool inImageData = false;
    size_t i = 2;
    for (;;) {
        if (i + 2 > b.size()) {
            if (inImageData) {
                info.size = b.size();
                break;
            }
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
        if (length < 2) {
            *reason = "unreadable JPEG header";
            return std::nullopt;
        }
        if (i + 2 + length > b.size()) {
            // Past the end: cut short, unless the file ends as a whole one does.
            const bool ends = b.size() >= 2 && byte(b.size() - 2) == 0xFF && byte(b.size() - 1) == 0xD9;
            *reason = ends ? "unreadable JPEG header" : "truncated JPEG";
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
            inImageData = true;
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

bool JPEGDecodes(std::string_view image, std::string* reason) {
    const std::string key = std::to_string(image.size()) + ':' + std::to_string(std::hash<std::string_view>{}(image));
    {
        const std::lock_guard<std::mutex> lock(verdictMutex);
        const auto found = Verdicts().find(key);
        if (found != Verdicts().end()) {
            if (!found->second.empty()) *reason = found->second;
            return found->second.empty();
        }
    }
    TraceEvent("export", "a placed JPEG checked by Ghostscript");
    const std::string verdict = CheckDecodes(image);
    const bool decodes = verdict.empty();
    const std::lock_guard<std::mutex> lock(verdictMutex);
    if (Verdicts().size() >= kMaxVerdicts) Verdicts().clear();
    Verdicts().emplace(key, verdict);
    if (!decodes) *reason = verdict;
    return decodes;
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

}  // namespace host::exp
