#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "support/test_host.h"

host::Host& FuzzHost() {
    // Shut down, and its folders removed, when the process exits.
    static vdptest::TestHost fuzzHost(vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}});
    return *fuzzHost;
}

void FuzzFinding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}
