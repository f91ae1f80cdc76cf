#include "page_pass/element_decisions.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/export_settings.h"
#include "common/module_messages.h"
#include "common/page_item_helpers.h"
#include "common/pstring.h"
#include "host/hierarchy.h"
#include "host/page_item_utils.h"
#include "host/script_args.h"
#include "host/host_ids.h"
#include "job/driver_job.h"
#include "job/job_batches.h"
#include "job/job_state_machine.h"
#include "job/job_tables.h"
#include "messages/outbound_messages.h"
#include "page_pass/element_export.h"
#include "page_pass/page_items.h"
#include "page_pass/picture_reuse.h"
#include "settings/driver_settings.h"

namespace vespren {
namespace {

using host::UIDList;
using host::UIDRef;

constexpr int32_t kPagePassMessage = 34;
constexpr int32_t kProgressDone = -1;

// Linked files whose names begin so are charts, drawn with their run.
constexpr const char* kChartName = "chartbot";

// Page-pass flags of a page: bit 0 page skipped, bit 1 booklet skipped.
constexpr int32_t kPageSkippedFlag = 1;
constexpr int32_t kBookletSkippedFlag = 2;

void* ItemArgument(const UIDRef& item) { return const_cast<UIDRef*>(&item); }

// Exports the open run as one run element and empties it.
void CloseRun(int32_t page, UIDList& run, int32_t pageEntry) {
    if (!run.IsEmpty()) ExportElement(page, run, 0, run.Length() - 1, false, pageEntry, nullptr, &Job().cancelRequested);
    run.Clear();
}

// Decides each item of one page; stops at a cancel.
void DecideItems(int32_t page, const UIDList& items, const PageBoxes& boxes, int32_t pageEntry, bool keepRunsOpen,
                 bool relaxed) {
    DriverJob& job = Job();
    static std::vector<host::UID> runRoom;  // one page at a time
    BorrowedUIDList borrowedRun(items.GetDataBase(), runRoom);
    UIDList& run = borrowedRun.list();
    for (int32_t j = 0; j < items.Length() && job.cancelRequested == 0; ++j) {
        const UIDRef item = items.GetRef(j);
        if (!IsElementCandidate(item)) {
            AppendRefToList(run, item);
            continue;
        }
        if (!keepRunsOpen || OverlapsRun(item, run, &boxes)) CloseRun(page, run, pageEntry);
        if (job.cancelRequested != 0) return;
        if (TryReusePicture(item, boxes, relaxed, pageEntry)) continue;

        PathOwner path;
        bool isFile = false;
        bool pending = false;
        GetElementSource(item, path.holder(), &isFile, &pending);
        int32_t k = -1;
        if (!isFile && path.c_str() != nullptr && path.c_str()[0] != '\0' && ReadyFileServesAsElement(path.c_str())) {
            CopyItemFileAsElement(path.c_str(), pageEntry, &k, &job.cancelRequested);
            PlaceRunFileOnPage(item, boxes, k);
        } else if (pending)
            AddPendingPicture(j, pageEntry, &k);
        else
            ExportElement(page, items, j, j, true, pageEntry, &k, &job.cancelRequested);
        if (job.cancelRequested == 0 && !pending) AddPictureEntry(item, boxes, k);
    }
    if (job.cancelRequested == 0) CloseRun(page, run, pageEntry);
}

uint64_t ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

PagePassTotals& PagePassTotal() {
    static PagePassTotals totals;
    return totals;
}

bool RunPagePass() {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t cpuStart = ThreadCpuNanoseconds();
    const uint64_t answersBefore = MessageAnswerNanoseconds();
    DriverJob& job = Job();
    ShowProgress(kPagePassMessage, 0);
    const VpsSettings& vps = Settings().vps;
    const bool optimise = vps.printOptimization != 0;
    const bool keepRunsOpen = optimise && vps.keepRunsOpen != 0;
    // The relaxed reuse rule is the one the job started with, as for its pending pictures.
    const bool relaxed = job.reuseMovedPictures != 0;
    const int32_t bookletBase = job.templatePageCount > 0 ? job.pageOffset / job.templatePageCount : 0;

    const int32_t count = Int32Count(job.passPages);
    FlattenerPresetLookup flattener(nullptr);
    UIDList items;
    PageBoxes boxes;  // its room serves page after page
    for (int32_t i = 0; i < count && job.cancelRequested == 0; ++i) {
        const int32_t page = Int32At(job.passPages, i);
        const int32_t flags = Int32At(job.passPageFlags, i);
        ApplyExportOptions(page, false, flattener);
        int32_t info[4] = {};
        SendPageInfo(page, info);
        int32_t pageEntry = -1;
        AddPageEntry(bookletBase + info[0], info[1], page + job.pageOffset, (flags & kPageSkippedFlag) != 0 ? 1 : 0,
                     (flags & kBookletSkippedFlag) != 0 ? 1 : 0, info[2], info[3], &pageEntry);
        SetPageEntrySize(pageEntry, page);
        CollectPageItems(page, &items, nullptr, &boxes);
        DecideItems(page, items, boxes, pageEntry, keepRunsOpen, relaxed);
        ResolvePendingPictures(items, page, boxes);
        items.Clear();
        ShowProgress(kPagePassMessage, (i + 1) * 100 / count);
    }
    ShowProgress(kPagePassMessage, kProgressDone);
    PagePassTotal().pages += count;
    PagePassTotal().answerNanoseconds += MessageAnswerNanoseconds() - answersBefore;
    PagePassTotal().nanoseconds += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    PagePassTotal().cpuNanoseconds += ThreadCpuNanoseconds() - cpuStart;
    return job.cancelRequested == 0;
}

bool IsElementCandidate(const UIDRef& item) {
    if (SendReadReplacementTag(ItemArgument(item), nullptr, nullptr) == 0) return true;
    if (SendPictureQuery(ItemArgument(item), nullptr, nullptr) == 0) return true;
    host::InterfacePtr<host::IPageItemTypeUtils> types(
        static_cast<host::IPageItemTypeUtils*>(host::UtilsBoss::QueryUtils(host::IID_IPAGEITEMTYPEUTILS)));
    if (!types || !types->IsGraphicFrame(item)) return false;
    uint8_t name[kPStringFieldSize];
    if (GetItemLinkName(item, name) == 1) return false;
    name[0] = std::min<uint8_t>(name[0], 8);
    uint8_t chart[kPStringFieldSize];
    PStrFromCStr(chart, kChartName);
    return PStrEqualNoCase(name, chart) != 0;
}

namespace {

// How far the page shows the item from where it stands. A master item
// stands on its master spread, but the page shows it moved by the distance
// from its master page's corner to the page's; the page's own items stand
// where they show. Items are compared where the page shows them: else a
// master item and a page item that cover each other on the page would seem
// apart, and the run would print over the picture in front.
host::PMPoint ShiftOnPage(const UIDRef& item, const PageBoxes* boxes) {
    if (boxes == nullptr || !boxes->masterSpread.IsValid() || boxes->masterSpread == boxes->spread) return {};
    host::InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy || hierarchy->GetSpreadUID() != boxes->masterSpread) return {};
    return {boxes->page.Left() - boxes->masterPage.Left(), boxes->page.Top() - boxes->masterPage.Top()};
}

// What the item paints, its border included (a border past the path still
// covers what lies under it), where the page shows it.
host::PMRect PaintedBoundsOnPage(const UIDRef& item, const PageBoxes* boxes) {
    host::PMRect bounds = GetItemPaintedBoundsInSpread(item);
    const host::PMPoint shift = ShiftOnPage(item, boxes);
    bounds.MoveRel(shift.x, shift.y);
    return bounds;
}

// The rectangles stand where the item `shift` belongs to stands.
bool ShiftedBoundsOverlap(const ::RectList& rectangles, host::PMPoint shift, const UIDList& items,
                          const PageBoxes* boxes) {
    for (uint32_t r = 0; r < rectangles.count; ++r) {
        host::PMRect rectangle = rectangles.elements[r];
        rectangle.MoveRel(shift.x, shift.y);
        for (int32_t i = 0; i < items.Length(); ++i)
            if (host::Intersect(rectangle, PaintedBoundsOnPage(items.GetRef(i), boxes))) return true;
    }
    return false;
}

}  // namespace

bool OverlapsRun(const UIDRef& item, const UIDList& run, const PageBoxes* boxes) {
    RectListOwner replaced;
    if (SendReadReplacementTag(ItemArgument(item), nullptr, replaced.get()) == 0 && (*replaced).count != 0)
        return ShiftedBoundsOverlap(*replaced, ShiftOnPage(item, boxes), run, boxes);
    // Nothing to meet: the item's bounds are not even needed.
    if (run.IsEmpty()) return false;
    const host::PMRect bounds = PaintedBoundsOnPage(item, boxes);
    for (int32_t i = 0; i < run.Length(); ++i)
        if (host::Intersect(bounds, PaintedBoundsOnPage(run.GetRef(i), boxes))) return true;
    return false;
}

bool ReplacedBoundsOverlap(const ::RectList& rectangles, const UIDList& items) {
    return ShiftedBoundsOverlap(rectangles, {}, items, nullptr);
}

}  // namespace vespren
