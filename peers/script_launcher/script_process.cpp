#include "script_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
// Output a launcher keeps of one run; more ends the script with kFloodedStatus.
constexpr size_t kLargestOutput = 16u << 20;
constexpr int kFloodedStatus = -1;
}  // namespace

ScriptRun RunScriptProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& args) {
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    std::string pathCopy = path;
    char* argv[] = {pathCopy.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    run.started = true;
    inRead.reset();
    outWrite.reset();

    // Feed standard input and drain standard output together, so neither side
    // can block the other on a full pipe.
    const SigpipeBlock sigpipeBlocked;
    const std::string input = ArgumentsAsJson(args);
    size_t written = 0;
    fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
    if (input.empty()) inWrite.reset();
    char buffer[4096];
    bool flooded = false;
    while (true) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = pollfd{outRead.get(), POLLIN, 0};
        if (inWrite.get() >= 0) fds[count++] = pollfd{inWrite.get(), POLLOUT, 0};
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(inWrite.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) inWrite.reset();
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(outRead.get(), buffer, sizeof buffer);
            if (n > 0 && run.output.size() + static_cast<size_t>(n) > kLargestOutput) {
                // A script that floods its output is stopped, not followed.
                kill(pid, SIGKILL);
                run.output.clear();
                flooded = true;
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
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = flooded ? kFloodedStatus : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kvn
