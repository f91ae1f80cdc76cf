// Command sequences, their journals and the processing of commands.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document_database.h"
#include "host/cmd_utils.h"

namespace host::doc {

class CommandProcessor final : public JournalSource {
public:
    CommandProcessor() = default;
    ~CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    Journal* CurrentJournal(const DocumentDatabase& db) override;

    // Opens a sequence; the object handed out (counted) names it for End and RollBack.
    ICommandSequence* Begin(bool abortable);
    ErrorCode End(ICommandSequence* sequence);
    ErrorCode RollBack(ICommandSequence* sequence);
    ErrorCode Process(ICommand* command);
    int32_t Depth() const { return static_cast<int32_t>(depth_); }

    // A document that closes leaves every journal.
    void Forget(const DocumentDatabase& db);

    ErrorCode globalError = kSuccess;

private:
    struct Level {
        ICommandSequence* sequence = nullptr;  // null for a command's own sequence
        // One journal per document the level changed (almost always one):
        // looked up for every change, so a short list, not a map. An empty
        // journal stands for no change.
        std::vector<std::pair<const DocumentDatabase*, Journal>> journals;
    };
    Journal& JournalOf(Level& level, const DocumentDatabase& db);
    size_t LevelOf(const ICommandSequence* sequence) const;
    void PushLevel(ICommandSequence* sequence);
    // Ends the levels from `level` up, handing their journals downwards.
    void EndFrom(size_t level);
    // Undoes the journals of the levels from `level` up and empties them.
    void RollBackFrom(size_t level);

    // The open levels are stack_[0, depth_). The levels above stay where they
    // are, emptied, for the next ones: every command opens a level of its
    // own, and a new level's journal then starts with the lists the last one
    // had grown instead of allocating them again.
    std::vector<Level> stack_;
    size_t depth_ = 0;
};

}  // namespace host::doc
