// The zip writer's deflate against its peers in one run: zlib's raw deflate
// at levels 8 and 6 and libdeflate at level 8, on two inputs: the system's
// header files concatenated in sorted order (16 MiB; generated text when there
// are fewer) and generated EPS-like PostScript (fixed seed). The peers are
// only measured here; the driver itself carries no compression library.
//
// Goals, read from the summary printed at the end: our size at most 1.01 x
// zlib level 8, our speed at least 1.3 x zlib level 8 (stretch: libdeflate 8).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zip/deflate_entry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kCorpusBytes = 16u << 20;
constexpr size_t kOutputBufferBytes = 16384;  // the container writer's own output buffer

Bytes HeaderFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator("/usr/include", fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (it->is_regular_file(error) && it->path().extension() == ".h") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (all.size() >= kCorpusBytes) break;
    }
    // Too few headers on this system: generated C-like text makes up the rest.
    std::mt19937 random(11);
    static const char* const kWords[] = {"int", "const", "struct", "return", "static", "void", "size_t",
                                         "#define", "if", "(", ")", "{", "}", ";", "\n", "uint32_t", "*", "="};
    while (all.size() < kCorpusBytes) {
        const char* word = kWords[random() % std::size(kWords)];
        all.insert(all.end(), word, word + std::strlen(word));
        all.push_back(' ');
    }
    all.resize(kCorpusBytes);
    return all;
}

// PostScript as element files hold it: DSC comments, path operators with
// coordinates, and hex image data.
Bytes EpsLike() {
    std::mt19937 random(1252);
    std::string ps;
    ps.reserve(kCorpusBytes + 4096);
    char line[160];
    int page = 0;
    while (ps.size() < kCorpusBytes) {
        ++page;
        std::snprintf(line, sizeof line,
                      "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%Creator: Vespren\n%%%%Page: %d %d\n",
                      200 + static_cast<int>(random() % 400), 200 + static_cast<int>(random() % 400), page, page);
        ps += line;
        ps += "gsave\n";
        for (int i = 0; i < 400; ++i) {
            std::snprintf(line, sizeof line, "%.2f %.2f moveto %.2f %.2f lineto %.2f %.2f %.2f %.2f %.2f %.2f curveto\n",
                          (random() % 60000) / 100.0, (random() % 60000) / 100.0, (random() % 60000) / 100.0,
                          (random() % 60000) / 100.0, (random() % 60000) / 100.0, (random() % 60000) / 100.0,
                          (random() % 60000) / 100.0, (random() % 60000) / 100.0, (random() % 60000) / 100.0,
                          (random() % 60000) / 100.0);
            ps += line;
            if (i % 20 == 0) ps += "closepath 0.2 0.4 0.6 setrgbcolor fill\n";
        }
        ps += "grestore\n/picstr 256 string def\n256 64 8 [256 0 0 -64 0 64]\n{currentfile picstr readhexstring pop} image\n";
        // A smooth image: neighbouring samples differ a little.
        int value = 128;
        for (int row = 0; row < 64; ++row) {
            for (int x = 0; x < 256; ++x) {
                value = std::clamp(value + static_cast<int>(random() % 9) - 4, 0, 255);
                std::snprintf(line, sizeof line, "%02x", value);
                ps += line;
                if (x % 40 == 39) ps += '\n';
            }
            ps += '\n';
        }
        ps += "showpage\n%%EOF\n";
    }
    ps.resize(kCorpusBytes);
    return Bytes(ps.begin(), ps.end());
}

const Bytes& Corpus(int which) {
    static const Bytes headers = HeaderFiles();
    static const Bytes eps = EpsLike();
    return which == 0 ? headers : eps;
}
const char* CorpusName(int which) { return which == 0 ? "headers" : "eps"; }

class MemorySource final : public vespren::DeflateSource {
public:
    explicit MemorySource(const Bytes& bytes) : bytes_(bytes) {}
    int64_t Read(uint8_t* buffer, size_t count) override {
        const size_t n = std::min(count, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<int64_t>(n);
    }

private:
    const Bytes& bytes_;
    size_t at_ = 0;
};

class CountingSink final : public vespren::DeflateSink {
public:
    bool Write(const uint8_t*, size_t count) override {
        bytes += count;
        return true;
    }
    size_t bytes = 0;
};

size_t OurDeflate(const Bytes& input) {
    MemorySource source(input);
    CountingSink sink;
    if (vespren::DeflateEntry(source, sink) != vespren::DeflateStatus::kDone) return 0;
    return sink.bytes;
}

// zlib raw deflate, streamed through an output buffer like the writer's.
size_t ZlibDeflate(const Bytes& input, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    static uint8_t out[kOutputBufferBytes];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    size_t total = 0;
    int status = Z_OK;
    do {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        status = deflate(&stream, Z_FINISH);
        total += sizeof out - stream.avail_out;
    } while (status == Z_OK);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? total : 0;
}

size_t LibdeflateDeflate(const Bytes& input, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) return 0;
    const size_t bound = libdeflate_deflate_compress_bound(compressor, input.size());
    static Bytes out;
    out.resize(bound);
    const size_t n = libdeflate_deflate_compress(compressor, input.data(), input.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return n;
}

enum Codec { kOurs, kZlib8, kZlib6, kLibdeflate8 };
const char* const kCodecNames[] = {"vespren", "zlib8", "zlib6", "libdeflate8"};

size_t Compress(Codec codec, const Bytes& input) {
    switch (codec) {
        case kOurs: return OurDeflate(input);
        case kZlib8: return ZlibDeflate(input, 8);
        case kZlib6: return ZlibDeflate(input, 6);
        case kLibdeflate8: return LibdeflateDeflate(input, 8);
    }
    return 0;
}

// Per corpus and codec: compressed size and seconds per run, for the summary.
struct Measure {
    size_t size = 0;
    double seconds = 0;
};
std::map<std::pair<int, int>, Measure> gMeasures;

void BM_Deflate(benchmark::State& state) {
    const int corpus = static_cast<int>(state.range(0));
    const auto codec = static_cast<Codec>(state.range(1));
    const Bytes& input = Corpus(corpus);
    size_t size = 0;
    for (auto _ : state) {
        size = Compress(codec, input);
        benchmark::DoNotOptimize(size);
    }
    if (size == 0) state.SkipWithError("compression failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.counters["size"] = static_cast<double>(size);
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(input.size());
    state.SetLabel(std::string(CorpusName(corpus)) + "/" + kCodecNames[codec]);
    gMeasures[{corpus, codec}].size = size;
}

void Codecs(benchmark::internal::Benchmark* b) {
    for (int corpus = 0; corpus < 2; ++corpus)
        for (int codec = kOurs; codec <= kLibdeflate8; ++codec) b->Args({corpus, codec});
}
BENCHMARK(BM_Deflate)->Apply(Codecs)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const std::string label = run.report_label;
            for (int corpus = 0; corpus < 2; ++corpus)
                for (int codec = kOurs; codec <= kLibdeflate8; ++codec)
                    if (label == std::string(CorpusName(corpus)) + "/" + kCodecNames[codec])
                        gMeasures[{corpus, codec}].seconds = run.GetAdjustedRealTime() / 1e3;  // ms per run
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintSummary() {
    std::printf("\n%-8s %-12s %10s %12s %10s %10s\n", "input", "codec", "MB/s", "size", "size/zlib8", "speed/zlib8");
    bool goalsMet = true;
    for (int corpus = 0; corpus < 2; ++corpus) {
        const Measure& zlib8 = gMeasures[{corpus, kZlib8}];
        for (int codec = kOurs; codec <= kLibdeflate8; ++codec) {
            const Measure& m = gMeasures[{corpus, codec}];
            if (m.seconds <= 0 || zlib8.seconds <= 0 || zlib8.size == 0) continue;
            const double mbps = static_cast<double>(Corpus(corpus).size()) / m.seconds / 1e6;
            const double sizeRatio = static_cast<double>(m.size) / static_cast<double>(zlib8.size);
            const double speedRatio = zlib8.seconds / m.seconds;
            std::printf("%-8s %-12s %10.1f %12zu %10.4f %10.2f\n", CorpusName(corpus), kCodecNames[codec], mbps, m.size,
                        sizeRatio, speedRatio);
            if (codec == kOurs) goalsMet = goalsMet && sizeRatio <= 1.01 && speedRatio >= 1.3;
        }
    }
    std::printf("goals (size <= 1.01 x zlib8, speed >= 1.3 x zlib8): %s\n", goalsMet ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
