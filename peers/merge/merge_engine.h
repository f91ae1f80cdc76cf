// The merge itself: the template pages of the merge document are read once at
// job start; each merged record appends a copy of them at the end of the
// document through host commands (a duplicate of each template spread: its
// pages with their sizes, masters and overrides, and every item as it
// stands: groups with their members,
// matrices, placed content, text with its inline frames, fills, strokes,
// locks and plug-in data), so an abortable command sequence around a merge
// can take it back. Every story of the copy, grouped or inline ones too,
// then shows the record's values in place of its «Field» placeholders, and
// each picture field's frame shows the record's file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/link_manager.h"
#include "host/uid.h"
#include "job_description.h"
#include "record_source.h"

namespace kvn_merge {

// What a record changes in a copy of a template spread: the object at
// `node` of the copy's walk (TemplateSpread) is a text column whose story is
// filled, or a picture field's frame.
struct TemplateFill {
    enum class Kind { kStory, kPicture } kind = Kind::kStory;
    uint32_t node = 0;
    // The template's story in UTF-8, with its «Field» placeholders, cut at
    // its anchors (one piece more than it has anchors): the merge fills it
    // piece by piece for every record, so it is converted once.
    std::vector<std::string> pieces;
    std::string field;     // the picture field
    // The pieces cut at their placeholders, and the picture field's column,
    // for the source being merged.
    std::vector<Placeholders> placeholders;
    int32_t column = -1;
};

// A template spread. Its items and everything they hold are walked in one
// fixed order (items back to front, layers back to front; each object before
// what it holds; a story's inline frames after its column), which the
// copies keep, so the n-th object of a copy's walk is the copy of the n-th
// of the template's.
struct TemplateSpread {
    host::UID spread;
    int32_t pages = 1;
    uint32_t nodes = 0;  // objects the walk meets
    std::vector<TemplateFill> fills;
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
    // What the record could not fill, in words for the job's report: each
    // picture it names that is missing or cannot be read, with its file.
    std::vector<std::string> notes;
};

// The story a text column shows, as the merge reads a template's text.
std::string ItemStoryText(const host::UIDRef& column);
// Appends the item and everything it holds, in the walk order of TemplateSpread.
void AppendItemTree(host::IDataBase* db, host::UID item, std::vector<host::UID>& out);
// Appends every item of a spread and what it holds, layers back to front.
void AppendSpreadTree(host::IDataBase* db, host::UID spread, std::vector<host::UID>& out);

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
    // What the job cannot fill whatever its records hold, in words for the
    // job's report (placeholders without a field or on a master page,
    // picture fields that name no frame of the pages or no field, data read
    // as Windows-1252); grows as batches are merged, each text once.
    const std::vector<std::string>& JobNotes() const { return jobNotes_; }
    const host::UIDRef& Document() const { return document_; }

private:
    enum class PictureState { kThere, kMissing, kUnreadable };

    host::UIDRef document_;
    std::vector<TemplateSpread> spreads_;
    int32_t templatePages_ = 0;
    std::vector<MergedRecord> batch_;
    // The spreads the batch's records added, record after record: what
    // DiscardBatch deletes.
    std::vector<host::UID> batchSpreads_;
    // The batch's merged pictures.
    std::vector<MergedPicture> pictures_;
    // Frame and content UIDs to the first of `pictures_` that has them: the
    // driver asks about every item of every page.
    std::unordered_map<uint32_t, size_t> pictureOf_;
    // Whether each picture file the batch being merged names is there, looked
    // at once a batch: the host's relink looks at the file as well, so a
    // picture that records name again and again would cost two looks a record.
    // A batch is merged at one moment; the next batch looks again.
    std::unordered_map<std::string, PictureState> pictureThere_;

    PictureState PictureThere(const std::string& file);
    void NoteOnce(std::string text);
    // The notes of the template, read with it.
    void NoteTemplateProblems(const host::UIDRef& document, const JobDescription& job,
                              const std::vector<uint32_t>& pictureFrames);

    std::vector<std::string> jobNotes_;
};

}  // namespace kvn_merge
