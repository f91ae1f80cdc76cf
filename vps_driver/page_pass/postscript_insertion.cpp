/*
 * Builds the text written at each PostScript insertion point. The marker comes from a table
 * indexed by kind and by whether the flag is zero. At the prolog's start it adds the stories of
 * the job's designated PostScript frames, and at its end it adds the image-cache procedure set
 * when that setting is on. The designated frame list is fetched from the merge plug-in by the
 * first prolog request that reaches the document, then kept in gFrames until DropPostScriptFrames
 * resets it. Once that list is known to be empty, every later request returns at once.
 */
#include "page_pass/postscript_insertion.h"

#include <memory>
#include <optional>
#include <string_view>

#include "host/document.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/pm_string.h"
#include "host/text_model.h"
#include "job/driver_job.h"
#include "messages/outbound_messages.h"
#include "page_pass/document_queries.h"
#include "settings/driver_settings.h"

namespace vespren {
namespace {

using host::InterfacePtr;

// The only kind whose insertions can carry more than a marker.
constexpr int32_t kPrologKind = 1;
// Highest valid kind; kinds run from 0 to 7, one table row each.
constexpr int32_t kHighestKind = 7;

// Markers by kind: with flag 0, then with any other flag. The trailers pair
// their Begin marker with a non-zero flag.
constexpr std::string_view kMarkers[kHighestKind + 1][2] = {
    {"%%KVNDocumentHeader", "%%KVNDocumentHeader"},
    {"%%KVNBeginDocumentProlog\n", "%%KVNEndDocumentProlog\n"},
    {"%%KVNBeginDocumentSetup", "%%KVNEndDocumentSetup"},
    {"%%KVNEndDocumentTrailer", "%%KVNBeginDocumentTrailer"},
    {"%%KVNBeginPageSetup", "%%KVNEndPageSetup"},
    {"%%KVNBeginPageContent", "%%KVNBeginPageContent"},
    {"%%KVNEndPageContent", "%%KVNEndPageContent"},
    {"%%KVNEndPageTrailer", "%%KVNBeginPageTrailer"},
};

// The frames the merge plug-in designated for the running job; made at the
// job's first prolog.
std::unique_ptr<host::UIDList> gFrames;

}  // namespace

// Goes through AppendPostScriptInsertion so both give the same text; a kind outside 0..7 gives the
// empty string.
std::string PostScriptInsertion(int32_t kind, int32_t flag) {
    std::string text;
    AppendPostScriptInsertion(kind, flag, text);
    return text;
}

// An out-of-range kind gives an empty view, not nullopt, matching the nothing that Append writes.
// Prolog flag 0 may add frame stories, and a non-zero flag with imageCache on adds the procedure
// set, so both return nullopt. For example, kind 1 with flag 1 and imageCache 0 returns just
// "%%KVNEndDocumentProlog\n".
std::optional<std::string_view> MarkerOnlyInsertion(int32_t kind, int32_t flag) {
    if (kind < 0 || kind > kHighestKind) return std::string_view();
    if (kind == kPrologKind && (flag == 0 || Settings().imageCache != 0)) return std::nullopt;
    return kMarkers[kind][flag != 0 ? 1 : 0];
}

// The marker always goes first, and any frame stories or the procedure set follow it directly.
void AppendPostScriptInsertion(int32_t kind, int32_t flag, std::string& text) {
    if (kind < 0 || kind > kHighestKind) return;
    text += kMarkers[kind][flag != 0 ? 1 : 0];
    // At the prolog's start this asks for the designated frames of kind 2.
    if (kind == kPrologKind && flag == 0) AppendFramePostScript(2, text);
    if (kind == kPrologKind && flag != 0 && Settings().imageCache != 0) text += ImageCacheProcSet();
}

void AppendFramePostScript(int32_t kind, std::string& text) {
    // A job without designated frames, known from its first prolog on,
    // has nothing to ask of its document.
    if (gFrames && gFrames->IsEmpty()) return;
    // Without the job's document nothing is appended and gFrames stays unset, so a later call
    // tries the fetch again.
    InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return;
    host::IDataBase* db = static_cast<host::IDataBase*>(Job().documentRef.database);
    // A non-zero send result returns without text, but the list stays made, so later calls in this
    // job do not fetch it again.
    if (!gFrames) {
        gFrames = std::make_unique<host::UIDList>(db);
        if (SendPostScriptFrames(document.get(), gFrames.get()) != 0) return;
    }
    if (gFrames->IsEmpty()) return;
    host::UIDList selected(db);
    // Narrows the designated frames to those of `kind` on template pages 0 through
    // templatePageCount - 1; a non-zero result appends nothing.
    if (SendPostScriptFramesInRange(kind, 0, Job().templatePageCount - 1, gFrames.get(), &selected) != 0) return;
    std::string story;
    // Stories are joined with no separator, in the order `selected` lists them; a frame without a
    // story is skipped, and `story` is overwritten on each pass.
    for (int32_t i = 0; i < selected.Length(); ++i)
        if (GetStoryText(selected.GetRef(i), story) == 0) text += story;
}

// The story is reached through the item's first child, whose text column yields the text model.
// The result is 1 with `text` untouched when there is no hierarchy, no child or no model.
// TotalLength minus one leaves out the closing character, so a story holding only that character
// gives empty text and 0.
int32_t GetStoryText(const host::UIDRef& item, std::string& text) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy || hierarchy->GetChildCount() == 0) return 1;
    InterfacePtr<host::IHierarchy> child(hierarchy->QueryChild(0));
    InterfacePtr<host::ITextColumn> column(child.get(), host::IID_ITEXTCOLUMN);
    InterfacePtr<host::ITextModel> model(column ? column->QueryTextModel() : nullptr);
    if (!model) return 1;
    const int32_t length = model->TotalLength() - 1;
    text = length > 0 ? host::PMString(model->GetText(0, length)).GetUTF8String() : std::string();
    return 0;
}

// Built on the first call as a function-local static and returned by reference, so a caller may
// keep the reference.
const std::string& ImageCacheProcSet() {
    static const std::string kProcSet =
        "%% KVN_CACHE_BEGIN\n"
        "%% Image cache procedures for variable-data output.\n"
        "%% To be injected at the %%KVNEndDocumentProlog callback.\n"
        "/KVNImageCache 16 dict def\n"
        "KVNImageCache begin\n"
        "/KVNCacheForms 64 dict def\n"
        "/KVNCacheStore { KVNCacheForms 3 1 roll put } bind def\n"
        "/KVNCacheFetch { KVNCacheForms exch 2 copy known { get true } { pop pop false } ifelse } bind def\n"
        "/KVNCacheSetup { KVNCacheForms length pop } bind def\n"
        "end\n"
        "KVNImageCache begin KVNCacheSetup end\n"
        "%% KVN_CACHE_END (%%KVNEndDocumentProlog)\n";
    return kProcSet;
}

// Resetting to null rather than to an empty list makes the next job's first prolog fetch its own
// frames.
void DropPostScriptFrames() { gFrames.reset(); }

}  // namespace vespren
