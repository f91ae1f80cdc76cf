// The memory runtime's two hot paths: a handle buffer fed in small pieces, as
// the stream writers feed it, and block copies of element-sized runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/memory_runtime.h"
#include "support/test_host.h"

namespace {

vdptest::TestHostOptions WithMemoryService() {
    vdptest::TestHostOptions options;
    options.plugIns = {vdptest::kMemoryPlugIn};
    return options;
}

// Bytes per append: about one short stream line.
constexpr uint32_t kAppendBytes = 48;
constexpr uint32_t kCopyBytes = 64 * 1024;

void BM_AppendToHandleBuffer(benchmark::State& state) {
    vdptest::TestHost host(WithMemoryService());
    const auto appends = static_cast<int64_t>(state.range(0));
    const std::vector<uint8_t> piece(kAppendBytes, 'v');
    for (auto _ : state) {
        HandleBuffer buffer;
        for (int64_t i = 0; i < appends; ++i) {
            if (AppendToHandleBuffer(piece.data(), kAppendBytes, buffer) != kNoErr) {
                state.SkipWithError("the handle buffer could not grow");
                break;
            }
        }
        benchmark::DoNotOptimize(buffer.handle);
        FreeHandle(buffer.handle);
    }
    state.SetBytesProcessed(state.iterations() * appends * kAppendBytes);
    state.SetItemsProcessed(state.iterations() * appends);
}
// Growth copies the buffer at every 1,024-byte step, so the cost per append
// rises with the buffer: the arguments show the curve.
BENCHMARK(BM_AppendToHandleBuffer)->Arg(64)->Arg(512)->Arg(4096);

void BM_CopyBytes64KiB(benchmark::State& state) {
    vdptest::TestHost host(WithMemoryService());
    BlockOwner source(AllocBlock(kCopyBytes));
    BlockOwner destination(AllocBlock(kCopyBytes));
    if (!source || !destination) {
        state.SkipWithError("no memory service");
        return;
    }
    FillBytes(source.get(), 0x5A, kCopyBytes);
    for (auto _ : state) {
        CopyBytes(destination.get(), source.get(), kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCopyBytes));
}
BENCHMARK(BM_CopyBytes64KiB);

}  // namespace
