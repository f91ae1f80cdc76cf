/*
 * Runs a private cupsd for tests. Start builds a server root in the temporary folder:
 * configuration, spool, logs, and a bin tree with a symlink to the system cups-exec and a shell
 * capture backend. It picks a loopback port, writes three configuration files for one queue, forks
 * cupsd and polls until the port accepts connections. It then points libcups at that server
 * through CUPS_SERVER. Stop, which the destructor also calls, ends the child and undoes that
 * setting. The job queries go through libcups, and Captured and Log read files written under the
 * root.
 */
#include "support/test_cupsd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/file_bytes.h"

namespace vdptest {
namespace {

namespace fs = std::filesystem;

// Fixed system paths; WhyNot checks that both are executable before a start is attempted.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";

// The backend: without arguments it lists no devices; with them it copies
// the job's data (the file of argument 6, else standard input) to the file
// its device URI names, one file per job id.
constexpr const char* kCaptureBackend =
    "#!/bin/sh\n"
    "[ $# -eq 0 ] && exit 0\n"
    "out=\"${DEVICE_URI#capture:}.$1\"\n"
    "if [ $# -ge 6 ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n";

// Binds a socket to port 0 on loopback so the kernel picks a free port, reads the port back with
// getsockname, then closes the socket. Returns 0 when any step fails.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// True when a TCP connect to the loopback port succeeds, which Start takes as the sign that cupsd
// is listening.
bool Answers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

}  // namespace

std::string TestCupsd::WhyNot() {
    if (::geteuid() != 0) return "the private print server runs its capture backend as root, and this is not root";
    if (::access(kCupsd, X_OK) != 0) return "no cupsd here (package cups-daemon)";
    if (::access(kCupsExec, X_OK) != 0) return "no cups-exec here (package cups-daemon)";
    return "";
}

TestCupsd::~TestCupsd() { Stop(); }

bool TestCupsd::Start(std::string* error) {
    const std::string root = folder_.path();
    // The directories come first because the symlink, backend and configuration files below go
    // into them. ServerBin later points at root/bin, where cupsd finds backend/capture and
    // daemon/cups-exec.
    for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "logs", "out", "bin/backend", "bin/daemon", "bin/filter"})
        fs::create_directories(root + "/" + sub);
    fs::create_symlink(kCupsExec, root + "/bin/daemon/cups-exec");
    WriteFileBytes(root + "/bin/backend/capture", kCaptureBackend);
    ::chmod((root + "/bin/backend/capture").c_str(), 0700);  // 0700: the server runs it as root

    port_ = FreePort();
    // FreePort reports failure as 0.
    if (port_ == 0) {
        *error = "no free port";
        return false;
    }
    // Listen binds only the loopback address at the chosen port, the same address and port that
    // Answers probes.
    WriteFileBytes(root + "/conf/cupsd.conf",
                   "Listen 127.0.0.1:" + std::to_string(port_) +
                       "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Every path this file names lies under root, so the server uses none of the system's spool,
    // state or log folders.
    WriteFileBytes(root + "/conf/cups-files.conf",
                   "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nTempDir " + root +
                       "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nServerBin " + root +
                       "/bin\nAccessLog " + root + "/logs/access_log\nErrorLog " + root +
                       "/logs/error_log\nPageLog " + root + "/logs/page_log\nSystemGroup root\n");
    // The device URI is capture:root/out/job. For job 5 the backend strips "capture:" and appends
    // ".5", writing root/out/job.5, which Captured reads.
    WriteFileBytes(root + "/conf/printers.conf", std::string("<Printer ") + kQueue +
                                                     ">\nInfo Capture\nDeviceURI capture:" + root +
                                                     "/out/job\nState Idle\nAccepting Yes\nShared No\n</Printer>\n");

    const std::string conf = root + "/conf/cupsd.conf";
    const std::string files = root + "/conf/cups-files.conf";
    // The child replaces itself with cupsd in the foreground (-f), so pid_ is cupsd's own pid,
    // which Stop signals and reaps. If execl fails, the child leaves through _exit(127), which
    // skips the parent's atexit handlers and stdio buffers.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    // Polls every 20 ms for up to 20 seconds. Each round first checks with WNOHANG whether cupsd
    // has already exited, so a bad configuration fails at once with the error log instead of
    // waiting out the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Answers(port_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has already been reaped, so pid_ is cleared to keep Stop from signalling
            // or waiting on it.
            pid_ = -1;
            *error = "cupsd ended at start:\n" + Log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "cupsd did not answer in time:\n" + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string server = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);  // forget any server and connection chosen before
    return true;
}

// Acts only while a child pid is recorded, so a second call does nothing. The blocking waitpid
// after SIGTERM waits for cupsd to exit before the client setting is reset.
void TestCupsd::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
}

// Lists every job on the queue, completed ones included, and keeps the highest id. When the count
// is not positive the loop does not run and the result is 0.
int TestCupsd::NewestJob() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > newest) newest = jobs[i].id;
    cupsFreeJobs(count, jobs);
    return newest;
}

// Re-reads the job list every 20 ms; a job that is not found yet counts as pending and the wait
// continues. IPP orders the states pending, held, processing, stopped, canceled, aborted,
// completed. So once completed has been checked, the >= STOPPED test catches the three failure end
// states.
bool TestCupsd::WaitForJob(int jobId, int deadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == jobId) state = jobs[i].state;
        cupsFreeJobs(count, jobs);
        if (state == IPP_JSTATE_COMPLETED) return true;
        if (state >= IPP_JSTATE_STOPPED) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sends an IPP Get-Job-Attributes request that names the job by URI and asks only for
// number-of-documents. cupsDoRequest frees the request itself, so only the response is deleted
// here. Returns -1 when no integer attribute of that name comes back.
int TestCupsd::DocumentCount(int jobId) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "number-of-documents");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* count = ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
    const int documents = count != nullptr ? ippGetInteger(count, 0) : -1;
    ippDelete(response);
    return documents;
}

// Reads root/out/job.<id>, the file the capture backend wrote for that job.
std::string TestCupsd::Captured(int jobId) const {
    return ReadFileBytes(folder_.path() + "/out/job." + std::to_string(jobId));
}

std::string TestCupsd::Log() const { return ReadFileBytes(folder_.path() + "/logs/error_log"); }

}  // namespace vdptest
