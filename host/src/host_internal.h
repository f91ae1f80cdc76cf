// The state behind host::Host.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boss_database.h"
#include "documents/document_host.h"
#include "host/host_runtime.h"
#include "host/plugin.h"
#include "host/print_data.h"
#include "host/ps_insertion.h"
#include "host/session.h"
#include "host/startup_shutdown.h"
#include "object_model.h"
#include "scheduler.h"
#include "trace_store.h"

namespace host {

class Boss;
class IDrwEvtHandler;

struct LoadedPlugIn {
    std::string path;
    std::string name;
    void* handle = nullptr;
    IPlugIn* plugIn = nullptr;
};

struct DrawHandlerRegistration {
    int32_t eventType;
    IDrwEvtHandler* handler;
    int32_t priority;
};

// Trace records the host keeps in memory: at least this many of the latest.
inline constexpr size_t kTraceRecordsKept = 10'000;

// The workspace's database: the workspace boss's persistent objects get the
// data last saved or reloaded back when they are made.
class WorkspaceDatabase final : public BossDatabase {
public:
    explicit WorkspaceDatabase(const Host::Impl& host) : BossDatabase("workspace"), host_(host) {}
    void ObjectCreated(Boss& boss, ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) override;

private:
    const Host::Impl& host_;
};

struct Host::Impl {
    explicit Impl(HostOptions opts);

    HostOptions options;
    Clock clock;
    Scheduler scheduler;
    ObjectModel model;
    std::vector<LoadedPlugIn> plugIns;

    WorkspaceDatabase workspaceDb{*this};
    // Persistent data of the workspace, by implementation, as last saved or reloaded.
    std::map<uint32_t, std::vector<uint8_t>> workspaceData;

    Boss* session = nullptr;
    // The session's own interface, looked up once: plug-ins ask for it on
    // every message and every command. Held by `session`, not counted.
    ISession* sessionInterface = nullptr;
    Boss* workspace = nullptr;
    Boss* application = nullptr;
    Boss* utils = nullptr;
    std::vector<IStartupShutdownService*> services;  // started, in start order
    std::vector<std::string> serviceNames;           // their plug-ins' names

    // Open documents, the document list and the command processor.
    std::unique_ptr<doc::DocumentHost> documents;

    std::vector<DrawHandlerRegistration> drawHandlers;
    std::vector<uint32_t> drawServices;
    // Timers released while still armed: the host drops their call, but a
    // plug-in that forgets to cancel has a fault the audit reports.
    int32_t timersReleasedArmed = 0;

    ExportCounters exportCounters;  // callbackNanoseconds: from callbackTicks when read
    uint64_t callbackTicks = 0;
    std::vector<std::string> exportWarnings;  // of the last export

    std::vector<AlertRecord> alerts;
    TraceStore trace{kTraceRecordsKept};
    std::vector<MenuEntryRecord> menuEntries;
    std::vector<ActionPropertyRecord> actionProperties;
    std::atomic<bool> stopRequested{false};
    bool started = false;
    bool shutDown = false;

    // A long job routes messages for every record: the host keeps only the
    // latest records (onTrace still sees each).
    void AddTrace(std::string_view category, std::string_view text) {
        trace.Add(category, text);
        if (options.onTrace) TellTraceListener();
    }
    // Out of the usual record's way: a job has no listener.
    void TellTraceListener();
    void CreateHostObjects();
    void ReleaseHostObjects();
    Boss* NewWorkspace();
};

// The host's own classes (session, workspace, application, utilities, timer).
void RegisterBuiltInImplementations(IImplementationRegistry& registry);
const ResourceTable& BuiltInResources();

}  // namespace host
