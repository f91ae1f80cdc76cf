// "KVN Merge": the stand-in for the family's merge plug-in, Tallowgrain Pro.
// It adds its module interface and its test control to the session, and a
// start-up/shutdown service that gives back what it holds on the host.
#include <array>
#include <new>

#include "driver_link.h"
#include "host/host_ids.h"
#include "host/plugin.h"
#include "host/startup_shutdown.h"
#include "kvn/merge_control.h"
#include "kvn/module_interface.h"
#include "job_runner.h"
#include "merge_session.h"
#include "request_handlers.h"

namespace kvn_merge {
namespace {

// Receives the driver's requests; each block goes to HandleRequest with the state of the host that
// is running now, and a null block is ignored.
class MergeModule final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    void Execute(ParameterBlock* block) override {
        if (block != nullptr) HandleRequest(Session(), *block);
    }
};

// The test control. Each method calls Session() again rather than holding the state, so a host
// that has changed since the last call gets a fresh state, and the old scratch folder is removed
// first.
class MergeControl final : public host::CPMUnknown<kvn::IKVNMergeControl> {
public:
    using CPMUnknown::CPMUnknown;

    void SetVersion(uint32_t major, uint32_t minor) override {
        Session().versionMajor = major;
        Session().versionMinor = minor;
    }
    void SetAddDriverResult(int32_t result) override { Session().addDriverResult = result; }
    // Once this is called, WorkFolder returns `path` as given and no scratch folder is made; an
    // empty path means no folder at all.
    void SetWorkFolder(const std::string& path) override {
        Session().workFolderGiven = true;
        Session().givenWorkFolder = path;
    }
    // Without a given folder, the first call makes a private scratch folder named after the
    // process id under the system temp folder, after removing the folders of runs that no longer
    // run; it returns an empty string when that fails. The text is copied here because the session
    // owns it.
    std::string WorkFolder() override { return CurrentWorkFolder(Session()); }
    void SetCompletionDelivery(kvn::CompletionDelivery delivery) override { Session().delivery = delivery; }
    void SetCompletionAnswer(int32_t event, kvn::CompletionAnswer answer) override { Session().answers[event] = answer; }

    // A copy of at most the latest requests the session keeps, not a view that later requests
    // would change.
    std::vector<kvn::ReceivedRequest> Received() const override { return Session().received; }
    int32_t VersionChecks() const override { return Session().versionChecks; }
    std::vector<kvn::DriverRegistration> Registrations() const override { return Session().registrations; }
    std::vector<std::string> DriverTexts() const override { return Session().driverTexts; }
    std::vector<int32_t> JobEvents() const override { return Session().jobEvents; }
    // Clears only the logs of what arrived and the delivery counts; the loaded job, the answers,
    // pending completions, the cancel hook's counters and the optimiser's question counts stay.
    void ClearRecords() override {
        MergeSession& s = Session();
        s.received.clear();
        s.versionChecks = 0;
        s.registrations.clear();
        s.driverTexts.clear();
        s.jobEvents.clear();
        s.composedNames.clear();
        s.deliveredFiles.clear();
        s.deliveries.clear();
        s.announcedRanges.clear();
        s.restores = 0;
        s.jobFilesWritten = 0;
    }

    int32_t SendToDriver(ParameterBlock* block) override { return kvn_merge::SendToDriver(Session(), block); }
    int32_t Complete(int32_t event, kvn::CompletionAnswer answer) override {
        return SendCompletion(Session(), event, answer);
    }
    int32_t PendingCompletions() const override { return static_cast<int32_t>(Session().pending.size()); }

    // The reason is copied out whenever a place for it is given, on success too; a null `error`
    // drops it.
    bool LoadJob(const std::string& jobFile, std::string* error) override {
        std::string reason;
        const bool ok = kvn_merge::LoadJob(Session(), jobFile, reason);
        if (error != nullptr) *error = reason;
        return ok;
    }
    bool DataSourceFailed() const override { return Session().dataSourceFailed; }
    // An empty path when no job is loaded, even if an earlier job left its description behind.
    std::string JobDocumentPath() const override { return Session().jobLoaded ? Session().job.document : ""; }
    int32_t StartJob(const host::UIDRef& document, std::string* error) override {
        std::string reason;
        const int32_t result = kvn_merge::StartJob(Session(), document, reason);
        if (error != nullptr) *error = reason;
        return result;
    }
    kvn::JobStatus QueryJobStatus(bool cancel) override { return kvn_merge::QueryJobStatus(Session(), cancel); }
    bool CancelSent() const override { return Session().cancelSent; }
    std::string FailedMerge() const override { return Session().failedMerge; }
    std::vector<std::string> ComposedNames() const override { return Session().composedNames; }
    std::vector<std::string> DeliveredFiles() const override { return Session().deliveredFiles; }
    int32_t TemplateRestores() const override { return Session().restores; }
    int32_t JobFilesWritten() const override { return Session().jobFilesWritten; }
    std::vector<std::pair<int32_t, int32_t>> AnnouncedRanges() const override { return Session().announcedRanges; }
    std::vector<kvn::DeliveryReport> Deliveries() const override { return Session().deliveries; }
    void SetWorkFolderKeeper(const std::string& folder) override { Session().workFolderKeeper = folder; }
    void SetRequestObserver(std::function<void(int32_t)> observer) override {
        Session().requestObserver = std::move(observer);
    }

    void SetAbortAnswer(uint8_t abort) override { Session().abortAnswer = abort; }
    void MarkItem(host::UID item, bool marked) override { Session().markedItems[item.Get()] = marked; }
    void SetItemVariable(host::UID item, bool variable) override { Session().variableItems[item.Get()] = variable; }
    void SetItemKind(host::UID item, int16_t kind) override { Session().itemKinds[item.Get()] = kind; }
    // Zero for an opcode that was never asked about.
    int32_t ItemQuestions(int32_t opcode) const override {
        const auto it = Session().itemQuestions.find(opcode);
        return it != Session().itemQuestions.end() ? it->second : 0;
    }
};

class MergeStartupShutdown final : public host::CPMUnknown<host::IStartupShutdownService> {
public:
    using CPMUnknown::CPMUnknown;
    void Startup() override {}
    // Hands the template back, cancels and releases the completion timer, and removes the scratch
    // folder.
    void Shutdown() override { ReleaseSessionHoldings(Session()); }
};

// The family's own numbers beside the interface numbers they serve.
constexpr uint32_t kPluginId = 0x1B9B00;
constexpr uint32_t kModuleImpl = 0x1B9B01;
constexpr uint32_t kControlImpl = 0x1B9B02;
constexpr uint32_t kStartupShutdownImpl = 0x1B9B03;
constexpr host::ClassID kStartupShutdownBoss{0x1B9B20};

// The entries form a chain, each pointing at the next, and kRegistrations names the head: module,
// then control, then the start-up service. Each entry takes the address of the one before it, so
// they must be defined in this order.
constexpr host::RegistrationEntry kStartupEntry = host::MakeRegistrationEntry<MergeStartupShutdown>(host::ImplementationID{kStartupShutdownImpl}, nullptr);
constexpr host::RegistrationEntry kControlEntry = host::MakeRegistrationEntry<MergeControl>(host::ImplementationID{kControlImpl}, &kStartupEntry);
constexpr host::RegistrationEntry kModuleEntry = host::MakeRegistrationEntry<MergeModule>(host::ImplementationID{kModuleImpl}, &kControlEntry);
const host::RegistrationEntry* const kRegistrations = &kModuleEntry;

// Adds the module and the control to the session boss, so both are found on the session by their
// interface ids.
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{kvn::IID_IKVNMERGE, host::ImplementationID{kModuleImpl}},
    host::InterfaceBinding{kvn::IID_IKVNMERGECONTROL, host::ImplementationID{kControlImpl}},
};
constexpr std::array kStartupInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kStartupShutdownImpl}},
};
// The start-up/shutdown service lives on its own boss, which kServices registers under the host's
// start-up/shutdown service.
constexpr std::array kBosses{host::BossDefinition{kStartupShutdownBoss, kStartupInterfaces}};
constexpr std::array kAddIns{host::AddInDefinition{host::kSessionBoss, kSessionAddIns}};
constexpr std::array kServices{host::ServiceRegistration{host::kStartupShutdownService, kStartupShutdownBoss}};

const host::ResourceTable kResources{
    .name = "KVN Merge",
    .pluginId = kPluginId,
    .bosses = kBosses,
    .addIns = kAddIns,
    .services = kServices,
    .strings = {},
};

}  // namespace
}  // namespace kvn_merge

// Exported with C linkage and default visibility so that the host can find the entry point by its
// name. The plug-in object is built on the first call, and every later call gets the same one.
extern "C" __attribute__((visibility("default"))) host::IPlugIn* GetPlugIn() {
    static host::PlugInObject plugIn(kvn_merge::kRegistrations, kvn_merge::kResources);
    return &plugIn;
}
