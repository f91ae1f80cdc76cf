// A job-queue engine for tests: a real HTTP or HTTPS server on 127.0.0.1,
// started in the constructor and stopped in the destructor, that records each
// raw request and answers as the test says.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace vdptest {

struct EngineRequest {
    std::string requestLine;                                   // "POST /API/Heartbeat HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
    std::string body;                                          // the exact bytes

    // Values of every header of that name (compared ignoring case).
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

struct TestEngineOptions {
    bool https = false;
    // Name the HTTPS certificate is made for; an IP address becomes an IP entry.
    std::string certificateName = "127.0.0.1";
};

class TestEngine {
public:
    explicit TestEngine(TestEngineOptions options = {});
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    uint16_t Port() const { return port_; }
    // Every later request gets this status and body.
    void Answer(int status, const std::string& body);
    // Every later request is taken and never answered.
    void NeverAnswer();
    // Requests count from 1. Request `index` gets this answer instead.
    void AnswerRequest(int index, int status, const std::string& body);
    // Before answering request `index`, the engine writes `text` to `path`.
    void WriteFileAtRequest(int index, const std::string& path, const std::string& text);
    // At every request the engine copies `file` (when it exists) to `copyPrefix` + the index.
    void CopyAsideAtEveryRequest(const std::string& file, const std::string& copyPrefix);
    // The requests so far, in arrival order.
    std::vector<EngineRequest> Requests() const;

private:
    // Writes the whole control file from the settings above.
    void PublishControl();

    std::string mode_;     // the members every request gets
    std::string replies_;  // members of "replies", "writeAt" and "copyAside"
    std::string writes_;
    std::string copyAside_;

    TempFolder folder_;
    std::string recordPath_;
    std::string controlPath_;
    pid_t pid_ = -1;
    int lifeline_ = -1;  // write end of the engine's standard input
    uint16_t port_ = 0;
};

// A port on 127.0.0.1 that refuses connections (bound and closed again).
uint16_t RefusingPort();

}  // namespace vdptest
