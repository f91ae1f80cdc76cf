/*
 * Answers four optimiser questions about page items, counting each question by opcode in the
 * session and writing its answer at offset 592 of the block. The stop question returns the
 * session's abort answer. The marked question reads only session.markedItems. The variable and
 * kind questions use a stored per-UID answer when one exists and otherwise fall back to
 * FilledByJob, which walks the item's tree looking for picture-field frames or placeholder-holding
 * text stories.
 */
#include "item_questions.h"

#include <string>
#include <vector>

#include "host/host_ids.h"
#include "host/session.h"
#include "kvn/driver_messages.h"
#include "merge_engine.h"
#include "request_fields.h"

namespace kvn_merge {
namespace {

constexpr int32_t kAbortQuestion = 59;
constexpr int32_t kMarkedQuestion = 548;
constexpr int32_t kVariableQuestion = 1406;
constexpr int32_t kKindQuestion = 1278;

constexpr int16_t kNotFilled = 0;
constexpr int16_t kFilled = 1;

// What the job fills: text frames with a story that holds a «Field»
// placeholder and the frames "pictureFields" names, and every item that
// holds one of them (in a group, or as an inline frame of its story).
bool FilledByJob(const MergeSession& session, const host::UIDRef& item) {
    // Without a database there is no tree to walk, so the item counts as not filled.
    host::IDataBase* db = item.GetDataBase();
    if (db == nullptr) return false;
    std::vector<host::UID> tree;
    AppendItemTree(db, item.GetUID(), tree);
    for (const host::UID uid : tree) {
        // This test runs before the class test, so any UID in the tree can match a picture field,
        // not only text columns.
        if (session.jobLoaded && session.job.pictureFields.count(uid.Get()) != 0) return true;
        if (db->GetClass(uid) != host::kTextColumnBoss) continue;
        const std::string story = ItemStoryText(host::UIDRef(db, uid));
        const size_t open = story.find("\u00AB");
        // The closing mark must come after the opening one, so a story holding only "» … «" does
        // not count.
        if (open != std::string::npos && story.find("\u00BB", open) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool HandleItemQuestion(MergeSession& session, ParameterBlock& block) {
    const int32_t opcode = block.opcode;
    if (opcode != kAbortQuestion && opcode != kMarkedQuestion && opcode != kVariableQuestion &&
        opcode != kKindQuestion)
        return false;
    // Status and result are set before the params check, so a block without params is still
    // answered as handled.
    block.status = 0;
    ++session.itemQuestions[opcode];
    if (block.reply != nullptr) block.reply->result = 0;
    if (block.params == nullptr) return true;
    if (opcode == kAbortQuestion) {
        if (auto* abort = Out<uint8_t>(block, 592)) *abort = session.abortAnswer;
        return true;
    }
    // Without an item at 584 the question stays counted, but no answer is written.
    const auto* item = Out<const host::UIDRef>(block, 584);
    if (item == nullptr) return true;
    const uint32_t uid = item->GetUID().Get();
    if (opcode == kMarkedQuestion) {
        const auto it = session.markedItems.find(uid);
        // A UID stored as false answers 0, the same as an absent UID.
        if (auto* marked = Out<uint8_t>(block, 592)) *marked = it != session.markedItems.end() && it->second ? 1 : 0;
    } else if (opcode == kVariableQuestion) {
        const auto it = session.variableItems.find(uid);
        // A stored answer wins even when it is false; FilledByJob runs only for UIDs the session
        // has no entry for.
        const bool variable = it != session.variableItems.end() ? it->second : FilledByJob(session, *item);
        if (auto* answer = Out<uint8_t>(block, 592)) *answer = variable ? 1 : 0;
    } else {
        const auto it = session.itemKinds.find(uid);
        // For example, a listed UID stored as 0 answers 0 whatever its stories hold, while an
        // unlisted UID whose story holds «Name» answers kFilled (1).
        const int16_t kind = it != session.itemKinds.end() ? it->second
                             : FilledByJob(session, *item)  ? kFilled
                                                            : kNotFilled;
        // The kind answer is written as an int16, unlike the byte answers of the other questions.
        if (auto* answer = Out<int16_t>(block, 592)) *answer = kind;
    }
    return true;
}

}  // namespace kvn_merge
