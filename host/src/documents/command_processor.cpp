#include "command_processor.h"

#include <string>

#include "host/host_runtime.h"

namespace host::doc {
namespace {

class CommandSequence final : public ICommandSequence {
public:
    explicit CommandSequence(bool abortable) : abortable_(abortable) {}
    IPMUnknown* QueryInterface(PMIID) const override { return nullptr; }
    int32_t AddRef() const override { return ++refs_; }
    int32_t Release() const override {
        const int32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    void SetName(const PMString& name) override { name_ = name; }
    PMString GetName() const override { return name_; }
    bool IsAbortable() const override { return abortable_; }

private:
    mutable int32_t refs_ = 1;
    PMString name_;
    bool abortable_;
};

}  // namespace

CommandProcessor::~CommandProcessor() {
    for (Level& level : stack_)
        if (level.sequence != nullptr) level.sequence->Release();
}

Journal* CommandProcessor::CurrentJournal(const DocumentDatabase& db) {
    if (stack_.empty()) return nullptr;
    return &stack_.back().journals[&db];
}

size_t CommandProcessor::LevelOf(const ICommandSequence* sequence) const {
    for (size_t i = 0; i < stack_.size(); ++i)
        if (stack_[i].sequence == sequence) return i;
    return stack_.size();
}

ICommandSequence* CommandProcessor::Begin(bool abortable) {
    auto* sequence = new CommandSequence(abortable);
    PushLevel(sequence);
    return sequence;
}

void CommandProcessor::EndFrom(size_t level) {
    while (stack_.size() > level) {
        Level top = std::move(stack_.back());
        stack_.pop_back();
        if (!stack_.empty())
            for (auto& [db, journal] : top.journals) journal.HandDownTo(stack_.back().journals[db]);
        if (top.sequence != nullptr) top.sequence->Release();
    }
}

void CommandProcessor::RollBackFrom(size_t level) {
    for (size_t i = stack_.size(); i-- > level;) {
        for (auto& [db, journal] : stack_[i].journals) const_cast<DocumentDatabase&>(*db).Replay(std::move(journal));
        stack_[i].journals.clear();
    }
}

ErrorCode CommandProcessor::End(ICommandSequence* sequence) {
    const size_t level = LevelOf(sequence);
    if (sequence == nullptr || level == stack_.size()) return kFailure;
    EndFrom(level);
    return kSuccess;
}

ErrorCode CommandProcessor::RollBack(ICommandSequence* sequence) {
    const size_t level = LevelOf(sequence);
    if (sequence == nullptr || level == stack_.size()) return kFailure;
    // Only a sequence begun as abortable can be taken back; a plug-in that
    // tries it on another has a fault the host must not hide.
    if (!sequence->IsAbortable()) {
        TraceEvent("command", "roll-back refused: the sequence is not abortable");
        return kFailure;
    }
    RollBackFrom(level);
    return kSuccess;
}

ErrorCode CommandProcessor::Process(ICommand* command) {
    if (command == nullptr) return kFailure;
    const size_t level = stack_.size();
    PushLevel(nullptr);
    globalError = kSuccess;
    command->Do();
    const ErrorCode result = globalError;
    if (result == kSuccess) {
        command->DoNotify();
    } else {
        RollBackFrom(level);
        TraceEvent("command", "command of class " + std::to_string(command->GetCommandClass().Get()) +
                                  " failed with error " + std::to_string(result));
    }
    EndFrom(level);
    return result;
}

void CommandProcessor::Forget(const DocumentDatabase& db) {
    for (Level& level : stack_) level.journals.erase(&db);
}

}  // namespace host::doc
