#include "template_hand_back.h"

#include <array>

#include "common/frame_tag_data.h"
#include "host/cmd_utils.h"

namespace kvn_merge {
namespace {

// The family's frame tags: the tag-data interface on page items and the
// command that sets it (the optimiser's, which marks replacement frames).
struct FrameTagKind {
    host::PMIID tagData;
    host::ClassID setDataCommand;
};
constexpr std::array kFrameTags{FrameTagKind{host::PMIID{0x11B805}, host::ClassID{0x11B806}}};

}  // namespace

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

void CopyFrameTagData(const host::UIDRef& source, const host::UIDRef& copy) {
    for (const FrameTagKind& kind : kFrameTags) {
        host::InterfacePtr<IFrameTagData> from(source, kind.tagData);
        if (!from || from->GetDataSize() == 0) continue;
        host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(kind.setDataCommand));
        host::InterfacePtr<IFrameTagData> data(command.get(), kind.tagData);
        if (!command || !data) continue;
        data->SetAll(from->GetPart1(), from->GetPart2(), from->GetPart3(), from->GetPart4(), from->GetValuePtr(),
                     from->CopyData());
        command->SetItemList(host::UIDList(copy));
        host::CmdUtils::ProcessCommand(command.get());
    }
}

}  // namespace kvn_merge
