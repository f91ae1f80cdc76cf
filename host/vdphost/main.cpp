// vdphost: the page-layout server stand-in. Loads the plug-ins of its
// Plug-Ins folder, starts them, runs the idle loop and shuts down.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_runtime.h"

namespace {

host::Host* gHost = nullptr;

void OnSignal(int) {
    if (gHost != nullptr) gHost->RequestStop();
}

void PrintUsage() {
    std::puts(
        "usage: vdphost [options]\n"
        "  Loads every plug-in of <application folder>/Plug-Ins, starts them, runs the\n"
        "  idle loop, then shuts down in order. SIGINT or SIGTERM ends the idle loop early.\n"
        "options:\n"
        "  --app-folder DIR      application folder (default: the folder above bin/)\n"
        "  --roaming-folder DIR  roaming application-data folder (default: $XDG_CONFIG_HOME or ~/.config)\n"
        "  --seconds N           how long the idle loop runs (default 3)\n"
        "  --demo                the main job: a whole run with a summary at the end\n"
        "  --quiet               print only the summary\n"
        "  --help                this text");
}

bool ParseSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds >= 0 && seconds <= 3600;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostOptions options;
    double seconds = 3;
    bool demo = false;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        } else if (arg == "--app-folder" && hasValue) {
            options.applicationFolder = argv[++i];
        } else if (arg == "--roaming-folder" && hasValue) {
            options.roamingFolder = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            if (!ParseSeconds(argv[++i], seconds)) {
                std::fprintf(stderr, "vdphost: --seconds takes a number from 0 to 3600\n");
                return 2;
            }
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "vdphost: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }

    int routed = 0;
    int idleTasks = 0;
    options.onTrace = [&](const host::TraceRecord& record) {
        if (record.category == "route") ++routed;
        if (record.category == "idle" && record.text.rfind("task installed", 0) == 0) ++idleTasks;
        if (!quiet) std::printf("[%s] %s\n", record.category.c_str(), record.text.c_str());
        std::fflush(stdout);
    };

    host::Host host(options);
    gHost = &host;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!quiet) {
        std::printf("[host] application folder: %s\n", host.ApplicationFolder().c_str());
        std::printf("[host] roaming folder: %s\n", host.RoamingFolder().c_str());
    }
    const int loaded = host.LoadPlugIns();
    host.Startup();
    host.RunIdle(static_cast<uint64_t>(seconds * 1000));
    host.Shutdown();

    const auto problems = host.Audit();
    if (demo || !quiet) {
        std::printf("\nsummary: %d plug-ins loaded, %zu alerts, %d idle tasks installed, %d messages routed\n",
                    loaded, host.Alerts().size(), idleTasks, routed);
        for (const host::AlertRecord& alert : host.Alerts()) std::printf("  alert: %s\n", alert.text.c_str());
        if (problems.empty()) std::printf("reference audit: every host object the plug-ins used was released\n");
    }
    for (const std::string& p : problems) std::printf("reference audit: %s\n", p.c_str());
    gHost = nullptr;
    return problems.empty() ? 0 : 1;
}
