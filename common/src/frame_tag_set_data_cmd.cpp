/*
 * A command that copies the tag data held on its own boss to every listed page item that has that
 * data, then notifies. Do hands over to CopyTagDataToItems, which gives each item its own copy of
 * the blob. DoNotify reports the change through the first item's subject and through a broadcast
 * on the list's database.
 */
#include "common/frame_tag_set_data_cmd.h"

#include <utility>
#include <vector>

#include "common/frame_tag_data.h"
#include "common/memory_runtime.h"
#include "host/cmd_utils.h"
#include "host/host_ids.h"
#include "host/page_item_utils.h"
#include "host/script_args.h"
#include "host/subject.h"

void PluginFrameTagSetDataCmd::Do() {
    host::InterfacePtr<IFrameTagData> source(GetBoss(), tagDataIID_);
    if (!itemList_.IsEmpty() && source) {
        CopyTagDataToItems();
        return;
    }
    // An empty item list, or no data on the command's boss, sets global error 1 and changes
    // nothing.
    host::ErrorUtils::PMSetGlobalErrorCode(1);
}

void PluginFrameTagSetDataCmd::CopyTagDataToItems() {
    host::InterfacePtr<IFrameTagData> source(GetBoss(), tagDataIID_);
    // Every item owns a copy of its own. All copies are made before any item
    // changes: one that cannot be had fails the command with no item
    // changed, since an item left without the data it was given would pass
    // for tagged.
    const bool hasBlob = source->GetData() != nullptr && source->GetDataSize() > 0;
    std::vector<host::InterfacePtr<IFrameTagData>> targets;
    std::vector<BlockOwner> copies;
    for (int32_t i = 0; i < itemList_.Length(); ++i) {
        host::InterfacePtr<IFrameTagData> target(itemList_.GetRef(i), tagDataIID_);
        // Items without the tag interface are skipped rather than counted as failures.
        if (!target) continue;
        BlockOwner copy(source->CopyData());
        // Without a source blob, a null copy is expected and passes.
        if (hasBlob && !copy) {
            host::ErrorUtils::PMSetGlobalErrorCode(1);
            return;
        }
        targets.push_back(std::move(target));
        copies.push_back(std::move(copy));
    }
    // release hands each block to its item, whose StoreBlob then owns it.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->SetAll(source->GetPart1(), source->GetPart2(), source->GetPart3(), source->GetPart4(),
                           source->GetValuePtr(), copies[i].release());
}

void PluginFrameTagSetDataCmd::DoNotify() {
    if (itemList_.IsEmpty()) return;
    // Only the first item's subject receives ModelChange; the broadcast uses the list's database
    // and runs only if that item has a hierarchy.
    host::InterfacePtr<IFrameTagData> tagData(itemList_.GetRef(0), tagDataIID_);
    if (!tagData) return;
    const host::ClassID commandClass = GetCommandClass();
    host::InterfacePtr<host::IPMUnknown> persistent(tagData.get(), host::IID_IPERSISTENTOBJECT);
    host::InterfacePtr<host::ISubject> subject(persistent.get(), host::IID_ISUBJECT);
    if (subject) subject->ModelChange(commandClass, tagDataIID_, this);
    host::InterfacePtr<host::IPMUnknown> hierarchy(tagData.get(), host::IID_IHIERARCHY);
    if (!hierarchy) return;
    host::InterfacePtr<host::IBroadcastUtils> broadcast(
        static_cast<host::IBroadcastUtils*>(host::UtilsBoss::QueryUtils(host::IID_IBROADCASTUTILS)));
    if (broadcast) broadcast->Broadcast(itemList_.GetDataBase(), commandClass, tagDataIID_, this);
}

host::PMString* PluginFrameTagSetDataCmd::CreateName() { return new host::PMString(nameKey_, true); }
