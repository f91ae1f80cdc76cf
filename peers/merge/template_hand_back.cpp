/*
 * Wraps a whole merge job in one abortable command sequence kept in the session: GuardTemplate
 * opens it only when none is held, and HandBackTemplate clears the pointer before rolling back and
 * ending it, so repeat calls do nothing.
 */
#include "template_hand_back.h"

#include "host/cmd_utils.h"

namespace kvn_merge {

void GuardTemplate(MergeSession& session) {
    if (session.jobSequence != nullptr) return;
    session.jobSequence = host::CmdUtils::BeginAbortableCmdSeq();
    if (session.jobSequence != nullptr) session.jobSequence->SetName(host::PMString("Merge job"));
}

void HandBackTemplate(MergeSession& session) {
    host::ICommandSequence* sequence = session.jobSequence;
    if (sequence == nullptr) return;
    session.jobSequence = nullptr;
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
}

}  // namespace kvn_merge
