/*
 * Runs the life of the plug-in host. Construction sets up the object model with the built-in,
 * document and export classes. Plug-ins are then loaded from libraries or added as objects, which
 * is only allowed before Startup. Startup creates the session, workspace, application and utility
 * bosses and starts every start-up service. RunIdle drives the scheduler until Shutdown closes
 * documents and stops the services in reverse order. The destructor releases the remaining bosses
 * and then closes the plug-in libraries. The workspace's persistent data is saved to a file and
 * reloaded from it. Free functions reach the host through gCurrentHost.
 */
#include "host/host_runtime.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "boss.h"
#include "documents/registrations.h"
#include "export/export_registrations.h"
#include "host/idle_task.h"
#include "host/pm_stream.h"
#include "host/tick_clock.h"
#include "host_internal.h"

namespace host {
namespace {

// Each Host constructor sets this, and only the destructor of that same host clears it. While it
// is null, TraceEvent, GetExecutionContextSession and HostWallSeconds fall back to doing nothing
// or to system time.
Host* gCurrentHost = nullptr;

std::string DefaultApplicationFolder() {
    // The host program lives in <application folder>/bin.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path().string();
    // For example, /opt/app/bin/host gives /opt/app. If the link cannot be read, the current
    // directory is used instead.
    return exe.parent_path().parent_path().string();
}

std::string DefaultRoamingFolder() {
    // The search order is XDG_CONFIG_HOME, then $HOME/.config, then the temp directory. Variables
    // that are set but empty are skipped.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.config";
    return std::filesystem::temp_directory_path().string();
}

}  // namespace

Host::Impl::Impl(HostOptions opts)
    : options(std::move(opts)),
      clock(options.virtualClock, options.virtualStartSeconds),
      scheduler(clock) {
    if (options.applicationFolder.empty()) options.applicationFolder = DefaultApplicationFolder();
    if (options.roamingFolder.empty()) options.roamingFolder = DefaultRoamingFolder();
    // Withholding must come before any registration, because AddResources checks the withheld
    // lists as it binds. Classes added before this call would slip through.
    model.Withhold(options.withheldClasses, options.withheldInterfaces);
    RegisterBuiltInImplementations(model);
    model.AddResources(BuiltInResources(), {});
    RegisterDocumentClasses(model);
    model.AddResources(DocumentResources(), {});
    RegisterExportClasses(model);
    model.AddResources(ExportResources(), {});
    // The document host is built only after every class is registered, because it is given the
    // finished model.
    documents = std::make_unique<doc::DocumentHost>(model);
    scheduler.onRunTask = [this](IIdleTask*, uint32_t) {};
    // Simulated callback work applies only under the virtual clock. With the real clock it is
    // zero.
    scheduler.callbackWorkMs = options.virtualClock ? options.callbackWorkMs : 0;
}

// This hands the listener the record AddTrace just stored.
void Host::Impl::TellTraceListener() { options.onTrace(trace.Last()); }

void WorkspaceDatabase::ObjectCreated(Boss& boss, ImplementationID impl, const RegistrationEntry& entry,
                                      IPMUnknown* object) {
    // Only objects of the current workspace boss whose entry can persist are filled.
    // Implementations with no saved bytes start fresh.
    if (&boss != host_.workspace || entry.persist == nullptr) return;
    auto it = host_.workspaceData.find(impl.Get());
    if (it == host_.workspaceData.end()) return;
    InterfacePtr<IPMStream> stream(MemoryStream::CreateReadingInPlace(it->second));
    entry.persist(object, stream.get(), impl);
}

Boss* Host::Impl::NewWorkspace() {
    Boss* ws = model.NewBoss(kWorkspaceBoss, &workspaceDb);
    // The returned boss carries one reference owned by the host. It is null if the workspace class
    // is unknown.
    if (ws != nullptr) ws->AddRef();
    return ws;
}

// Each host boss keeps one reference held by the host, which ReleaseHostObjects gives back.
void Host::Impl::CreateHostObjects() {
    session = model.NewBoss(kSessionBoss);
    session->AddRef();
    workspace = NewWorkspace();
    application = model.NewBoss(kApplicationBoss);
    application->AddRef();
    utils = model.NewBoss(kUtilsBoss);
    utils->AddRef();
}

void Host::Impl::ReleaseHostObjects() {
    for (Boss** b : {&utils, &application, &workspace, &session}) {
        // Release goes in reverse creation order, with the session last. exchange nulls the member
        // before Release, so no dangling pointer stays in the Impl.
        if (*b != nullptr) std::exchange(*b, nullptr)->Release();
    }
    // The cached ISession belonged to the session boss just released.
    sessionInterface = nullptr;
}

Host::Host(HostOptions options) : impl_(std::make_unique<Impl>(std::move(options))) { gCurrentHost = this; }

Host::~Host() {
    // The destructor shuts down only a host that started and was not already shut down.
    if (impl_->started && !impl_->shutDown) Shutdown();
    impl_->scheduler.ReleaseAll();
    // Bosses created by plug-in code must go before the plug-in's code does.
    impl_->documents->Release();
    impl_->ReleaseHostObjects();
    // Bosses still referenced now are leaks the audit reports; they are left
    // alone, since whatever holds them may still point into them.
    for (auto it = impl_->plugIns.rbegin(); it != impl_->plugIns.rend(); ++it)
        if (it->handle != nullptr) dlclose(it->handle);
    if (gCurrentHost == this) gCurrentHost = nullptr;
}

Host* Host::Current() { return gCurrentHost; }

namespace {
std::atomic<bool> gSpanTiming{false};
}  // namespace

bool SpanTimingOn() { return gSpanTiming.load(std::memory_order_relaxed); }
// Returns the previous setting. Relaxed ordering is enough for a single on/off flag.
bool SetSpanTiming(bool on) { return gSpanTiming.exchange(on); }

int Host::LoadPlugIns() {
    const std::filesystem::path folder = std::filesystem::path(impl_->options.applicationFolder) / "Plug-Ins";
    std::vector<std::string> paths;
    std::error_code ec;
    // With an error code the iteration cannot throw. A missing folder yields no entries and a
    // trace line.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".so") continue;
        const std::string name = entry.path().filename().string();
        const auto& only = impl_->options.onlyPlugIns;
        // onlyPlugIns filters by file name such as "Foo.so", not by full path. An empty list
        // allows every plug-in.
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        paths.push_back(entry.path().string());
    }
    if (ec) impl_->AddTrace("load", "cannot read " + folder.string() + ": " + ec.message());
    // Sorting makes the load order, and so which registration of a shared implementation ID wins,
    // the same on every run.
    std::sort(paths.begin(), paths.end());
    int loaded = 0;
    for (const std::string& path : paths) loaded += LoadPlugIn(path) ? 1 : 0;
    return loaded;
}

bool Host::LoadPlugIn(const std::string& libraryPath) {
    const std::string name = std::filesystem::path(libraryPath).filename().string();
    if (impl_->started) {
        impl_->AddTrace("load", name + ": not loaded, the host has already started");
        return false;
    }
    // RTLD_NOW resolves every symbol now, so a missing symbol fails here rather than at first
    // call. RTLD_LOCAL keeps each plug-in's symbols out of the others' lookup.
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        impl_->AddTrace("load", name + ": " + dlerror());
        return false;
    }
    auto getPlugIn = reinterpret_cast<GetPlugInFunction>(dlsym(handle, "GetPlugIn"));
    IPlugIn* plugIn = getPlugIn != nullptr ? getPlugIn() : nullptr;
    if (plugIn == nullptr) {
        impl_->AddTrace("load", name + ": no plug-in object (GetPlugIn missing or null)");
        // A library without a usable plug-in object is closed at once and not recorded.
        dlclose(handle);
        return false;
    }
    return AddPlugIn(name, libraryPath, handle, plugIn);
}

bool Host::AddPlugInObject(IPlugIn* plugIn) {
    if (plugIn == nullptr || impl_->started) return false;
    // Objects added directly have no library handle or path, so the destructor has nothing to
    // close for them.
    return AddPlugIn(plugIn->Resources().name, "", nullptr, plugIn);
}

bool Host::AddPlugIn(const std::string& name, const std::string& path, void* handle, IPlugIn* plugIn) {
    // The count is taken before and after registration to report how many new implementations
    // arrived. With 120 before and 132 after, the trace says 12. Duplicate IDs are not counted,
    // because the first registration wins.
    const size_t before = impl_->model.ImplementationCount();
    plugIn->RegisterImplementations(impl_->model);
    const ResourceTable& resources = plugIn->Resources();
    // Unlike the built-in tables, plug-in tables are filtered by the withheld session interfaces.
    impl_->model.AddResources(resources, impl_->options.withheldSessionInterfaces);
    impl_->plugIns.push_back(LoadedPlugIn{path, resources.name, handle, plugIn});
    impl_->AddTrace("load", name + ": " + resources.name + ", " +
                                std::to_string(impl_->model.ImplementationCount() - before) + " implementations, " +
                                std::to_string(resources.bosses.size()) + " classes, " +
                                std::to_string(resources.addIns.size()) + " add-ins, " +
                                std::to_string(resources.strings.size()) + " strings");
    return true;
}

std::vector<std::string> Host::LoadedPlugInNames() const {
    std::vector<std::string> names;
    for (const LoadedPlugIn& p : impl_->plugIns) names.push_back(p.name);
    return names;
}

void Host::Startup() {
    if (impl_->started) return;
    // The flag is set first, so a service that calls Startup again returns at once, and LoadPlugIn
    // is refused from here on.
    impl_->started = true;
    impl_->CreateHostObjects();
    for (const ObjectModel::ServiceProvider& provider : impl_->model.ServiceProviders(kStartupShutdownService)) {
        auto* service =
            static_cast<IStartupShutdownService*>(impl_->model.CreateObject(provider.cls, IID_ISTARTUPSHUTDOWN));
        if (service == nullptr) {
            impl_->AddTrace("startup", provider.plugIn + ": start-up service could not be created");
            // A service that cannot be created is traced and skipped. It is not kept, so Shutdown
            // never calls it.
            continue;
        }
        impl_->services.push_back(service);
        // services and serviceNames grow together, so index i names the plug-in of service i.
        impl_->serviceNames.push_back(provider.plugIn);
        impl_->AddTrace("startup", provider.plugIn + ": starting");
        service->Startup();
    }
}

void Host::RunIdle(uint64_t ms) {
    if (!impl_->started || impl_->shutDown) return;
    // The same stop flag is passed each time, and nothing here resets it. Once RequestStop is
    // called, later runs see it still set.
    impl_->scheduler.Run(ms, impl_->stopRequested);
}

void Host::RequestStop() { impl_->stopRequested = true; }

void Host::Shutdown() {
    if (!impl_->started || impl_->shutDown) return;
    impl_->shutDown = true;
    // Plug-ins hear of each document's close while they still run.
    impl_->documents->CloseAll();
    // Counting down stops the last-started service first. With three services, i takes 2, 1, 0.
    for (size_t i = impl_->services.size(); i-- > 0;) {
        impl_->AddTrace("shutdown", impl_->serviceNames[i] + ": shutting down");
        impl_->services[i]->Shutdown();
        // The reference from CreateObject is dropped right after Shutdown.
        impl_->services[i]->Release();
    }
    impl_->services.clear();
    impl_->serviceNames.clear();
    // The document list and the responders' bosses go with the services.
    impl_->documents->Release();
    impl_->AddTrace("shutdown", "all services shut down");
}

uint64_t Host::NowMs() const { return impl_->clock.NowMs(); }
int64_t Host::WallSeconds() const { return impl_->clock.WallSeconds(); }
void Host::SetWallSeconds(int64_t seconds) { impl_->clock.SetWallSeconds(seconds); }
const std::string& Host::ApplicationFolder() const { return impl_->options.applicationFolder; }
const std::string& Host::RoamingFolder() const { return impl_->options.roamingFolder; }
const std::vector<AlertRecord>& Host::Alerts() const { return impl_->alerts; }
const ExportCounters& Host::GetExportCounters() const {
    // Converted at the rate measured so far; readers subtract readings, so the sum never goes back.
    uint64_t& callbacks = impl_->exportCounters.callbackNanoseconds;
    callbacks = std::max(callbacks, TickClock::ToNanoseconds(impl_->callbackTicks));
    return impl_->exportCounters;
}
const std::vector<std::string>& Host::LastExportWarnings() const { return impl_->exportWarnings; }
void Host::ClearAlerts() { impl_->alerts.clear(); }
const std::vector<TraceRecord>& Host::Trace() const { return impl_->trace.Records(); }
void Host::AddTrace(std::string_view category, std::string_view text) { impl_->AddTrace(category, text); }

const std::vector<MenuEntryRecord>& Host::MenuEntries() const { return impl_->menuEntries; }

const std::vector<ActionPropertyRecord>& Host::ActionProperties() const { return impl_->actionProperties; }

std::string Host::Translate(const std::string& key) const {
    const std::string* text = impl_->model.FindString(key);
    // A key with no string comes back unchanged as its own text.
    return text != nullptr ? *text : key;
}

bool Host::SaveWorkspace(const std::string& path) {
    if (impl_->workspace != nullptr) {
        // The live workspace objects first refresh workspaceData. Entries for implementations no
        // longer on the boss keep their older bytes.
        impl_->workspace->ForEachObject([&](ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) {
            if (entry.persist == nullptr) return;
            InterfacePtr<MemoryStream> stream(MemoryStream::CreateWriting());
            entry.persist(object, stream.get(), impl);
            impl_->workspaceData[impl.Get()] = stream->TakeData();
        });
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    InterfacePtr<MemoryStream> file(MemoryStream::CreateWriting());
    // The file is a count followed by id, size and bytes for each entry, in ascending id order
    // from the map. For example, two entries give 4 + 2 × 8 bytes plus their data.
    int32_t count = static_cast<int32_t>(impl_->workspaceData.size());
    file->XferInt32(count);
    for (auto& [impl, bytes] : impl_->workspaceData) {
        int32_t id = static_cast<int32_t>(impl);
        int32_t size = static_cast<int32_t>(bytes.size());
        file->XferInt32(id);
        file->XferInt32(size);
        file->XferByte(bytes.data(), size);
    }
    out.write(reinterpret_cast<const char*>(file->Data().data()), static_cast<std::streamsize>(file->Data().size()));
    // The result reflects only the output stream's state after the write.
    return static_cast<bool>(out);
}

bool Host::ReloadWorkspace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InterfacePtr<MemoryStream> file(MemoryStream::CreateReading(std::move(bytes)));
    std::map<uint32_t, std::vector<uint8_t>> data;
    int32_t count = 0;
    file->XferInt32(count);
    for (int32_t i = 0; i < count && file->IsGood(); ++i) {
        int32_t id = 0, size = 0;
        file->XferInt32(id);
        file->XferInt32(size);
        // The size is checked against the bytes left before allocating. A bad entry leaves the
        // current data untouched.
        if (size < 0 || size > file->BytesRemaining()) return false;
        std::vector<uint8_t> entry(static_cast<size_t>(size));
        file->XferByte(entry.data(), size);
        data[static_cast<uint32_t>(id)] = std::move(entry);
    }
    // A short or corrupt file changes nothing. The data is replaced only after the whole file
    // parsed.
    if (!file->IsGood()) return false;
    impl_->workspaceData = std::move(data);
    if (impl_->workspace != nullptr) {
        // The workspace boss is rebuilt, so its persistent objects are recreated and pick up the
        // reloaded bytes through WorkspaceDatabase::ObjectCreated. Before Startup the data just
        // waits for CreateHostObjects.
        std::exchange(impl_->workspace, nullptr)->Release();
        impl_->workspace = impl_->NewWorkspace();
    }
    return true;
}

std::vector<std::string> Host::Audit() const {
    std::vector<std::string> problems;
    const Impl& im = *impl_;
    for (Boss* boss : im.model.LiveBosses()) {
        char line[160];
        const bool hostOwned =
            boss == im.session || boss == im.workspace || boss == im.application || boss == im.utils;
        // The host's own bosses count one reference as the host's. A workspace holding 3 is
        // reported as 2 beyond the host's own.
        if (hostOwned && boss->RefCount() == 1) continue;
        // Text longer than the 160-byte buffer is cut off by snprintf.
        std::snprintf(line, sizeof line, "boss of class 0x%X still has %d reference(s)%s", boss->Class().Get(),
                      hostOwned ? boss->RefCount() - 1 : boss->RefCount(),
                      hostOwned ? " beyond the host's own" : "");
        problems.emplace_back(line);
    }
    if (im.scheduler.InstalledTaskCount() != 0)
        problems.push_back(std::to_string(im.scheduler.InstalledTaskCount()) + " idle task(s) still installed");
    if (im.scheduler.PendingTimerCount() != 0)
        problems.push_back(std::to_string(im.scheduler.PendingTimerCount()) + " timer(s) still armed");
    if (im.timersReleasedArmed != 0)
        problems.push_back(std::to_string(im.timersReleasedArmed) + " timer(s) released while armed, never cancelled");
    if (!im.drawHandlers.empty())
        problems.push_back(std::to_string(im.drawHandlers.size()) + " draw-event handler registration(s) left");
    return problems;
}

int32_t Host::LiveBossCount() const { return static_cast<int32_t>(impl_->model.LiveBossCount()); }

void TraceEvent(std::string_view category, std::string_view text) {
    // Every routed message passes here: straight to the store.
    if (gCurrentHost != nullptr) gCurrentHost->impl().AddTrace(category, text);
}

ISession* GetExecutionContextSession() {
    // Asked on every memory block and service look-up a plug-in makes.
    if (gCurrentHost == nullptr) return nullptr;
    Host::Impl& im = gCurrentHost->impl();
    if (im.session == nullptr) return nullptr;
    // The lookup runs once, and later calls return the cached pointer until ReleaseHostObjects
    // clears it.
    if (im.sessionInterface != nullptr) return im.sessionInterface;
    // The session boss's ISession lives as long as the boss; the host holds it.
    IPMUnknown* session = im.session->QueryInterface(IID_ISESSION);
    if (session == nullptr) return nullptr;
    // The count added by QueryInterface is given back at once, so the cache holds no reference of
    // its own and is valid only while the session boss lives.
    session->Release();
    im.sessionInterface = static_cast<ISession*>(session);
    return im.sessionInterface;
}

int64_t HostWallSeconds() {
    Host* host = Host::Current();
    // Without a host, this falls back to the system's wall time.
    return host != nullptr ? host->WallSeconds() : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace host
