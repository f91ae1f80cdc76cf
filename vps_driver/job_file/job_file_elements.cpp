#include "job_file/job_file_elements.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/export_settings.h"
#include "common/file_layer.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file/postscript_text.h"
#include "settings/driver_settings.h"
#include "work_files/job_files.h"
#include "zip/entry_name.h"

namespace vespren {
namespace {

// The element's file name (extension included) and its PostScript name.
struct ElementNames {
    uint8_t fileName[kPStringFieldSize] = {};
    std::string name;  // escaped, without the "/"
};

// The names of elements already named in this job file: a local element is
// named for its definition and again for its placement, and a picture the
// job reuses is placed on page after page. Each is kept with the path it was
// worked out for and serves only that path.
class KnownNames {
public:
    // The names of the file at `path`, the element of picture `picture` (-1
    // for none), worked out when they are not at hand.
    const ElementNames& Of(const char* path, int32_t picture) {
        Slot* slot = &last_;
        if (picture >= 0 && picture < Pictures().Count()) {
            const auto index = static_cast<size_t>(picture);
            if (index >= pictures_.size()) pictures_.resize(index + 1);
            slot = &pictures_[index];
        }
        const std::string_view wanted(path);
        if (slot->known && slot->path == wanted) return slot->names;
        slot->path.assign(wanted);
        slot->names.name.clear();
        GetPathFileNamePString(slot->names.fileName, path);
        AppendPostScriptName(slot->names.name, ElementNameOfFile(PStrView(slot->names.fileName)));
        slot->known = true;
        return slot->names;
    }

private:
    struct Slot {
        bool known = false;
        std::string path;
        ElementNames names;
    };
    Slot last_;                   // of the last element without a picture
    std::vector<Slot> pictures_;  // by picture index
};

// A 16.16 value as text, kept for the value converted last: placements of
// one job file mostly stand unshifted, at the same centre.
class FixedText {
public:
    std::string_view Of(int32_t value) {
        if (!known_ || value != value_) {
            FixedToText(value, text_);
            value_ = value;
            known_ = true;
        }
        return PStrView(text_);
    }

private:
    bool known_ = false;
    int32_t value_ = 0;
    uint8_t text_[kPStringFieldSize] = {};
};

// What every definition and placement of one job file shares, and the box
// of the page in work. A page's element box is the page's own size with the
// bleeds (the document's size for a page that has none of its own), and the
// box is centred on the paper: a page of another size than the document's
// lands whole and in one place, with every element of it.
struct ElementLayout {
    bool inlineElements = false;
    // External elements travel in the job's container, which names each by
    // its entry name: "/F" must name the entry, byte for byte.
    bool inContainer = false;
    ExportOptions bleeds;
    int32_t jobWidth = 0;  // 16.16: the document's page size
    int32_t jobHeight = 0;
    int32_t pageWidth = -1;  // the page size the box below is for; -1: none yet
    int32_t pageHeight = -1;
    uint8_t boxWidth[kPStringFieldSize] = {};
    uint8_t boxHeight[kPStringFieldSize] = {};
    int64_t boxHeightFixed = 0;
    int64_t centreX = 0;  // 16.16: the page with its bleeds centred on the paper
    int64_t centreY = 0;
    std::string line;     // reused for every line that needs building
    KnownNames names;
    FixedText x;  // of the placements
    FixedText y;
    // The box height of each shared element, by picture index (0: not yet
    // worked out): its placements on a page of another height keep its top
    // at the page's top.
    std::vector<int64_t> sharedBoxHeights;

    // The box of a page of the given size (0 and 0: the document's).
    void UsePage(int32_t width, int32_t height) {
        if (width <= 0 || height <= 0) {
            width = jobWidth;
            height = jobHeight;
        }
        if (width == pageWidth && height == pageHeight) return;
        pageWidth = width;
        pageHeight = height;
        const DriverJob& job = Job();
        FixedToText(bleeds.bleedLeft + bleeds.bleedRight + width, boxWidth);
        FixedToText(bleeds.bleedTop + bleeds.bleedBottom + height, boxHeight);
        boxHeightFixed = int64_t{bleeds.bleedTop} + bleeds.bleedBottom + height;
        // Halved on the 16.16 value, truncating toward zero.
        centreX = (int64_t{job.paperWidth} - bleeds.bleedLeft - bleeds.bleedRight - width) / 2;
        centreY = (int64_t{job.paperHeight} - bleeds.bleedBottom - bleeds.bleedTop - height) / 2;
    }
    void UsePageOfEntry(int32_t pageEntry) {
        int32_t width = 0, height = 0;
        GetPageEntrySize(pageEntry, &width, &height);
        UsePage(width, height);
    }
    // A shared element is as large as the page of its first placement in
    // the job file; the box of that page is made the current one.
    void UsePageOfSharedElement(int32_t picture) {
        const ElementTable& elements = Elements();
        const auto first = std::find_if(elements.entries.begin(), elements.entries.end(),
                                        [picture](const ElementEntry& entry) { return entry.pictureIndex == picture; });
        UsePageOfEntry(first != elements.entries.end() ? first->pageEntryIndex : -1);
    }
    int64_t SharedBoxHeight(int32_t picture) {
        const auto index = static_cast<size_t>(picture);
        if (index >= sharedBoxHeights.size()) sharedBoxHeights.resize(index + 1, 0);
        if (sharedBoxHeights[index] == 0) {
            const int32_t width = pageWidth, height = pageHeight;
            UsePageOfSharedElement(picture);
            sharedBoxHeights[index] = boxHeightFixed;
            UsePage(width, height);
        }
        return sharedBoxHeights[index];
    }
};

void TakeLayout(ElementLayout& layout) {
    const DriverJob& job = Job();
    layout.bleeds = JobExportOptions();
    layout.inlineElements = Settings().vps.elementTypeIndex == kInlineElements;
    layout.inContainer = ZipContainerOn() != 0;
    layout.jobWidth = job.pageWidth;
    layout.jobHeight = job.pageHeight;
    layout.UsePage(0, 0);
    layout.line.reserve(1024);
}

// A definition or placement needs a file to name: a lookup without its path
// or a pending picture that never got its element would leave the stream
// naming nothing, so the file fails instead.
const ElementNames* NameElement(JobFileWriter& writer, const char* path, int32_t picture, KnownNames& known) {
    if (path != nullptr && path[0] != '\0') {
        const ElementNames& names = known.Of(path, picture);
        if (!names.name.empty()) return &names;
    }
    writer.Refuse(kFileOpenFailed);
    return nullptr;
}

// An element file that is missing fails the file as well.
int16_t WriteElementDefinition(JobFileWriter& writer, ElementLayout& layout, const char* path, int32_t picture,
                               bool local) {
    const ElementNames* const named = NameElement(writer, path, picture, layout.names);
    if (named == nullptr) return writer.Result();
    const ElementNames& names = *named;

    // Opened once, read-only: one size serves "/Length" and the copy.
    FileDescriptor file;
    int64_t size = 0;
    FileResultCode code = FileOpen(path, kOpenReadOnly, file.Out(), nullptr, kFileOk);
    if (layout.inlineElements) code = FileGetSize64(file.get(), &size, nullptr, code);
    if (code != kFileOk) return writer.Refuse(code);
    if (!layout.inlineElements) file.Out();  // only its presence was asked

    std::string& line = layout.line;
    writer.WriteJobLine("/", names.name, " <<");
    line.assign("/BBox [0 0 ").append(PStrView(layout.boxWidth)).append(" ").append(PStrView(layout.boxHeight));
    writer.WriteJobLine(line, "]");
    if (layout.inlineElements) {
        writer.WriteJobLine("/Length ", std::to_string(size));
    } else {
        std::string_view fileName = PStrView(names.fileName);
        std::string entryName;
        if (layout.inContainer && MakeEntryName(fileName, &entryName) == kZipOk) fileName = entryName;
        line.assign("/F (");
        AppendPostScriptString(line, fileName);
        writer.WriteJobLine(line, ")");
    }
    if (local) writer.WriteJobLine("/Type /Local");
    writer.WriteJobLine(">> defineelement");
    // No line end after the bytes: "endelement" follows the last byte.
    if (layout.inlineElements) writer.CopyFileIntoJob(file.get(), size);
    return writer.WriteJobLine("endelement");
}

// `elementBoxHeight`: the box height the element was defined with.
void WritePlacement(JobFileWriter& writer, ElementLayout& layout, const char* path, int32_t picture, int32_t offsetX,
                    int32_t offsetY, int64_t elementBoxHeight) {
    const ElementNames* const names = NameElement(writer, path, picture, layout.names);
    if (names == nullptr) return;
    std::string& line = layout.line;
    line.assign(layout.x.Of(static_cast<int32_t>(layout.centreX + offsetX)))
        .append(" ")
        .append(layout.y.Of(
            static_cast<int32_t>(layout.centreY + (layout.boxHeightFixed - elementBoxHeight) - offsetY)))
        .append(" /")
        .append(names->name);
    writer.WriteJobLine(line, " placeelement");
}

// One page's values as the page table gives them.
struct PageValues {
    int32_t bookletIndex = 0;
    int32_t pageKey = 0;
    int32_t pageNumber = 0;
    uint8_t pageSkipped = 0;
    uint8_t bookletSkipped = 0;
    int32_t firstRecord = 0;
    int32_t lastRecord = 0;
};

constexpr std::string_view kBookletSkipMarker = "%%KVN_TALLOWGRAIN_BOOKLET_SKIP";
constexpr std::string_view kPageSkipMarker = "%%KVN_TALLOWGRAIN_PAGE_SKIP";

// What is open in the stream. Kept as flags rather than read from the
// current booklet and page key, so that a page key of -1 still opens a page.
struct OpenState {
    bool bookletOpen = false;
    bool pageOpen = false;
    int32_t booklet = -1;
    int32_t pageKey = -1;
    bool bookletSkipped = false;
    bool pageSkipped = false;
};

void ClosePage(JobFileWriter& writer, OpenState& state) {
    if (!state.pageOpen) return;
    writer.WriteJobLine("showpage");
    writer.WriteJobLine("%%EndPage");
    if (state.pageSkipped) writer.WriteJobLine(kPageSkipMarker);
    state.pageOpen = false;
    state.pageKey = -1;
    state.pageSkipped = false;
}

void CloseBooklet(JobFileWriter& writer, OpenState& state) {
    ClosePage(writer, state);
    if (!state.bookletOpen) return;
    writer.WriteJobLine("endbooklet");
    if (state.bookletSkipped) writer.WriteJobLine(kBookletSkipMarker);
    state.bookletOpen = false;
    state.booklet = -1;
    state.bookletSkipped = false;
}

void OpenBooklet(JobFileWriter& writer, OpenState& state, const PageValues& page, ElementLayout& layout) {
    if (page.bookletSkipped != 0) {
        writer.WriteJobLine("%% The following booklet was skipped by Tallowgrain due to an error condition");
        writer.WriteJobLine("currentfile 1 (", kBookletSkipMarker, ") /SubFileDecode filter flushfile");
        state.bookletSkipped = true;
    }
    const std::string number = std::to_string(int64_t{page.bookletIndex} + 1);
    std::string& line = layout.line;
    line.assign("%% Document ").append(number).append(" of ").append(std::to_string(Job().totalPageSets));
    line.append(", Records ").append(std::to_string(page.firstRecord)).append(" to ");
    writer.WriteJobLine(line, std::to_string(page.lastRecord));
    writer.WriteJobLine(number, " startbooklet");
    state.bookletOpen = true;
    state.booklet = page.bookletIndex;
}

void OpenPage(JobFileWriter& writer, OpenState& state, const PageValues& page) {
    if (page.pageSkipped != 0) {
        writer.WriteJobLine("%% The following page was skipped by Tallowgrain due to an error condition");
        writer.WriteJobLine("currentfile 1 (", kPageSkipMarker, ") /SubFileDecode filter flushfile");
        state.pageSkipped = true;
    }
    writer.WriteJobLine("%%Page: ", std::to_string(int64_t{page.pageNumber} + 1));
    state.pageOpen = true;
    state.pageKey = page.pageKey;
}

bool ReadPage(int32_t index, PageValues& page) {
    return GetPageEntry(index, &page.bookletIndex, &page.pageKey, &page.pageNumber, &page.pageSkipped,
                        &page.bookletSkipped, &page.firstRecord, &page.lastRecord);
}

// Closes what the page does not continue and opens its booklet and itself.
void EnterPage(JobFileWriter& writer, OpenState& state, const PageValues& page, ElementLayout& layout) {
    if (state.bookletOpen && page.bookletIndex != state.booklet)
        CloseBooklet(writer, state);
    else if (state.pageOpen && page.pageKey != state.pageKey)
        ClosePage(writer, state);
    if (!state.bookletOpen) OpenBooklet(writer, state, page, layout);
    if (!state.pageOpen) OpenPage(writer, state, page);
}

}  // namespace

int16_t WriteVpsElements(JobFileWriter& writer) {
    ElementLayout layout;
    TakeLayout(layout);
    for (int32_t i = 0; writer.Result() == 0; ++i) {
        PathOwner path;
        int32_t uses = 0;
        if (!GetPictureEntry(i, path.holder(), &uses)) break;
        if (uses <= 1) continue;
        layout.UsePageOfSharedElement(i);
        WriteElementDefinition(writer, layout, path.c_str(), i, false);
    }
    return writer.Result();
}

int16_t WriteVpsPages(JobFileWriter& writer) {
    ElementLayout layout;
    TakeLayout(layout);
    OpenState state;
    PageValues page;
    // Every page of the page sets is a page of the stream, also one that
    // nothing is placed on (a duplex back, a spacer): without it every later
    // sheet would shift. `nextPage` is the first page entry not yet entered.
    int32_t nextPage = 0;
    const auto enterPagesBefore = [&](int32_t end) {
        for (; nextPage < end && writer.Result() == 0; ++nextPage) {
            if (!ReadPage(nextPage, page)) continue;
            EnterPage(writer, state, page, layout);
        }
    };
    // The entries are read in place: nothing here adds to or releases the
    // table, and a copy of every element's path would cost an allocation
    // per placement.
    const ElementTable& elements = Elements();
    for (int32_t i = 0; writer.Result() == 0; ++i) {
        if (i >= elements.Count()) {
            enterPagesBefore(Pages().Count());
            CloseBooklet(writer, state);
            break;
        }
        const ElementEntry& entry = elements.entries[static_cast<size_t>(i)];
        const char* const path = entry.elementPath;
        const int32_t pageIndex = entry.pageEntryIndex;
        if (pageIndex != -1) {
            enterPagesBefore(pageIndex);
            ReadPage(pageIndex, page);
            nextPage = std::max(nextPage, pageIndex + 1);
        }
        EnterPage(writer, state, page, layout);
        if (pageIndex != -1) layout.UsePageOfEntry(pageIndex);

        int32_t uses = 0;
        const bool local = !GetPictureEntry(entry.pictureIndex, nullptr, &uses) || uses <= 1;
        if (local) WriteElementDefinition(writer, layout, path, entry.pictureIndex, true);
        const int64_t elementBoxHeight = local ? layout.boxHeightFixed : layout.SharedBoxHeight(entry.pictureIndex);
        if (writer.Result() == 0)
            WritePlacement(writer, layout, path, entry.pictureIndex, entry.offsetX, entry.offsetY, elementBoxHeight);
    }
    return writer.Result();
}

}  // namespace vespren
