/*
 * Sends the merge plug-in's messages to the output driver and delivers the 402 completions it
 * owes. SendToDriver counts nested sends in the session, so the outermost return empties the
 * pending queue when the mode is kAfterReturn. OweCompletion either queues the completion, sends
 * it at once or does nothing, as the session's mode says. A completion queued outside any send
 * arms a timer instead, and its callback empties the same queue.
 */
#include "driver_link.h"

#include <utility>

#include "host/host_ids.h"
#include "host/object_model.h"
#include "host/session.h"
#include "kvn/driver_messages.h"
#include "kvn/module_interface.h"

namespace kvn_merge {
namespace {

int32_t DeliverOnTimer(void*) {
    DeliverPendingCompletions(Session());
    return 0;
}

// Arms the timer that delivers owed completions at once, before any idle
// task that is due later.
void ArmCompletionTimer(MergeSession& session) {
    if (session.completionTimer == nullptr)
        session.completionTimer = host::CreateObjectAs<host::ITimer>(host::kTimerBoss, host::IID_ITIMER);
    if (session.completionTimer != nullptr) session.completionTimer->Arm(DeliverOnTimer, 0, nullptr);
}

}  // namespace

int32_t SendToDriver(MergeSession& session, ParameterBlock* block) {
    host::InterfacePtr<kvn::IModule> driver(host::GetExecutionContextSession(), kvn::IID_IDRIVERMODULE);
    if (!driver) return -1;
    // The counter lets nested sends wait, as when the driver calls back and this plug-in sends
    // again; only the outermost return delivers.
    ++session.sendsInProgress;
    driver->Execute(block);
    --session.sendsInProgress;
    if (session.sendsInProgress == 0 && session.delivery == kvn::CompletionDelivery::kAfterReturn)
        DeliverPendingCompletions(session);
    return 0;
}

int32_t SendCompletion(MergeSession& session, int32_t event, kvn::CompletionAnswer answer) {
    kvn::DriverMessage message(kvn::kDriverStepComplete);
    kvn::FillStepCompletion(message, answer.error, event, answer.aborted);
    return SendToDriver(session, &message.block);
}

void OweCompletion(MergeSession& session, int32_t event) {
    const auto it = session.answers.find(event);
    // An event with no answer set gets error 0, not aborted.
    const kvn::CompletionAnswer answer = it != session.answers.end() ? it->second : kvn::CompletionAnswer{};
    switch (session.delivery) {
        case kvn::CompletionDelivery::kManual:
            return;
        case kvn::CompletionDelivery::kInsideCall:
            SendCompletion(session, event, answer);
            return;
        case kvn::CompletionDelivery::kAfterReturn:
            session.pending.push_back({event, answer});
            // Inside a message of the merge plug-in's own, its return delivers.
            if (session.sendsInProgress == 0) ArmCompletionTimer(session);
            return;
    }
}

void DeliverPendingCompletions(MergeSession& session) {
    while (!session.pending.empty()) {
        // The entry is copied and removed before sending, because the send's own return may empty
        // the queue recursively, and completions owed during it are added at the back.
        const PendingCompletion next = session.pending.front();
        session.pending.erase(session.pending.begin());
        SendCompletion(session, next.event, next.answer);
    }
}

}  // namespace kvn_merge
