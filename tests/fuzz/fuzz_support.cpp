#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/test_host.h"

namespace {

// The host keeps every trace record (each refused document adds one); a
// long run starts a new host now and then so its memory stays flat.
constexpr size_t kTraceRecordsBeforeRenewal = 20000;

std::unique_ptr<vdptest::TestHost>& HostHolder() {
    // Shut down, and its folders removed, when the process exits.
    static std::unique_ptr<vdptest::TestHost> holder;
    return holder;
}

}  // namespace

host::Host& FuzzHost() { return FuzzHost(nullptr); }

host::Host& FuzzHost(host::IPlugIn* inProcess) {
    std::unique_ptr<vdptest::TestHost>& holder = HostHolder();
    if (holder && (**holder).Trace().size() > kTraceRecordsBeforeRenewal) holder.reset();
    if (!holder) {
        vdptest::TestHostOptions options{.plugIns = {vdptest::kMemoryPlugIn}};
        if (inProcess != nullptr) options.inProcessPlugIns.push_back(inProcess);
        holder = std::make_unique<vdptest::TestHost>(options);
    }
    return **holder;
}

void FuzzFinding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}
