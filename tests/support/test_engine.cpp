/*
 * Runs a Python job-queue engine as a child process and steers it through a JSON control file,
 * while reading back a record file in which each request the engine took sits as one JSON line
 * with its head and body in hex. The constructor writes a first control file, spawns python3 with
 * both paths, and waits for a "PORT n" line on the child's output. It keeps the write end of the
 * child's standard input as a lifeline, which the destructor closes before stopping the child.
 * Each setter rebuilds one fragment of the control JSON and PublishControl rewrites the whole
 * file, so settings pile up for the object's lifetime. Requests() decodes the record into request
 * line, headers and body.
 */
#include "support/test_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vdptest {
namespace {

// Each pair of hex digits becomes one byte, e.g. "4142" gives two bytes 0x41 0x42; a last odd
// digit is dropped because the loop needs both characters of a pair.
std::string Unhex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    // std::stoi with base 16 throws on a pair that is not hex, so a bad record ends Requests()
    // with an exception rather than a skipped line.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Quotes text as a JSON string literal for the control file; bytes of 0x80 and above pass through
// unchanged, so UTF-8 text stays UTF-8.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Splits a raw HTTP head; the body comes separately because the record keeps it apart.
EngineRequest ParseHead(const std::string& head, std::string body) {
    EngineRequest request;
    std::istringstream lines(head);
    std::string line;
    // The first line is the request line, kept whole with its CR removed.
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    request.requestLine = line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        // Lines without a colon are skipped, such as the empty line that ends a head.
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are removed from the value; trailing spaces stay. A value of only
        // spaces becomes empty, since erase from npos clears the whole string.
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = std::move(body);
    return request;
}

}  // namespace

// Walks the headers in the order they were sent, so a header sent twice gives two values in that
// order; an absent name gives an empty vector.
std::vector<std::string> EngineRequest::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) values.push_back(v);
    return values;
}

// folder_ is declared before both path members, so the temporary folder exists when the paths are
// built from it.
TestEngine::TestEngine(TestEngineOptions options)
    : recordPath_(folder_ / "requests.jsonl"), controlPath_(folder_ / "control.json") {
    // Writes a first control file (status 200, body "{}") before the child is spawned, so a
    // control file is there from the engine's start.
    Answer(200, "{}");
    // python3 is found through PATH by posix_spawnp below; the script path comes from the source
    // tree named at build time.
    std::vector<std::string> args{"python3",   std::string(VDP_SOURCE_DIR) + "/tests/support/engine/job_engine.py",
                                  "--record",  recordPath_,
                                  "--control", controlPath_};
    // With HTTPS the engine also gets the certificate name and the work folder, which the engine
    // can use for its files.
    if (options.https) {
        args.insert(args.end(), {"--tls-name", options.certificateName, "--work", folder_.path()});
    }
    // argv points into the strings of args, so args must stay alive and unchanged until
    // posix_spawnp has run.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The engine's standard input stays open as long as this test process
    // lives: when it ends, however it ends, the engine reads the end and stops.
    int in[2], out[2];
    // Both pipes are close-on-exec so no child spawned from this process inherits them; the copies
    // made by dup2 onto the engine's standard input and output do not carry that flag.
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("test engine: no pipe");
    // If the second pipe fails the first one is closed, so a failed constructor leaves no
    // descriptors behind.
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("test engine: no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // posix_spawnp returns an error number rather than setting errno, hence the check against 0.
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends: with out[1] still open here, the read below would never
    // see end of file if the engine died before writing its line.
    close(in[0]);
    close(out[1]);
    // The lifeline is the only write end of the engine's standard input left in any process.
    lifeline_ = in[1];
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("test engine: python3 did not start");
    }
    // The first line names the port once the engine listens.
    std::string line;
    // Reads one byte at a time up to the first newline; end of file or an error ends the loop with
    // whatever was read so far.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    // Only the first line is wanted, so the read end is closed at once.
    close(out[0]);
    // rfind with position 0 is a prefix test: "PORT 8123" passes; an empty line from an engine
    // that died before listening does not.
    if (line.rfind("PORT ", 0) != 0) {
        // The engine is killed and reaped before throwing, since no destructor runs for an object
        // whose constructor threw.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("test engine did not start listening");
    }
    // The number after the five characters "PORT ", e.g. "PORT 8123" gives 8123.
    port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
}

TestEngine::~TestEngine() {
    // Closing the lifeline first gives the engine end of file on its input; SIGTERM then stops it
    // and waitpid reaps it, so no zombie stays behind.
    if (lifeline_ >= 0) close(lifeline_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

void TestEngine::PublishControl() {
    // E.g. after the constructor alone:
    // {"mode":"answer","status":200,"body":"{}","replies":{},"writeAt":{}}; "copyAside" appears
    // only once it has been set.
    std::string json = "{" + mode_ + ",\"replies\":{" + replies_ + "},\"writeAt\":{" + writes_ + "}";
    if (!copyAside_.empty()) json += ",\"copyAside\":" + copyAside_;
    json += "}";
    // Written aside and renamed, so the engine never reads half a file.
    const std::string temp = controlPath_ + ".new";
    {
        // The inner scope closes the stream, so the file is flushed before the rename.
        std::ofstream out(temp, std::ios::trunc);
        out << json;
    }
    // The temporary file sits in the same folder, so rename replaces the control file in one step
    // and the engine sees either the old or the new file whole.
    std::rename(temp.c_str(), controlPath_.c_str());
}

void TestEngine::Answer(int status, const std::string& body) {
    // Only the mode fragment is replaced; per-request replies and writes set earlier stay in
    // force.
    mode_ = "\"mode\":\"answer\",\"status\":" + std::to_string(status) + ",\"body\":" + JsonString(body);
    PublishControl();
}

void TestEngine::NeverAnswer() {
    mode_ = "\"mode\":\"silent\"";
    PublishControl();
}

// Appends one member keyed by the index as a JSON string, e.g. AnswerRequest(3, 500, "x") adds
// "3":{"status":500,"body":"x"}; a second call for the same index adds a second member with the
// same key.
void TestEngine::AnswerRequest(int index, int status, const std::string& body) {
    // A comma goes only between members, so the first member needs none.
    if (!replies_.empty()) replies_.append(",");
    replies_.append(JsonString(std::to_string(index)))
        .append(":{\"status\":")
        .append(std::to_string(status))
        .append(",\"body\":")
        .append(JsonString(body))
        .append("}");
    PublishControl();
}

// Built like AnswerRequest, as members of "writeAt" keyed by request index.
void TestEngine::WriteFileAtRequest(int index, const std::string& path, const std::string& text) {
    if (!writes_.empty()) writes_.append(",");
    writes_.append(JsonString(std::to_string(index)))
        .append(":{\"path\":")
        .append(JsonString(path))
        .append(",\"text\":")
        .append(JsonString(text))
        .append("}");
    PublishControl();
}

// Only one copy-aside rule is kept: a later call replaces the earlier one.
void TestEngine::CopyAsideAtEveryRequest(const std::string& file, const std::string& copyPrefix) {
    copyAside_ = "{\"from\":" + JsonString(file) + ",\"to\":" + JsonString(copyPrefix) + "}";
    PublishControl();
}

// Reads the whole record file again on each call, so every request recorded up to now is returned,
// in the file's line order.
std::vector<EngineRequest> TestEngine::Requests() const {
    std::vector<EngineRequest> requests;
    std::ifstream in(recordPath_);
    std::string line;
    while (std::getline(in, line)) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        // A line that does not parse as a JSON object, such as an unfinished one, is skipped.
        if (record.HasParseError() || !record.IsObject()) continue;
        // The head and body are stored in hex; both are decoded before the head is split into
        // lines.
        requests.push_back(ParseHead(Unhex(record["head"].GetString()), Unhex(record["body"].GetString())));
    }
    return requests;
}

// Lets the kernel choose a free loopback port by binding to port 0, reads the chosen port back and
// closes the socket without listening, so connections there are refused while no other socket
// takes that port.
uint16_t RefusingPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Stays 0 when bind or getsockname fails.
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

}  // namespace vdptest
