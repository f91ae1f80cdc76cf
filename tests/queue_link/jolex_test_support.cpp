/*
 * Gives the Jolex tests file helpers, a splitter for the activity log, a way to run a python3
 * script and capture what it prints, and a fixture around a test host. SetUp resets Jolex's global
 * preferences, lists, run state and test hooks before it builds the host, so every test starts
 * from the same zeroed state. TearDown stops the folder watcher and heartbeat timers before it
 * releases host_, because those timers belong to that host.
 */
#include "jolex_test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/config_folder.h"
#include "engine_post.h"
#include "heartbeat.h"
#include "host/file_chooser.h"
#include "host/file_ops.h"
#include "hot_folder.h"
#include "jolex_prefs.h"
#include "run_state.h"

namespace jolextest {

std::string ReadFile(const std::string& path) {
    // If the file is missing or cannot be opened, nothing is read into out, so the answer is an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The parent folders are created first, so a test can write a path whose folder does not exist
    // yet; trunc replaces any earlier content.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> LogMessages(const std::string& path) {
    const std::string text = ReadFile(path);
    // Each message follows a header made of a blank line, 25 asterisks, a ctime-style timestamp
    // and another blank line. Any text before the first header is dropped.
    static const std::regex header("\n\n\\*{25} [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} \\d{2}:\\d{2}:\\d{2} \\d{4}\n\n");
    std::vector<std::string> messages;
    auto it = std::sregex_iterator(text.begin(), text.end(), header);
    const auto end = std::sregex_iterator();
    for (; it != end; ++it) {
        const size_t start = static_cast<size_t>(it->position() + it->length());
        auto next = std::next(it);
        // A message runs from the end of one header to the start of the next header, or to the end
        // of the file for the last message.
        const size_t stop = next == end ? text.size() : static_cast<size_t>(next->position());
        messages.push_back(text.substr(start, stop - start));
    }
    return messages;
}

std::string RunPython(const std::string& code, const std::vector<std::string>& args) {
    vdptest::TempFolder folder;
    const std::string script = folder / "reader.py";
    WriteFile(script, code);
    // The script path and each argument are wrapped in single quotes, so the shell passes blanks
    // in paths through as part of one argument.
    std::string command = "python3 '" + script + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    // If the shell cannot be started, the answer is empty, the same as for a script that printed
    // nothing.
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose waits for python3 to exit. Only standard output is captured; standard error is not
    // read.
    pclose(pipe);
    return output;
}

void JolexTest::SetUp() {
    // What loading the library leaves: all zero, empty and FALSE.
    Prefs() = JolexPrefs{};
    CommunicationMethods().clear();
    ScriptMappings().clear();
    ResetJolexRunState();
    ResetFolderWatcherMemory();
    SetTransferTimeoutForTesting(0);
    host::FileOpsFaults::Clear();
    host::FileChooserAnswers::Clear();

    // The memory plug-in is always loaded. The launcher is left out only when a subclass overrides
    // WithLauncher to return false.
    std::vector<std::string> plugIns{vdptest::kMemoryPlugIn};
    if (WithLauncher()) plugIns.push_back(vdptest::kLauncherPlugIn);
    host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{.plugIns = plugIns});
    // The Config folder must exist before DetectConfigFolder runs. The assertion then requires the
    // flag to be 1, so every test starts with the config folder found.
    std::filesystem::create_directories(BaseFolder() + "/Config");
    DetectConfigFolder();
    ASSERT_EQ(ConfigFolderFlag(), 1);
}

void JolexTest::TearDown() {
    // Timers belong to this host; stop them before it goes.
    StopFolderWatcher();
    StopHeartbeat();
    host::FileOpsFaults::Clear();
    SetTransferTimeoutForTesting(0);
    // host_ is released last, after the timers that use it have been stopped.
    host_.reset();
}

std::string JolexTest::BaseFolder() const { return host_->AppFolder() + "/Plug-Ins/Corvane"; }

void JolexTest::UseEngine(uint16_t port) {
    // ResetPreferences comes first, so only the queue host and port differ from the defaults.
    ResetPreferences();
    Prefs().queue.instanceHost.Set("127.0.0.1");
    Prefs().queue.instancePort.Set(std::to_string(port));
}

}  // namespace jolextest
