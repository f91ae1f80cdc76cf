// Command sequences, their journals and the processing of commands.
#pragma once

#include <cstdint>
#include <map>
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
    int32_t Depth() const { return static_cast<int32_t>(stack_.size()); }

    // A document that closes leaves every journal.
    void Forget(const DocumentDatabase& db);

    ErrorCode globalError = kSuccess;

private:
    struct Level {
        ICommandSequence* sequence;  // null for a command's own sequence
        std::map<const DocumentDatabase*, Journal> journals;
    };
    size_t LevelOf(const ICommandSequence* sequence) const;
    void PushLevel(ICommandSequence* sequence) { stack_.push_back(Level{sequence, {}}); }
    // Ends the levels from `level` up, handing their journals downwards.
    void EndFrom(size_t level);
    // Undoes the journals of the levels from `level` up and empties them.
    void RollBackFrom(size_t level);

    std::vector<Level> stack_;
};

}  // namespace host::doc
