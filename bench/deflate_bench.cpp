
// The zip writer's deflate against its peers, on what the container really
// packs: the job file of a demo-shaped job (the postcard merged with 250
// records through the real host and driver: a VPS stream with inline EPS
// elements, nearly all of it repeated from record to record), and text (the
// system's header files concatenated in sorted order, 16 MiB). zlib's raw
// deflate at levels 8 and 6 and libdeflate at 8 and 6 run beside ours; the
// peers are only measured here, the driver carries no compression library.
//
// Speed is compared in paired rounds: each round runs every codec once on
// the same input, in an order rotated from round to round, timed by the
// thread's CPU time (wall time on a shared machine swings with other work).
// Each round gives each codec's speed as a ratio to zlib level 8's in that
// round; the summary prints the median of the rounds with their range.
// Goal, per input: speed >= 1.3 x zlib level 8 at a size <= 1.005 x its size.
//
// The Google Benchmark cases give each codec's throughput on its own, and
// the set-up cost on small entries (1 KiB pieces of the job file).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spread.h"
#include "zip/deflate_entry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kTextBytes = 16u << 20;
constexpr size_t kOutputBufferBytes = 16384;  // the container writer's own output buffer
constexpr int kRounds = 9;
constexpr int kJobRecords = 250;  // the demo's job files hold 250 records each
constexpr size_t kSmallEntryBytes = 1024;
constexpr double kSpeedGoal = 1.3;
constexpr double kSizeGoal = 1.005;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
        const Bytes bytes = ReadFile(file);
        all.insert(all.end(), bytes.begin(), bytes.end());
        if (all.size() >= kTextBytes) break;
    }
    if (all.size() > kTextBytes) all.resize(kTextBytes);
    return all;
}

// The first job file of the postcard job as `./run demo` runs it (job files
// left unpacked, so that the bench reads what the container would be given).
Bytes DemoJobFile() {
    const fs::path folder = fs::temp_directory_path() / ("vdp_deflate_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "roaming");
    // Built by appending: GCC 12 warns falsely about overlapping copies (-Wrestrict)
    // in chains of string literals added in front of strings.
    const std::string source = VDP_SOURCE_DIR;
    const std::string build = VDP_BUILD_DIR;
    auto quoted = [](const std::string& text) {
        std::string q(1, '\'');
        q += text;
        q += '\'';
        return q;
    };
    const std::string f = quoted(folder.string());
    std::string commands = "python3 ";
    commands += quoted(source + "/examples/make_postcard_data.py");
    commands += " " + f + " " + std::to_string(kJobRecords) + " && cp ";
    for (const char* file : {"/examples/postcard_job.json", "/examples/postcard_merge.json",
                             "/examples/fonts/VesprenMarks.ps"})
        commands += quoted(source + file) + " ";
    commands += f + " && " + quoted(build + "/bin/vespren-settings") + " --roaming-folder " + f;
    commands += "/roaming set createZipContainer=0 'paperSelectionText=Document Size' 'bleedText=0 pts'"
                " 'elementTypeText=Inline' 'elementFormatText=EPS' 'lineFeedText=CR LF' >/dev/null && ";
    commands += quoted(build + "/bin/vdphost") + " job " + f + "/postcard_job.json --roaming-folder " + f;
    commands += "/roaming >/dev/null";
    Bytes job;
    if (std::system(commands.c_str()) == 0) job = ReadFile(folder / "out" / "Postcard_1-250.vps");
    fs::remove_all(folder);
    if (job.empty()) std::fprintf(stderr, "the demo's job could not be run; the job file input is missing\n");
    return job;
}

enum Input { kJobFile, kText, kInputs };
const char* const kInputNames[] = {"job file", "text"};

const Bytes& InputBytes(int which) {
    static const Bytes job = DemoJobFile();
    static const Bytes text = HeaderFiles();
    return which == kJobFile ? job : text;
}

class MemorySource final : public vespren::DeflateSource {
public:
    MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    int64_t Read(uint8_t* buffer, size_t count) override {
        const size_t n = std::min(count, size_ - at_);
        std::memcpy(buffer, bytes_ + at_, n);
        at_ += n;
        return static_cast<int64_t>(n);
    }

private:
    const uint8_t* bytes_;
    size_t size_;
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

size_t OurDeflate(const uint8_t* input, size_t size) {
    MemorySource source(input, size);
    CountingSink sink;
    if (vespren::DeflateEntry(source, sink) != vespren::DeflateStatus::kDone) return 0;
    return sink.bytes;
}

// zlib raw deflate, streamed through an output buffer like the writer's.
size_t ZlibDeflate(const uint8_t* input, size_t size, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    static uint8_t out[kOutputBufferBytes];
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(size);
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

size_t LibdeflateDeflate(const uint8_t* input, size_t size, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) return 0;
    static Bytes out;
    out.resize(libdeflate_deflate_compress_bound(compressor, size));
    const size_t n = libdeflate_deflate_compress(compressor, input, size, out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return n;
}

enum Codec { kOurs, kZlib8, kZlib6, kLibdeflate8, kLibdeflate6, kCodecs };
const char* const kCodecNames[] = {"vespren", "zlib8", "zlib6", "libdeflate8", "libdeflate6"};

size_t Compress(int codec, const uint8_t* input, size_t size) {
    switch (codec) {
        case kOurs: return OurDeflate(input, size);
        case kZlib8: return ZlibDeflate(input, size, 8);
        case kZlib6: return ZlibDeflate(input, size, 6);
        case kLibdeflate8: return LibdeflateDeflate(input, size, 8);
        case kLibdeflate6: return LibdeflateDeflate(input, size, 6);
    }
    return 0;
}

// The input in pieces of `piece` bytes, each compressed as an entry of its
// own (piece 0: the whole input as one entry); the bytes they came to.
size_t CompressPieces(int codec, const Bytes& input, size_t piece) {
    if (piece == 0) return Compress(codec, input.data(), input.size());
    size_t total = 0;
    for (size_t at = 0; at < input.size(); at += piece)
        total += Compress(codec, input.data() + at, std::min(piece, input.size() - at));
    return total;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// --- Each codec on its own -------------------------------------------------------

void BM_Deflate(benchmark::State& state) {
    const int input = static_cast<int>(state.range(0));
    const int codec = static_cast<int>(state.range(1));
    const size_t piece = static_cast<size_t>(state.range(2));
    const Bytes& bytes = InputBytes(input);
    if (bytes.empty()) {
        state.SkipWithError("no input");
        return;
    }
    size_t size = 0;
    for (auto _ : state) {
        size = CompressPieces(codec, bytes, piece);
        benchmark::DoNotOptimize(size);
    }
    if (size == 0) state.SkipWithError("compression failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["size_ratio"] = static_cast<double>(size) / static_cast<double>(bytes.size());
    state.SetLabel(std::string(kInputNames[input]) + (piece ? " in 1 KiB entries/" : "/") + kCodecNames[codec]);
}

void Codecs(benchmark::internal::Benchmark* b) {
    for (int input = 0; input < kInputs; ++input)
        for (int codec = 0; codec < kCodecs; ++codec) b->Args({input, codec, 0});
    for (int codec : {kOurs, kZlib8}) b->Args({kJobFile, codec, static_cast<int64_t>(kSmallEntryBytes)});
}
BENCHMARK(BM_Deflate)->Apply(Codecs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// --- Paired rounds -----------------------------------------------------------------

// Per input: every codec's size, and its speed ratio to zlib 8 per round.
struct PairedResult {
    std::array<size_t, kCodecs> size{};
    std::array<std::vector<double>, kCodecs> speedRatio;
};

PairedResult RunPairedRounds(const Bytes& input, size_t piece) {
    PairedResult result;
    for (int codec = 0; codec < kCodecs; ++codec) result.size[codec] = CompressPieces(codec, input, piece);  // warm-up
    for (int round = 0; round < kRounds; ++round) {
        std::array<double, kCodecs> seconds{};
        for (int k = 0; k < kCodecs; ++k) {
            const int codec = (round + k) % kCodecs;
            const double start = ThreadSeconds();
            benchmark::DoNotOptimize(CompressPieces(codec, input, piece));
            seconds[codec] = ThreadSeconds() - start;
        }
        for (int codec = 0; codec < kCodecs; ++codec) result.speedRatio[codec].push_back(seconds[kZlib8] / seconds[codec]);
    }
    return result;
}

bool PrintPaired(const char* name, const Bytes& input, size_t piece, bool withGoal) {
    const PairedResult r = RunPairedRounds(input, piece);
    std::printf("\n%s (%zu bytes%s), %d paired rounds, thread CPU time:\n", name, input.size(),
                piece ? ", 1 KiB entries" : "", kRounds);
    std::printf("  %-12s %10s %11s   %s\n", "codec", "size", "size/zlib8", "speed/zlib8 median [min..max]");
    bool met = true;
    for (int codec = 0; codec < kCodecs; ++codec) {
        const double sizeRatio = static_cast<double>(r.size[codec]) / static_cast<double>(r.size[kZlib8]);
        const Spread s = SpreadOf(r.speedRatio[codec]);
        std::printf("  %-12s %10zu %11.4f   %.2f [%.2f..%.2f]\n", kCodecNames[codec], r.size[codec], sizeRatio, s.median,
                    s.low, s.high);
        if (codec == kOurs) met = r.size[codec] != 0 && sizeRatio <= kSizeGoal && s.median >= kSpeedGoal;
    }
    if (withGoal)
        std::printf("  goal (vespren: speed >= %.1f x zlib8 at size <= %.3f x zlib8): %s\n", kSpeedGoal, kSizeGoal,
                    met ? "met" : "NOT met");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool met = true;
    for (int input = 0; input < kInputs; ++input) {
        if (InputBytes(input).empty()) {
            met = false;
            continue;
        }
        met = PrintPaired(kInputNames[input], InputBytes(input), 0, true) && met;
    }
    // Information: the per-entry set-up against zlib's on small entries.
    if (!InputBytes(kJobFile).empty()) PrintPaired("job file", InputBytes(kJobFile), kSmallEntryBytes, false);
    std::printf("\ngoals on both inputs: %s\n", met ? "met" : "NOT met");
    return 0;
}
