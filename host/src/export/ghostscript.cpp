#include "ghostscript.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <algorithm>

extern char** environ;

namespace host::exp {
namespace {

// Owns a file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Owns the spawn file actions.
class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return ok_ ? &actions_ : nullptr; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// How many lines of Ghostscript's messages an alert carries.
constexpr int kTailLines = 6;
// How much of its messages a run keeps.
constexpr size_t kMaxMessageBytes = 1u << 20;

std::atomic<int64_t> timeLimitMs{kGhostscriptTimeLimit.count()};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0, for poll.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Waits for the child until `deadline`; kills it then. True when it ended by
// itself, with its status.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) break;
        // It has closed its output but not ended: look again shortly.
        ::poll(nullptr, 0, std::min(MillisecondsLeft(deadline), 20));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace

std::string GhostscriptRun::Tail() const {
    size_t end = messages.size();
    while (end > 0 && (messages[end - 1] == '\n' || messages[end - 1] == '\r')) --end;
    size_t start = end;
    int lines = 0;
    while (start > 0) {
        if (messages[start - 1] == '\n' && ++lines == kTailLines) break;
        --start;
    }
    return messages.substr(start, end - start);
}

GhostscriptRun RunGhostscript(const std::vector<std::string>& args) {
    GhostscriptRun run;
    const char* fromEnv = std::getenv(kGhostscriptEnvVar);
    const std::string program = fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : "gs";
    std::vector<std::string> all{program, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.messages = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);
    SpawnActions actions;
    if (actions.get() == nullptr ||
        posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2) != 0 ||
        // Descriptors the host has open (the export's own output among them)
        // are none of Ghostscript's business.
        posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
        run.messages = "cannot prepare the Ghostscript process";
        return run;
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    writeEnd.reset();
    if (spawned != 0) {
        run.messages = "cannot start " + program + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs.load());
    char buf[4096];
    bool timedOut = false;
    for (;;) {
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // A child that keeps writing is held to the limit as well.
        if (ready == 0 || Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
        if (n > 0) {
            run.messages.append(buf, static_cast<size_t>(n));
            // Only the end of what a chattering run says is ever shown.
            if (run.messages.size() > kMaxMessageBytes) run.messages.erase(0, run.messages.size() - kMaxMessageBytes / 2);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    int status = 0;
    const bool ended = WaitUntil(pid, timedOut ? Clock::now() : deadline, status);
    if (!ended) {
        if (!run.messages.empty() && run.messages.back() != '\n') run.messages += '\n';
        run.messages += "Ghostscript timed out after " + std::to_string(timeLimitMs.load()) + " ms and was stopped";
        run.exitCode = -1;
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::chrono::milliseconds SetGhostscriptTimeLimit(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(timeLimitMs.exchange(limit.count()));
}

std::string GhostscriptOutputPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace host::exp
