// Running commands, command sequences and the global error code.
//
// Changes made inside a sequence can be rolled back: every document keeps a
// journal of the state each object had before the sequence first touched it
// (objects created, changed and deleted alike, plug-in data included), and
// RollBackCommandSequence puts it back. Sequences nest; an inner sequence
// that ends hands its journal to the outer one. Each command also runs in a
// sequence of its own, so that a command that fails leaves nothing behind.
#pragma once

#include <cstdint>

#include "host/command.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"

namespace host {

class ICommandSequence : public IPMUnknown {
public:
    virtual void SetName(const PMString& name) = 0;
    virtual PMString GetName() const = 0;
    virtual bool IsAbortable() const = 0;
};

struct CmdUtils {
    // A new command of `cls` (counted ICommand), or null for an unknown class.
    static ICommand* CreateCommand(ClassID cls);
    // Runs Do and, when it succeeded, DoNotify. The result is the global
    // error code that Do left (0 on success); a failed command's changes are
    // undone. Null gives kFailure.
    static ErrorCode ProcessCommand(ICommand* command);
    // The same as ProcessCommand.
    static ErrorCode ExecuteCommand(ICommand* command);

    // The open sequence until EndCommandSequence; null without a running host.
    static ICommandSequence* BeginCommandSequence();
    static ICommandSequence* BeginAbortableCmdSeq();
    // Ends the sequence (and any still open inside it) and releases it.
    static ErrorCode EndCommandSequence(ICommandSequence* sequence);
    // Undoes every change made since the sequence began; it stays open. A
    // sequence that is not abortable is refused (kFailure, nothing undone).
    static ErrorCode RollBackCommandSequence(ICommandSequence* sequence);
    // Number of sequences open now (commands' own included while they run).
    static int32_t SequenceDepth();
};

struct ErrorUtils {
    static void PMSetGlobalErrorCode(ErrorCode code);
    static ErrorCode PMGetGlobalErrorCode();
};

}  // namespace host
