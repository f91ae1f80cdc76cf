// Jolex's own steps inside the shared start-up and shutdown frame, and its idle work.
#include "startup_steps.h"

#include "activity_log.h"
#include "common/plugin_identity.h"
#include "jolex_folders.h"
#include "heartbeat.h"
#include "host/alert.h"
#include "host/scripting_prefs.h"
#include "host/session.h"
#include "hot_folder.h"
#include "jolex_prefs.h"
#include "jolex_prefs_file.h"
#include "run_state.h"

namespace {
// Every idle run returns this value as its delay.
constexpr uint32_t kIdleDelayMs = 500;
constexpr const char* kServerRunningKey = "0x1A7300kKVNJolexServerRunning";
}  // namespace

// Does nothing when there is no session, or when its workspace has no scripting preferences.
void AllowScriptsToInteract() {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return;
    host::InterfacePtr<host::IPMUnknown> workspace(session->QueryWorkspace());
    host::InterfacePtr<host::IScriptingPrefs> scripting(workspace.get(), host::IID_ISCRIPTINGPREFS);
    if (scripting) scripting->SetUserInteractionLevel(host::kInteractWithAll);
}

// The resets come first, so nothing left from an earlier start in this process reaches the folder
// set-up or the preferences load.
void DeliverableStartup() {
    ResetJolexRunState();
    ResetFolderWatcherMemory();
    SetUpConfigFolder();
    LoadPreferences();
    SavePreferences();
    host::CAlert::InformationAlert(host::PMString(kServerRunningKey, true));
}

void DeliverableShutdownFirst() {
    // The folder choice stays: the last heartbeat's trace still belongs there.
    RunState().autoStarted = false;
    RunState().heartbeatTicks = 0;
}

// Stops both without asking, unlike StopPeriodicWork, which checks each one first.
void DeliverableShutdownLast() {
    StopFolderWatcher();
    StopHeartbeat();
}

void StopPeriodicWork() {
    if (FolderWatcherRunning()) StopFolderWatcher();
    if (HeartbeatRunning()) StopHeartbeat();
}

// Once autoStarted is set, a run only returns the delay. The flag is set even when both autoStart
// settings are off, so each log line is written once per start, not on every run.
uint32_t JolexIdleRun() {
    JolexRunState& state = RunState();
    if (state.autoStarted) return kIdleDelayMs;
    if (Prefs().engine.autoStart)
        StartHeartbeat();
    else
        WriteLog("engine heartbeat not started; autoStart is FALSE");
    if (Prefs().folderWatcher.autoStart)
        StartFolderWatcher();
    else
        WriteLog("folder watcher not started; autoStart is FALSE");
    state.autoStarted = true;
    return kIdleDelayMs;
}

// The frame's idle hook passes straight to JolexIdleRun.
uint32_t DeliverableIdleRun() { return JolexIdleRun(); }
