// Vespren's own steps inside the shared start-up and shutdown frame, and its
// idle run: registration once, then one pass of the job state machine.
#include "common/module_messages.h"
#include "common/path_block.h"
#include "common/plugin_identity.h"
#include "job/driver_job.h"
#include "driver_registration.h"
#include "driver_run_state.h"
#include "host/alert.h"
#include "work_files/imposition_folders.h"
#include "job/job_state_machine.h"
#include "settings/vespren_prefs.h"
#include "work_files/work_folder.h"

namespace vespren {
namespace {

DriverRunFlags gRunFlags;

// The idle task's pace: quick while a job runs, slow while idle.
constexpr uint32_t kJobActiveDelayMs = 50;
constexpr uint32_t kIdleDelayMs = 500;
// The caller of DriverNameText gives it this many bytes.
constexpr int32_t kDriverNameBytes = 264;

}  // namespace

DriverRunFlags& RunFlags() { return gRunFlags; }

void ResetRunState() {
    DriverJob& job = Job();
    job.jobState = 0;
    job.resumeState = 0;
    job.rangeCursor = 0;
    job.baseJobName[0] = 0;
    job.secondJobName[0] = 0;
    job.thirdJobName[0] = 0;
    job.prepareByte3 = 1;
    job.printerSpoolFlag = 1;
}

}  // namespace vespren

void DeliverableStartup() {
    vespren::ResetRunState();
    SetOwnMessageCode();
    vespren::EmptyWorkFolder();
    vespren::LoadVesprenPrefs();
    host::CAlert::InformationAlert(host::PMString("0x10FD00kTGPDServerRunning", true));
    vespren::CreateImpositionFolder();
}

void DeliverableShutdownFirst() {
    ClearOwnMessageCode();
    // The job's folders are the paths that outlive a job; a job still running
    // at shutdown is neither ended nor reported.
    FreePath(&vespren::Job().baseFolder);
    FreePath(&vespren::Job().elementFolder);
}

void DeliverableShutdownLast() {}

uint32_t DeliverableIdleRun() {
    using namespace vespren;
    DriverRunFlags& flags = RunFlags();
    if (flags.idleRunning != 0) return kJobActiveDelayMs;
    flags.idleRunning = 1;
    if (flags.registrationAttempted == 0) {
        flags.registrationAttempted = 1;
        char name[kDriverNameBytes];
        RegisterDriver(DriverNameText(name, kDriverNameBytes), kDriverRegistrationValue, 0);
    }
    RunJobStateMachine();
    flags.idleRunning = 0;
    return Job().jobState != 0 ? kJobActiveDelayMs : kIdleDelayMs;
}
