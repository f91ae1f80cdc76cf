/*
 * Provides the shared Vespren test fixture. SetUp resets the driver job and run flags to their
 * load-time state, then builds a test host from the memory plug-in, the optional merge plug-in and
 * any extras, with Vespren in process, and fetches the merge control from the session. TearDown
 * releases what the job still holds before dropping the merge interface and then the host. The
 * helpers rely on the host and merge control that SetUp creates.
 */
#include "driver_fixture.h"

#include "common/hooks_active.h"
#include "common/registration.h"
#include "job/driver_job.h"
#include "driver_run_state.h"
#include "host/idle_task.h"
#include "host/session.h"
#include "job/job_holdings.h"
#include "kvn/memory_service.h"
#include "plugin_resources.h"

namespace vesprentest {

void DriverTest::SetUp() {
    // What loading the library leaves.
    vespren::Job() = vespren::DriverJob{};
    vespren::RunFlags() = vespren::DriverRunFlags{};
    SetHooksActive(false);

    // The load order is the memory plug-in, then merge, then a subclass's extras; Vespren's own
    // plug-in object leads the in-process list.
    std::vector<std::string> plugIns{vdptest::kMemoryPlugIn};
    if (WithMerge()) plugIns.push_back(kMergePlugIn);
    for (const std::string& more : MorePlugIns()) plugIns.push_back(more);
    std::vector<host::IPlugIn*> inProcess{ThisPlugInObject(vespren::Resources())};
    for (host::IPlugIn* more : MoreInProcessPlugIns()) inProcess.push_back(more);
    host_ = std::make_unique<vdptest::TestHost>(
        vdptest::TestHostOptions{
            .plugIns = plugIns, .inProcessPlugIns = inProcess, .withheldClasses = WithheldClasses()});
    // This needs the host's session, so it must follow host creation.
    merge_ = host::InterfacePtr<kvn::IKVNMergeControl>(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
}

void DriverTest::TearDown() {
    // What a job still holds goes back while the memory service is there.
    vespren::ReleaseAbandonedJob(vespren::Job());
    // This is reset before host_, because the interface came from the host's session.
    merge_.reset();
    host_.reset();
}

uint32_t DriverTest::RunIdleTask() {
    host::InterfacePtr<host::IIdleTask> task(host::GetExecutionContextSession(), host::PMIID{0x10FD01});
    // Yields a delay of 0 when no idle task interface is found.
    return task ? task->RunTask(0, nullptr) : 0;
}

int32_t DriverTest::Send(kvn::DriverMessage& message) {
    Merge().SendToDriver(&message.block);
    // The driver reports its result in the block's status, read after the call returns.
    return message.block.status;
}

int32_t DriverTest::StartJob(const kvn::StartJobFields& fields) {
    kvn::DriverMessage message(kvn::kDriverStartJob);
    kvn::FillStartJob(message, fields);
    return Send(message);
}

std::vector<int32_t> DriverTest::ReceivedOpcodes() const {
    std::vector<int32_t> opcodes;
    for (const kvn::ReceivedRequest& r : merge_->Received()) opcodes.push_back(r.opcode);
    return opcodes;
}

int32_t DriverTest::LiveBlocks() {
    host::InterfacePtr<kvn::IKVNMemoryControl> control(host::GetExecutionContextSession(),
                                                      kvn::IID_IKVNMEMORYCONTROL);
    // Returns -1 when no memory control is found, which is distinct from zero live blocks.
    return control ? control->LiveBlocks() : -1;
}

std::vector<std::string> DriverTest::ModalAlerts() {
    std::vector<std::string> texts;
    // Alerts of any other kind are skipped.
    for (const host::AlertRecord& a : Host().Alerts())
        if (a.kind == host::CAlert::Kind::Modal) texts.push_back(a.text);
    return texts;
}

}  // namespace vesprentest
