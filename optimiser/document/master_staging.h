// Master artwork is optimised like page artwork: each master spread with
// items is copied onto a new staging spread at the end of the document, its
// master items become page items there, the page runs treat them like any
// others, and afterwards the result goes back onto the master spread and the
// staging spread is deleted. Master artwork is never deleted before its
// optimised copy is safely on the master.
#pragma once

#include <cstdint>

#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

struct StagedMaster {
    host::UIDRef staging;
    int32_t masterIndex = 0;
};

// One entry in place, then a heap array of 8 that grows by half again.
class StagedMasterList {
public:
    StagedMasterList() = default;
    ~StagedMasterList();
    StagedMasterList(const StagedMasterList&) = delete;
    StagedMasterList& operator=(const StagedMasterList&) = delete;

    bool Append(const StagedMaster& entry);
    int32_t Count() const { return count_; }
    const StagedMaster& At(int32_t i) const { return entries_[i]; }
    int32_t Capacity() const { return capacity_; }
    void Free();

private:
    StagedMaster inline_;
    StagedMaster* entries_ = &inline_;
    int32_t count_ = 0;
    int32_t capacity_ = 1;
};

// False when a staging spread that could not be used could not be deleted
// either: it stays in the document as pages.
bool StageMasterSpreads(int32_t mode, host::IDocument* document, StagedMasterList& list);
// Its pages are as large as the master's largest page.
host::UIDRef AddStagingSpread(host::IDocument* document, int32_t masterIndex, int32_t pageCount);
// Pages of `pageSize`; the document's page size when that has no area.
int32_t AppendSpread(host::IDocument* document, int32_t pageCount, int32_t spreadCount, host::PMPoint pageSize = {});
bool IsMasterSpreadEmpty(host::IDocument* document, int32_t masterIndex);
// Makes the staging spread's master items its own page items and takes the
// master off its pages; false when either step failed.
bool DetachStagedMasterItems(host::IDocument* document, const host::UIDRef& staging);
// False when a staging spread could not be deleted: it stays in the
// document as pages, and the pass has failed.
bool ReturnStagedMasters(int32_t mode, host::IDocument* document, StagedMasterList& list);
// Deletes the staging spreads of a pass that ends before the return; false
// as above.
bool DropStagedMasters(host::IDocument* document, StagedMasterList& list);

int32_t MasterSpreadCount(host::IDocument* document);
int32_t MasterSpreadPageCount(host::IDocument* document, int32_t masterIndex);
int32_t PageCount(host::IDocument* document);

}  // namespace plenwise
