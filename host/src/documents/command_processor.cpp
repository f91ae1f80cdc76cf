/*
 * Keeps a stack of command levels, each holding one undo journal per document changed at that
 * level. Begin pushes a level owned by a new sequence, and Process pushes an unnamed level around
 * a single command. Ending levels hands their non-empty journals down to the level below, while
 * rolling back replays them into their documents. NextGeneration is called wherever the journal
 * lists may be reallocated or shrink. Forget removes one document's journals from every level.
 */
#include "command_processor.h"

#include <string>
#include <utility>

#include "host/host_runtime.h"

namespace host::doc {
namespace {

class CommandSequence final : public ICommandSequence {
public:
    explicit CommandSequence(bool abortable) : abortable_(abortable) {}
    IPMUnknown* QueryInterface(PMIID) const override { return nullptr; }
    int32_t AddRef() const override { return ++refs_; }
    // The count starts at 1 for the reference that Begin's stack level holds, so the EndFrom
    // release of a sequence that no one else retained deletes it.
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
    // Only levels below depth_ can still hold a sequence, because EndFrom sets the sequence of
    // each level it pops to null.
    for (size_t i = 0; i < depth_; ++i)
        if (stack_[i].sequence != nullptr) stack_[i].sequence->Release();
}

Journal& CommandProcessor::JournalOf(Level& level, const DocumentDatabase& db) {
    // The one document a level changes comes first.
    auto& journals = level.journals;
    // Fast path for the usual case of one document per level, before the linear search below.
    if (!journals.empty() && journals.front().first == &db) return journals.front().second;
    for (auto& [of, journal] : journals)
        if (of == &db) return journal;
    // The list may move: the journals handed out before are elsewhere now.
    NextGeneration();
    return journals.emplace_back(&db, Journal()).second;
}

Journal* CommandProcessor::CurrentJournal(const DocumentDatabase& db) {
    // Returns null when no sequence or command is open.
    if (depth_ == 0) return nullptr;
    return &JournalOf(stack_[depth_ - 1], db);
}

size_t CommandProcessor::LevelOf(const ICommandSequence* sequence) const {
    for (size_t i = 0; i < depth_; ++i)
        if (stack_[i].sequence == sequence) return i;
    // Returns depth_ when the sequence is not on the stack; End and RollBack treat that as
    // failure.
    return depth_;
}

void CommandProcessor::PushLevel(ICommandSequence* sequence) {
    NextGeneration();
    // The stack only grows; a popped level is reused later with its sequence reset and its
    // journals already cleared by EndFrom.
    if (depth_ == stack_.size()) stack_.emplace_back();
    stack_[depth_++].sequence = sequence;
}

ICommandSequence* CommandProcessor::Begin(bool abortable) {
    // The stack holds the only reference and releases it when the level ends; the caller gets the
    // same pointer without an extra AddRef.
    auto* sequence = new CommandSequence(abortable);
    PushLevel(sequence);
    return sequence;
}

void CommandProcessor::EndFrom(size_t level) {
    while (depth_ > level) {
        NextGeneration();
        Level& top = stack_[--depth_];
        ICommandSequence* sequence = std::exchange(top.sequence, nullptr);
        // By index: a document first met while handing down adds a journal below, not here.
        for (size_t j = 0; j < top.journals.size(); ++j) {
            auto& [db, journal] = top.journals[j];
            // At the outermost level there is no level below to hand down to, so the journal is
            // only cleared and its changes are kept for good.
            if (depth_ > 0 && !journal.Empty()) journal.HandDownTo(JournalOf(stack_[depth_ - 1], *db));
            journal.Clear();
        }
        if (sequence != nullptr) sequence->Release();
    }
}

void CommandProcessor::RollBackFrom(size_t level) {
    // Levels are replayed from the top down to the given level. They are not popped, so the
    // sequence stays open until End is called.
    for (size_t i = depth_; i-- > level;) {
        // By index: what a replay sets off may add a journal for another document.
        for (size_t j = 0; j < stack_[i].journals.size(); ++j) {
            auto& [db, journal] = stack_[i].journals[j];
            // The journal is moved into Replay, then cleared through its index, because the replay
            // may have grown the list.
            if (!journal.Empty()) const_cast<DocumentDatabase&>(*db).Replay(std::move(journal));
            stack_[i].journals[j].second.Clear();
        }
    }
}

ErrorCode CommandProcessor::End(ICommandSequence* sequence) {
    const size_t level = LevelOf(sequence);
    // A null sequence, or one that is not open, fails without changing any state.
    if (sequence == nullptr || level == depth_) return kFailure;
    EndFrom(level);
    return kSuccess;
}

ErrorCode CommandProcessor::RollBack(ICommandSequence* sequence) {
    const size_t level = LevelOf(sequence);
    if (sequence == nullptr || level == depth_) return kFailure;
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
    const size_t level = depth_;
    PushLevel(nullptr);
    // The command reports failure by setting globalError during Do, which is why it is reset
    // first.
    globalError = kSuccess;
    command->Do();
    const ErrorCode result = globalError;
    if (result == kSuccess) {
        command->DoNotify();
    } else {
        // level is the depth before this command's own level was pushed, so only the command's
        // level and anything it left open above it are replayed.
        RollBackFrom(level);
        TraceEvent("command", "command of class " + std::to_string(command->GetCommandClass().Get()) +
                                  " failed with error " + std::to_string(result));
    }
    // The level is always popped. After success, its journals move to the enclosing level; after a
    // roll-back, they are already empty.
    EndFrom(level);
    return result;
}

void CommandProcessor::Forget(const DocumentDatabase& db) {
    NextGeneration();
    // Searches every level in stack_, including reused slots above depth_.
    for (Level& level : stack_)
        std::erase_if(level.journals, [&](const auto& entry) { return entry.first == &db; });
}

}  // namespace host::doc
