// CmdUtils, ErrorUtils and the Command base: commands run through the
// running host's command processor.
#include "../boss.h"
#include "../object_model.h"
#include "document_host.h"
#include "host/cmd_utils.h"
#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/object_model.h"

namespace host {

// Returns an empty ClassID{} when Boss::From finds no boss behind this command's boss pointer.
ClassID Command::GetCommandClass() const {
    Boss* boss = Boss::From(GetBoss());
    return boss != nullptr ? boss->Class() : ClassID{};
}

// The static_cast assumes that CreateObject hands back the object's ICommand interface, or null.
ICommand* CmdUtils::CreateCommand(ClassID cls) { return static_cast<ICommand*>(CreateObject(cls, IID_ICOMMAND)); }

// Every helper here reaches the CommandProcessor of the current DocumentHost. With no current
// host, processing fails with kFailure and the command never runs.
ErrorCode CmdUtils::ProcessCommand(ICommand* command) {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().Process(command) : kFailure;
}

// Executing and processing are the same thing here: both end in CommandProcessor::Process.
ErrorCode CmdUtils::ExecuteCommand(ICommand* command) { return ProcessCommand(command); }

// Returns null when no host is current. End and RollBack then get that null.
ICommandSequence* CmdUtils::BeginCommandSequence() {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().Begin(false) : nullptr;
}

// Same as BeginCommandSequence, but the sequence opens with abortable set to true.
ICommandSequence* CmdUtils::BeginAbortableCmdSeq() {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().Begin(true) : nullptr;
}

ErrorCode CmdUtils::EndCommandSequence(ICommandSequence* sequence) {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().End(sequence) : kFailure;
}

ErrorCode CmdUtils::RollBackCommandSequence(ICommandSequence* sequence) {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().RollBack(sequence) : kFailure;
}

// Reports depth 0 when no host is current.
int32_t CmdUtils::SequenceDepth() {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().Depth() : 0;
}

// Without a current host the code is dropped, so a later read gives kSuccess.
void ErrorUtils::PMSetGlobalErrorCode(ErrorCode code) {
    if (doc::DocumentHost* documents = doc::CurrentDocuments()) documents->Commands().globalError = code;
}

ErrorCode ErrorUtils::PMGetGlobalErrorCode() {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->Commands().globalError : kSuccess;
}

}  // namespace host
