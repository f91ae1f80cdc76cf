#include "host/timed_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait: the deadline is looked at again after it, but only
// the deadline ends the run (a child silent for a while is still running).
constexpr int kLongestPollMs = 60'000;
// How often a child that closed its output is looked at until it ends.
constexpr int kExitPollMs = 20;

int MillisecondsLeft(Clock::time_point deadline, int most) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > most ? most : static_cast<int>(left);
}

// Owns a descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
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

// Owns the spawn attributes.
class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        if (ok_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    // The child leads a new process group.
    posix_spawnattr_t* OwnGroup() {
        if (!ok_ || posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP) != 0 ||
            posix_spawnattr_setpgroup(&attributes_, 0) != 0)
            return nullptr;
        return &attributes_;
    }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

// Blocks SIGPIPE on this thread while it lives, so a child that exits without
// reading its input makes the write fail instead of ending the host.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
    }
    ~SigpipeBlock() {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet_, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeSet_;
    sigset_t previous_;
};

// Waits for the child until `deadline`; true with its status when it ended.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) return false;
        ::poll(nullptr, 0, MillisecondsLeft(deadline, kExitPollMs));
    }
}

// Kills the child (with its group when it leads one) and reaps it.
void Stop(pid_t pid, bool group) {
    ::kill(group ? -pid : pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

TimedProcessRun RunTimedProcess(const TimedProcess& process) {
    TimedProcessRun run;
    if (process.args.empty()) {
        run.startError = "no program";
        return run;
    }
    std::vector<std::string> args = process.args;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    if (process.environment) {
        envStrings = *process.environment;
        for (std::string& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
    }

    int in[2] = {-1, -1}, out[2];
    if (process.input && ::pipe2(in, O_CLOEXEC) != 0) {
        run.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd outRead(out[0]), outWrite(out[1]);

    SpawnActions actions;
    SpawnAttributes attributes;
    posix_spawnattr_t* attrs = process.ownGroup ? attributes.OwnGroup() : nullptr;
    posix_spawn_file_actions_t* fileActions = actions.get();
    if (fileActions == nullptr || (process.ownGroup && attrs == nullptr) ||
        (process.input ? posix_spawn_file_actions_adddup2(fileActions, inRead.get(), 0)
                       : posix_spawn_file_actions_addopen(fileActions, 0, "/dev/null", O_RDONLY, 0)) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), outWrite.get(), 1) != 0 ||
        (process.captureErrors && posix_spawn_file_actions_adddup2(actions.get(), outWrite.get(), 2) != 0) ||
        // Descriptors the host has open (an export's own output among them)
        // are none of the child's business.
        posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
        run.startError = "cannot prepare the process";
        return run;
    }
    pid_t pid = -1;
    char** env = process.environment ? envp.data() : environ;
    const int spawned = process.searchPath ? posix_spawnp(&pid, argv[0], actions.get(), attrs, argv.data(), env)
                                           : posix_spawn(&pid, argv[0], actions.get(), attrs, argv.data(), env);
    inRead.reset();
    outWrite.reset();
    if (spawned != 0) {
        run.startError = "cannot start " + process.args[0] + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    const Clock::time_point deadline = Clock::now() + process.timeLimit;

    // Feed standard input and drain standard output together, so neither side
    // can block the other on a full pipe.
    const SigpipeBlock sigpipeBlocked;
    const std::string_view input = process.input ? std::string_view(*process.input) : std::string_view();
    size_t written = 0;
    if (inWrite.get() >= 0) {
        ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
        if (input.empty()) inWrite.reset();
    }
    char buffer[4096];
    bool stop = false;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = pollfd{outRead.get(), POLLIN, 0};
        if (inWrite.get() >= 0) fds[count++] = pollfd{inWrite.get(), POLLOUT, 0};
        const int ready = ::poll(fds, count, MillisecondsLeft(deadline, kLongestPollMs));
        if (ready < 0 && errno != EINTR) break;
        // Still writing, or its output held open by a child it left.
        if (Clock::now() >= deadline) {
            run.timedOut = stop = true;
            break;
        }
        if (ready <= 0) continue;
        if (count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = ::write(inWrite.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) inWrite.reset();
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, static_cast<size_t>(n));
            if (run.output.size() > process.outputLimit) {
                if (!process.keepTail) {
                    // A child that floods its output is stopped, not followed.
                    run.flooded = stop = true;
                    break;
                }
                run.output.erase(0, run.output.size() - process.outputLimit / 2);
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    inWrite.reset();
    int status = 0;
    // A child that closed its output may still not end.
    if (!stop && !WaitUntil(pid, deadline, status)) run.timedOut = stop = true;
    if (stop) {
        Stop(pid, process.ownGroup);
        return run;
    }
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

}  // namespace host
