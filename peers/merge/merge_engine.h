// The merge itself: the template pages of the merge document are read once at
// job start; each merged record appends a copy of them at the end of the
// document through host commands (new spreads, frames, placed files, text
// frames, graphic attributes), so an abortable command sequence around a
// merge can take it back. A text frame's copy holds its story with the
// record's values in place of the «Field» placeholders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pm_rect.h"
#include "host/uid.h"
#include "job_description.h"
#include "record_source.h"
#include "uid_index.h"

namespace kvn_merge {

// One item of a template spread, as the merge copies it.
struct TemplateItem {
    enum class Kind { kFrame, kPlaced, kText } kind = Kind::kFrame;
    int32_t layerIndex = 0;
    host::PMRect bounds;
    host::UID fill, stroke;
    double strokeWeight = 0;
    std::string file;         // placed file (absolute or as the link names it)
    int32_t contentIndex = 1;
    std::string field;        // picture field that swaps the file; empty: none
    std::string text;         // a text frame's story, with «Field» placeholders
    host::UID source;         // the template frame, whose tag data each copy gets
};

struct TemplateSpread {
    int32_t pages = 1;
    std::vector<TemplateItem> items;
};

// A merged picture frame (one a field chooses): the item and its placed
// content answer 575.
struct MergedPicture {
    host::UID frame, content;
    std::string file;
};

struct MergedRecord {
    int32_t record = 0;         // 1-based record number
    int32_t firstPage = 0;      // document page index of its first page
    int32_t missingPictures = 0;
    int32_t missingFields = 0;  // placeholders without a field (counted as overset text)
    std::vector<std::string> texts;  // the filled stories, in template order
    std::vector<host::UID> spreads;
};

// The story a text column shows, as the merge reads a template's text.
std::string ItemStoryText(const host::UIDRef& column);

class MergeEngine {
public:
    // Reads the template (every spread the document has now). False with a reason.
    bool ReadTemplate(const host::UIDRef& document, const JobDescription& job, std::string& error);

    // Appends records first .. first + count - 1 (1-based); returns the number
    // merged (fewer when a command fails).
    int32_t Merge(const RecordSource& source, const JobDescription& job, int32_t first, int32_t count);

    // The batch's pages were taken back by the driver's roll-back: forget them.
    void ForgetBatch();
    // Deletes the batch's spreads by commands (the document is closed without
    // saving and opened again), then forgets them.
    void DiscardBatch();

    int32_t TemplatePageCount() const { return templatePages_; }
    const std::vector<MergedRecord>& Batch() const { return batch_; }
    const MergedPicture* FindPicture(host::UID item) const;
    const host::UIDRef& Document() const { return document_; }

private:
    host::UIDRef document_;
    std::vector<TemplateSpread> spreads_;
    int32_t templatePages_ = 0;
    std::vector<MergedRecord> batch_;
    std::vector<MergedPicture> pictures_;
    // Frame and content UIDs to the first of `pictures_` that has them: the
    // driver asks about every item of every page.
    UidIndex pictureOf_;
};

}  // namespace kvn_merge
