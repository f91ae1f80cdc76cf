#include "platform/file_faults.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vdp_platform {
namespace {

// The plan every copy of this code in the process shares.
struct FaultPlan {
    long target = 0;  // the operation to fail, counted from 1
    int error = 0;    // 0: kill instead
    bool trace = false;
    std::atomic<long> count{0};
};

// The copies cannot see each other's statics (each library links its own),
// so the first one publishes its plan's address in the environment, tagged
// with the process id: a child process inherits the text, never the memory.
constexpr const char* kPlanVariable = "VDP_FILE_FAULT";
constexpr const char* kSharedVariable = "VDP_FILE_FAULT_SHARED";

FaultPlan* ReadPlan() {
    const char* text = std::getenv(kPlanVariable);
    if (text == nullptr || text[0] == '\0') return nullptr;
    const long pid = static_cast<long>(::getpid());
    if (const char* shared = std::getenv(kSharedVariable)) {
        long owner = 0;
        void* address = nullptr;
        if (std::sscanf(shared, "%ld:%p", &owner, &address) == 2 && owner == pid && address != nullptr)
            return static_cast<FaultPlan*>(address);
    }
    char what[16] = {};
    long target = 0;
    if (std::sscanf(text, "%ld:%15s", &target, what) != 2 || target <= 0) return nullptr;
    static FaultPlan plan;
    plan.target = target;
    const std::string name(what);
    plan.error = name == "ENOSPC" ? ENOSPC : name == "EIO" ? EIO : name == "EACCES" ? EACCES : 0;
    plan.trace = name == "trace";
    if (plan.error == 0 && name != "kill" && !plan.trace) return nullptr;
    char published[64];
    std::snprintf(published, sizeof published, "%ld:%p", pid, static_cast<void*>(&plan));
    ::setenv(kSharedVariable, published, 1);
    return &plan;
}

FaultPlan* Plan() {
    static FaultPlan* const plan = ReadPlan();
    return plan;
}

}  // namespace

bool FileFaultsPlanned() { return Plan() != nullptr; }

bool FileFaultNow(const char* operation, const char* path) {
    FaultPlan* plan = Plan();
    if (plan == nullptr) return false;
    const long n = ++plan->count;
    if (plan->trace) {
        std::fprintf(stderr, "file operation %ld: %s %s\n", n, operation, path != nullptr ? path : "");
        return false;
    }
    if (n != plan->target) return false;
    // The test reads this line to know that the fault happened in this run.
    std::fprintf(stderr, "file fault: operation %ld %s (%s %s)\n", n,
                 plan->error == 0 ? "killed" : std::strerror(plan->error), operation, path != nullptr ? path : "");
    std::fflush(stderr);
    if (plan->error == 0) ::kill(::getpid(), SIGKILL);
    errno = plan->error;
    return true;
}

}  // namespace vdp_platform
