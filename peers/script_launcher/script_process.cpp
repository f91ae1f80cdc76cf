#include "script_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace kvn {
namespace {

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Blocks SIGPIPE on this thread while it lives, so a script that exits without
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

// Owns a descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

std::string ArgumentsAsJson(const std::vector<std::pair<std::string, std::string>>& args) {
    std::string json = "{";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) json += ',';
        AppendJsonString(json, args[i].first);
        json += ':';
        AppendJsonString(json, args[i].second);
    }
    return json + "}";
}

namespace {
// Output a launcher keeps of one run; more stops the script.
constexpr size_t kLargestOutput = 16u << 20;
// Longest single wait, so that the deadline is looked at again.
constexpr int kLongestPollMs = 60'000;
// How often an ended output is followed by a look at whether the script ended.
constexpr int kExitPollMs = 20;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > kLongestPollMs ? kLongestPollMs : static_cast<int>(left);
}

// Owns the spawn attributes.
class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        if (ok_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    // The child leads a new process group, so that whatever it starts can be
    // stopped with it.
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

// Waits for the script until `deadline`; true with its status when it ended.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) return false;
        poll(nullptr, 0, std::min(MillisecondsLeft(deadline), kExitPollMs));
    }
}

// Kills the script's whole process group and reaps the script.
void StopGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ScriptRun RunScriptProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& args,
                           std::chrono::milliseconds timeLimit) {
    ScriptRun run;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return run;
    Fd inRead(in[0]), inWrite(in[1]);
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    Fd outRead(out[0]), outWrite(out[1]);

    // The child's environment: the host's, then the script arguments.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    for (const auto& [name, value] : args) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    SpawnAttributes attributes;
    posix_spawnattr_t* ownGroup = attributes.OwnGroup();
    if (ownGroup == nullptr) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    std::string pathCopy = path;
    char* argv[] = {pathCopy.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, ownGroup, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    run.started = true;
    inRead.reset();
    outWrite.reset();
    const Clock::time_point deadline = Clock::now() + timeLimit;

    // Feed standard input and drain standard output together, so neither side
    // can block the other on a full pipe.
    const SigpipeBlock sigpipeBlocked;
    const std::string input = ArgumentsAsJson(args);
    size_t written = 0;
    fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
    if (input.empty()) inWrite.reset();
    char buffer[4096];
    bool stopped = false;
    while (true) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = pollfd{outRead.get(), POLLIN, 0};
        if (inWrite.get() >= 0) fds[count++] = pollfd{inWrite.get(), POLLOUT, 0};
        const int ready = poll(fds, count, MillisecondsLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (Clock::now() >= deadline) {
            // Still writing, or its output held open by a child it left.
            run.timedOut = stopped = true;
            break;
        }
        if (ready == 0) continue;
        if (count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(inWrite.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) inWrite.reset();
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(outRead.get(), buffer, sizeof buffer);
            if (n > 0 && run.output.size() + static_cast<size_t>(n) > kLargestOutput) {
                // A script that floods its output is stopped, not followed.
                stopped = true;
                break;
            }
            if (n > 0) {
                run.output.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    inWrite.reset();
    int status = 0;
    // A script that closed its output may still not end.
    if (!stopped && !WaitUntil(pid, deadline, status)) run.timedOut = stopped = true;
    if (stopped) {
        StopGroup(pid);
        run.output.clear();
        run.exitStatus = kStoppedStatus;
        return run;
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kvn
