// The host itself: loads plug-ins, starts them, runs the idle loop and the
// timers, and shuts down. Used by the host program and by tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/action_manager.h"
#include "host/alert.h"
#include "host/ids.h"
#include "host/plugin.h"
#include "host/uid.h"

namespace host {

struct AlertRecord {
    CAlert::Kind kind;
    std::string key;   // what the plug-in passed (a string key or a text)
    std::string text;  // what the user sees
};

struct TraceRecord {
    std::string category;  // "load", "startup", "idle", "timer", "alert", "route", ...
    std::string text;
};

// The category of the trace record an export writes for each placeholder it
// draws in place of a placed file it could not use ("<path>: <reason>").
inline constexpr std::string_view kPlaceholderTraceCategory = "placeholder";

// What the export commands have done so far, for benchmarks.
struct ExportCounters {
    uint64_t exportsRun = 0;
    // Wall time spent inside export commands.
    uint64_t exportNanoseconds = 0;
    // Of that, time spent in plug-in callbacks (strategies, print-setup
    // hooks, draw-event handlers, PostScript insertion providers).
    uint64_t callbackNanoseconds = 0;
};

struct HostOptions {
    // Folder that holds "Plug-Ins"; the default is the folder above the host program.
    std::string applicationFolder;
    // Roaming application-data folder; the default is $XDG_CONFIG_HOME or ~/.config.
    std::string roamingFolder;
    // Virtual clock: time moves only when the idle loop advances it (tests).
    bool virtualClock = false;
    // Virtual clock only: the work each timer callback and idle-task run is
    // charged, in ms. Time moves on by it at the callback's first read of the
    // clock, or when it returns, so a timer re-armed before the work shows
    // in its ticks (0: callbacks take no time).
    uint32_t callbackWorkMs = 0;
    // Wall-clock seconds since 1970 at start of a virtual clock.
    int64_t virtualStartSeconds = 1'797'076'800;  // 2026-12-12 12:00:00 UTC
    // Library file names (without folder) to load; empty loads every library.
    std::vector<std::string> onlyPlugIns;
    // Session interfaces that plug-ins may not add (to test hosts that lack them).
    std::vector<PMIID> withheldSessionInterfaces;
    // The application offers no action manager (to test hosts without menus).
    bool withholdActionManager = false;
    // Host classes the host pretends not to have (creating one gives null),
    // and interfaces left off host bosses, so tests reach a plug-in's
    // missing-interface paths.
    std::vector<ClassID> withheldClasses;
    std::vector<std::pair<ClassID, PMIID>> withheldInterfaces;
    // Called for each trace record as it happens (the host program prints them).
    std::function<void(const TraceRecord&)> onTrace;
};

class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The running host, or null.
    static Host* Current();

    // Loads the plug-in libraries of <application folder>/Plug-Ins in name order.
    // Returns the number loaded; failures are traced.
    int LoadPlugIns();
    bool LoadPlugIn(const std::string& libraryPath);
    // Adds a plug-in object that lives in the caller's own code (tests).
    bool AddPlugInObject(IPlugIn* plugIn);
    std::vector<std::string> LoadedPlugInNames() const;

    // Calls every plug-in's start-up service.
    void Startup();
    // Runs idle tasks and timers for `ms` milliseconds of (virtual or real) time,
    // or until RequestStop.
    void RunIdle(uint64_t ms);
    // Runs until nothing is due before `ms` have passed; same as RunIdle.
    void RequestStop();
    // Calls every plug-in's shutdown service in reverse order and releases the
    // host's own references.
    void Shutdown();

    // Time in milliseconds since the host started (monotonic).
    uint64_t NowMs() const;
    // Wall-clock seconds since 1970 (virtual with a virtual clock).
    int64_t WallSeconds() const;
    void SetWallSeconds(int64_t seconds);

    const std::string& ApplicationFolder() const;
    const std::string& RoamingFolder() const;

    const std::vector<AlertRecord>& Alerts() const;
    void ClearAlerts();
    // The latest trace records (at least the last 10,000; older ones go so
    // that a long job's memory stays flat).
    const std::vector<TraceRecord>& Trace() const;
    // Menu entries added and action properties set, in order.
    const std::vector<MenuEntryRecord>& MenuEntries() const;
    const std::vector<ActionPropertyRecord>& ActionProperties() const;
    void AddTrace(std::string_view category, std::string_view text);

    // Translates a string key through the loaded string tables; a key without
    // a translation comes back unchanged.
    std::string Translate(const std::string& key) const;

    // Saves the workspace's persistent data to a file and reloads it into a
    // fresh workspace boss (what the next host session would see).
    bool SaveWorkspace(const std::string& path);
    bool ReloadWorkspace(const std::string& path);

    // --- Documents (the file format is described in examples/README.md) ---
    // Opens a document file after start-up, with its open signals; the
    // document's reference (its database and root UID), or kInvalidUIDRef
    // with the reason in the trace.
    UIDRef OpenDocument(const std::string& path);
    // A new document, without a file, from the text of a document file.
    UIDRef NewDocument(const std::string& documentText);
    // Closes with the close signals; unsaved changes are dropped.
    bool CloseDocument(const UIDRef& document);
    // Saves to the document's file, or to `path`, which becomes its file.
    bool SaveDocument(const UIDRef& document, const std::string& path = "");
    // Writes the document to `path`; its own file stays what it was.
    bool SaveDocumentCopy(const UIDRef& document, const std::string& path);
    // The document as its file would hold it.
    std::string DocumentText(const UIDRef& document);
    int32_t OpenDocumentCount() const;

    // --- Export ---
    const ExportCounters& GetExportCounters() const;
    // Warnings of the last export command (placed files drawn as
    // placeholders), one line each naming the file and the reason.
    const std::vector<std::string>& LastExportWarnings() const;

    // References still held on host objects after shutdown, and plug-in
    // mistakes the host covered for (a timer released while armed), one line
    // each; empty when everything was released in order.
    std::vector<std::string> Audit() const;
    int32_t LiveBossCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    bool AddPlugIn(const std::string& name, const std::string& path, void* handle, IPlugIn* plugIn);

    std::unique_ptr<Impl> impl_;
};

// Plug-ins may add to the trace that the host program prints.
void TraceEvent(std::string_view category, std::string_view text);
// Wall-clock seconds of the running host (the real time without one).
int64_t HostWallSeconds();

}  // namespace host
