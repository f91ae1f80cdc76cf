#include "page_pass/export_hooks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/page_item_helpers.h"
#include "host/document.h"
#include "host/draw_events.h"
#include "host/file_utils.h"
#include "host/host_ids.h"
#include "host/page_item.h"
#include "host/page_list.h"
#include "host/session.h"
#include "page_pass/element_export.h"
#include "page_pass/postscript_insertion.h"

namespace vespren {
namespace {

bool Active() { return HookState().hooksActive != 0; }

bool ElementHolds(const ExportHookState& state, host::UID uid) {
    if (state.elementSortedOf != state.elementItems) return state.elementItems->Contains(uid);
    return std::binary_search(state.elementSorted.begin(), state.elementSorted.end(), uid.Get());
}

}  // namespace

void SetOutputOptionsHook(int16_t* handled, host::IPrintData* printData) {
    if (!Active()) return;
    if (handled != nullptr) *handled = 1;
    const ExportHookState& state = HookState();
    if (printData == nullptr || state.outputFile == nullptr) return;
    printData->CopyOutputOptions(nullptr, 1);
    printData->SetOutputFlag(false);
    if (state.outputFileName != nullptr)
        printData->SetOutputFileName(*state.outputFileName);
    else
        printData->SetOutputFileName(host::FileUtils::SysFileToPMString(*state.outputFile));
    printData->SetLastSetting(0);
}

void SetPageSelectionHook(int16_t* handled, host::IPrintData*, host::IPrintPageSelection* pages) {
    if (!Active() || pages == nullptr) return;
    host::IDataBase* db = pages->GetDataBase();
    if (db == nullptr) return;
    host::InterfacePtr<host::IDocument> document(host::UIDRef(db, db->GetRootUID()), host::IID_IDOCUMENT);
    if (!document) return;
    if (handled != nullptr) *handled = 1;
    host::InterfacePtr<host::IPageList> pageList(document.get(), host::IID_IPAGELIST);
    if (!pageList) return;
    pages->Clear();
    const PageIndexList* indexes = HookState().pageIndexes;
    if (indexes == nullptr) return;
    static std::vector<host::UID> room;  // export after export, one room
    BorrowedUIDList borrowed(db, room);
    host::UIDList& list = borrowed.list();
    for (int32_t i = 0; i < indexes->count; ++i) list.Append(pageList->GetNthPageUID(indexes->indexes[i]));
    pages->SetPages(list, 0);
}

void SetPrintToFileHook(int16_t* handled, host::IPrintData*) {
    if (!Active()) return;
    if (handled != nullptr) *handled = 0;
}

int16_t ElementDrawEventHook(int32_t eventType, void* eventData) {
    // Every object of a page passes here twice, once for each of its events:
    // the event is told apart before anything is looked up.
    if (eventType != host::kDrawObjectEvent || eventData == nullptr) return 0;
    const ExportHookState& state = HookState();
    if (state.hooksActive == 0) return 0;
    const auto* data = static_cast<const host::DrawEventData*>(eventData);
    if ((data->flags & host::kDrawFlagOutput) == 0) return 0;
    const host::UIDList* items = state.elementItems;
    if (items == nullptr || items->IsEmpty()) return 0;
    // A listed UID is drawn whatever object carries it: only an object left
    // out needs asking whether it belongs to the element's document at all.
    const host::UID uid = host::GetUID(data->object);
    if (ElementHolds(state, uid)) return 0;
    host::InterfacePtr<host::IPersistentObject> object(data->object, host::IID_IPERSISTENTOBJECT);
    if (!object || object->GetObjectDataBase() != items->GetDataBase()) return 0;
    // The object's UID is the one just looked up (every item of a page
    // passes here): only another one needs looking up again.
    const host::UID own = object->GetUID();
    return own != uid && ElementHolds(state, own) ? 0 : 1;
}

void InsertPostScriptHook(uint8_t* handled, int32_t kind, int32_t flag, host::IPostScriptWriter* writer) {
    if (Active()) {
        // Most of an element's thirteen insertions are a constant marker,
        // written as it is; the prolog's are built in one kept buffer.
        static std::string buffer;
        std::string_view text;
        if (const std::optional<std::string_view> marker = MarkerOnlyInsertion(kind, flag)) {
            text = *marker;
        } else {
            buffer.clear();
            AppendPostScriptInsertion(kind, flag, buffer);
            text = buffer;
        }
        if (writer != nullptr && !text.empty()) writer->Write(text.data(), static_cast<int32_t>(text.size()));
    }
    if (handled != nullptr) *handled = 1;
}

}  // namespace vespren
