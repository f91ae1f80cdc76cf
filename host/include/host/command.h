// Commands: every change of a document goes through one. A command is a boss
// of its class; its ICommand carries the list of items it works on, and data
// interfaces on the same boss carry its arguments.
#pragma once

#include <cstdint>

#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

using ErrorCode = int32_t;
inline constexpr ErrorCode kSuccess = 0;
inline constexpr ErrorCode kFailure = 1;

enum class CommandTarget { kSession, kDocument };

class ICommand : public IPMUnknown {
public:
    virtual const UIDList* GetItemList() const = 0;
    virtual void SetItemList(const UIDList& items) = 0;
    virtual ClassID GetCommandClass() const = 0;
    // Whether the host may merge the command into the previous one of the same class.
    virtual bool CanJoin() const = 0;
    // 0 when the command leaves the selection alone.
    virtual int32_t ChangesSelection() const = 0;
    virtual CommandTarget GetTarget() const = 0;
    // The steps the host runs: Do makes the change and reports a failure
    // through ErrorUtils::PMSetGlobalErrorCode; DoNotify runs after a Do
    // that succeeded and tells observers.
    virtual void Do() = 0;
    virtual void DoNotify() = 0;
    // A new string (the caller deletes it) naming the command for undo.
    virtual PMString* CreateName() = 0;
};

// Base of every command implementation: queries and counts go to the boss.
class Command : public CPMUnknown<ICommand> {
public:
    explicit Command(IPMUnknown* boss) : CPMUnknown(boss) {}
    ~Command() override = default;


    const UIDList* GetItemList() const override { return &itemList_; }
    void SetItemList(const UIDList& items) override { itemList_ = items; }
    ClassID GetCommandClass() const override;
    bool CanJoin() const override { return false; }
    int32_t ChangesSelection() const override { return 1; }
    CommandTarget GetTarget() const override {
        return itemList_.GetDataBase() != nullptr ? CommandTarget::kDocument : CommandTarget::kSession;
    }
    void DoNotify() override {}
    PMString* CreateName() override { return new PMString("Command"); }


protected:
    UIDList itemList_;

};

}  // namespace host
