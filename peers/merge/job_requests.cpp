// Each handler reads the exact ParamRecord fields the driver fills for its
// opcode, writes the out-fields and, where the driver reads one, the result
// at R 0. Blocks handed back (page lists, paths, font nodes) come from the
// family's shared memory service, because the driver frees them there.
#include "job_requests.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver_link.h"
#include "picture_requests.h"
#include "host/pm_rect.h"
#include "host/session.h"
#include "host/uid.h"
#include "kvn/driver_messages.h"
#include "request_fields.h"
#include "kvn/memory_service.h"
#include "template_hand_back.h"

namespace kvn_merge {
namespace {

namespace fs = std::filesystem;
using Handler = void (*)(MergeSession&, ParameterBlock&);

// The driver's job file names stay within this many characters.
constexpr size_t kMaxJobFileName = 128;
constexpr uint32_t kFontNodeBytes = 144;


host::InterfacePtr<kvn::IKVNMemory> Memory() {
    return host::InterfacePtr<kvn::IKVNMemory>(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
}

// A zero-terminated copy of `text` in a path block of the memory service.
char* NewPathBlock(std::string_view text) {
    auto memory = Memory();
    if (!memory) return nullptr;
    auto* block = static_cast<char*>(memory->AllocateForPath(static_cast<uint32_t>(text.size() + 1)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

std::string PString(const uint8_t* p) {
    return p != nullptr ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string{};
}
void SetPString(uint8_t* p, std::string_view text) {
    if (p == nullptr) return;
    const size_t length = std::min<size_t>(text.size(), 255);
    p[0] = static_cast<uint8_t>(length);
    std::memcpy(p + 1, text.data(), length);
}

// The bytes of `text` that fit in `limit` without splitting a UTF-8 character.
size_t Utf8Fit(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

std::string_view Utf8Cut(std::string_view text, size_t limit) { return text.substr(0, Utf8Fit(text, limit)); }

// --- The batch -------------------------------------------------------------------

int32_t RecordsPerSet(const MergeSession& s) { return std::max(s.job.recordsPerPageSet, 1); }

int32_t BatchPageSets(const MergeSession& s) {
    const auto records = static_cast<int32_t>(s.engine.Batch().size());
    return (records + RecordsPerSet(s) - 1) / RecordsPerSet(s);
}

// Records [first, last) of the batch that page set `set` holds.
std::pair<int32_t, int32_t> SetRecords(const MergeSession& s, int32_t set) {
    const auto records = static_cast<int32_t>(s.engine.Batch().size());
    const int32_t first = std::clamp(set * RecordsPerSet(s), 0, records);
    return {first, std::min(first + RecordsPerSet(s), records)};
}

bool SetFails(const MergeSession& s, int32_t set) {
    const auto [first, last] = SetRecords(s, set);
    for (int32_t r = first; r < last; ++r)
        if (s.engine.Batch()[static_cast<size_t>(r)].record == s.job.failRecord) return true;
    return false;
}

// The page set (index in the batch) that holds a document page; -1 for none.
// The first record whose pages hold it counts. Records are merged one after
// another onto the document's end, so their first pages never go down: the
// records whose pages end after the page are a tail of the batch, and only
// the tail's first record can be the first to hold it. The driver asks for
// every page of a long batch: while every record has all its pages, the
// tail starts where dividing says, so two records are read, not a search's.
int32_t SetOfPage(const MergeSession& s, int32_t page) {
    const int32_t pages = s.engine.TemplatePageCount();
    const auto& batch = s.engine.Batch();
    const auto endsAfterPage = [&](const MergedRecord& r) { return int64_t{r.firstPage} + pages > page; };
    size_t tail = batch.size();
    const int64_t fromFirst = batch.empty() ? -1 : int64_t{page} - batch.front().firstPage;
    const auto guess = static_cast<size_t>(pages > 0 && fromFirst >= 0 ? fromFirst / pages : 0);
    if (guess < batch.size() && endsAfterPage(batch[guess]) && (guess == 0 || !endsAfterPage(batch[guess - 1]))) {
        tail = guess;
    } else {
        tail = static_cast<size_t>(std::partition_point(batch.begin(), batch.end(),
                                                        [&](const MergedRecord& r) { return !endsAfterPage(r); }) -
                                   batch.begin());
    }
    if (tail == batch.size() || page < batch[tail].firstPage) return -1;
    return static_cast<int32_t>(tail) / RecordsPerSet(s);
}

// 504: P 0 count (0) or merge (1); P 100 current record; P 104 end record;
// P 592 -> records counted or merged. A merge takes at most one batch.
void MergeRecords(MergeSession& s, ParameterBlock& block) {
    const bool merge = block.params != nullptr && block.params->bytes[0] == 1;
    const int32_t current = Long(block, 100);
    const int32_t end = Long(block, 104);
    const int32_t wanted = s.jobLoaded ? std::clamp(end - current, 0, s.job.pageSetsPerBatch * RecordsPerSet(s)) : 0;
    if (!merge) {
        Put<int32_t>(block, 592, wanted);
        Answer(block, 0);
        return;
    }
    if (!s.jobLoaded) {
        Put<int32_t>(block, 592, 0);
        Answer(block, 1);
        return;
    }
    s.engine.ForgetBatch();
    const int32_t merged = s.engine.Merge(s.source, s.job, current, wanted);
    Put<int32_t>(block, 592, merged);
    const bool failed = merged != wanted || s.job.failMerge;
    if (failed)
        s.failedMerge = "records " + std::to_string(current) + " to " + std::to_string(int64_t{current} + wanted - 1) +
                        ": the merge answered with an error (" + std::to_string(merged) + " of " + std::to_string(wanted) +
                        " records merged)";
    Answer(block, failed ? 1 : 0);
}

// 530 and 531 open the document, which the host already holds open. The
// job's first 530 (P 0 = 1) guards the document as the job found it; the
// second (P 0 = 0) comes after the optimiser and reads the template the
// merges copy.
void OpenDocument(MergeSession& s, ParameterBlock& block) {
    if (block.opcode == 530 && block.params != nullptr && s.jobLoaded) {
        if (block.params->bytes[0] == 1) {
            GuardTemplate(s);
        } else {
            // P 584 -> the job's document; the engine starts afresh, so it is copied first.
            const auto* given = Out<const host::UIDRef>(block, 584);
            const host::UIDRef document = given != nullptr ? *given : s.engine.Document();
            std::string error;
            s.engine.ReadTemplate(document, s.job, error);
        }
    }
    OweCompletion(s, block.opcode);
}

// 532 closes the document without saving: a batch that no roll-back took
// back goes, so the document that 531 opens again holds the template only.
void CloseDocument(MergeSession& s, ParameterBlock& block) {
    s.engine.DiscardBatch();
    OweCompletion(s, block.opcode);
}

// 538: P 584 kind, P 592 first and P 600 last record text, P 608 the base
// name in, "<base>_<first>-<last>.<kind>" out (all length-prefixed); a job
// that names its kind has it written back into P 584. The base
// is shortened so that the name keeps within 128 characters, unless a test
// asks for longer names.
void ComposeJobName(MergeSession& s, ParameterBlock& block) {
    auto* name = Out<uint8_t>(block, 608);
    if (name == nullptr) return;
    std::string kind = PString(Out<uint8_t>(block, 584));
    if (!s.job.jobKind.empty()) {
        kind = s.job.jobKind;
        if (auto* kindOut = Out<uint8_t>(block, 584)) SetPString(kindOut, kind);
    }
    if (kind.empty()) kind = "VPS";
    std::string suffix = "_";
    suffix.append(PString(Out<uint8_t>(block, 592))).append("-").append(PString(Out<uint8_t>(block, 600))).append(".");
    for (char c : kind) suffix += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string base = PString(name);
    if (!s.job.forceLongNames && base.size() + suffix.size() > kMaxJobFileName)
        base.resize(Utf8Fit(base, kMaxJobFileName > suffix.size() ? kMaxJobFileName - suffix.size() : 0));
    const std::string composed = base + suffix;
    SetPString(name, composed);
    s.composedNames.push_back(composed.substr(0, 255));
    Answer(block, 0);
}

// 539: P 100 cursor, P 104 page sets wanted; P 592 the batch's page sets,
// P 600 those for this pass, P 608 those credited.
void BatchPageSetsAnswer(MergeSession& s, ParameterBlock& block) {
    const int32_t holds = BatchPageSets(s);
    const int32_t pass = std::clamp(std::min(Long(block, 104), holds - Long(block, 100)), 0, holds);
    Put<int32_t>(block, 592, holds);
    Put<int32_t>(block, 600, pass);
    Put<int32_t>(block, 608, pass);
    Answer(block, 0);
}

// 540: P 100 first page set, P 104 count; P 592 and P 600 receive blocks of
// int32 page entries (document page indexes) and flags. A failing record's
// pages carry bit 1 (its booklet is skipped).
void PassPages(MergeSession& s, ParameterBlock& block) {
    auto** pagesOut = Out<void*>(block, 592);
    auto** flagsOut = Out<void*>(block, 600);
    auto memory = Memory();
    if (pagesOut == nullptr || flagsOut == nullptr || !memory) return Answer(block, 1);
    std::vector<int32_t> pages, flags;
    const int32_t first = std::max(Long(block, 100), 0);
    for (int32_t set = first; set < first + Long(block, 104) && set < BatchPageSets(s); ++set) {
        const auto [from, to] = SetRecords(s, set);
        const int32_t flag = SetFails(s, set) ? 2 : 0;
        for (int32_t r = from; r < to; ++r)
            for (int32_t p = 0; p < s.engine.TemplatePageCount(); ++p) {
                pages.push_back(s.engine.Batch()[static_cast<size_t>(r)].firstPage + p);
                flags.push_back(flag);
            }
    }
    const auto bytes = static_cast<uint32_t>(pages.size() * sizeof(int32_t));
    void* pageBlock = memory->Allocate(bytes);
    void* flagBlock = memory->Allocate(bytes);
    if ((pageBlock == nullptr || flagBlock == nullptr) && bytes != 0) {
        memory->Free(pageBlock);
        memory->Free(flagBlock);
        return Answer(block, 1);
    }
    if (bytes != 0) {
        std::memcpy(pageBlock, pages.data(), bytes);
        std::memcpy(flagBlock, flags.data(), bytes);
    }
    *pagesOut = pageBlock;
    *flagsOut = flagBlock;
    Answer(block, 0);
}

// Asks the driver to cancel (307 with the cancel byte) once, for the test hook.
void SendCancel(MergeSession& s) {
    if (s.cancelSent) return;
    s.cancelSent = true;
    const uint8_t cancel = 1;
    kvn::DriverMessage message(kvn::kDriverJobStatus);
    kvn::FillJobStatus(message, kvn::JobStatusQuery{.cancel = &cancel});
    SendToDriver(s, &message.block);
}

// The ParamRecord's six 256-byte strings (P 904 on) of a 542 answer carry
// what the merge could not fill, in words, one text each, for the driver's
// report: first the job's notes not yet given, then the page set's records'.
// Texts past the sixth are counted in the sixth.
void PutNotes(MergeSession& s, ParameterBlock& block, int32_t from, int32_t to) {
    if (block.params == nullptr) return;
    std::vector<std::string_view> notes;
    for (const std::string& note : s.engine.JobNotes())
        if (std::find(s.notesGiven.begin(), s.notesGiven.end(), note) == s.notesGiven.end()) {
            s.notesGiven.push_back(note);
            notes.push_back(note);
        }
    for (int32_t r = from; r < to; ++r)
        for (const std::string& note : s.engine.Batch()[static_cast<size_t>(r)].notes) notes.push_back(note);
    constexpr size_t kSlots = std::size(ParamRecord{}.strings);
    std::string more;
    if (notes.size() > kSlots) {
        more = "And " + std::to_string(notes.size() - kSlots + 1) + " more problems";
        if (from < to)
            more += " of records " + std::to_string(s.engine.Batch()[static_cast<size_t>(from)].record) + " to " +
                    std::to_string(s.engine.Batch()[static_cast<size_t>(to - 1)].record);
        more += ".";
        notes.resize(kSlots - 1);
        notes.push_back(more);
    }
    for (size_t i = 0; i < notes.size(); ++i) SetPString(block.params->strings[i], Utf8Cut(notes[i], 255));
}

// 542: P 100 page set; out P 592 skipped byte, P 600 first record, P 608
// last record, P 616 overset text boxes (placeholders without a field),
// P 624 missing pictures, P 632 pages, P 640 damaged pictures (1 for the
// record a test marks as failing, which is also skipped); P 904 on, what
// could not be filled (PutNotes).
void PageSetInfo(MergeSession& s, ParameterBlock& block) {
    const int32_t set = Long(block, 100);
    const auto [from, to] = SetRecords(s, set);
    int32_t overset = 0, missing = 0;
    for (int32_t r = from; r < to; ++r) {
        overset += s.engine.Batch()[static_cast<size_t>(r)].missingFields;
        missing += s.engine.Batch()[static_cast<size_t>(r)].missingPictures;
    }
    const bool fails = SetFails(s, set);
    const auto& batch = s.engine.Batch();
    Put<uint8_t>(block, 592, fails ? 1 : 0);
    Put<int32_t>(block, 600, from < to ? batch[static_cast<size_t>(from)].record : 0);
    Put<int32_t>(block, 608, from < to ? batch[static_cast<size_t>(to - 1)].record : 0);
    Put<int32_t>(block, 616, overset);
    Put<int32_t>(block, 624, missing);
    Put<int32_t>(block, 632, (to - from) * s.engine.TemplatePageCount());
    Put<int32_t>(block, 640, fails ? 1 : 0);
    PutNotes(s, block, from, to);
    Answer(block, 0);
    ++s.pageSetsReported;
    if (s.job.cancelAfterPageSets > 0 && s.pageSetsReported >= s.job.cancelAfterPageSets) SendCancel(s);
}

// 543: P 100 page entry (a document page index); out P 592 booklet (the page
// set in the batch), P 600 page key (the page index), P 608 and P 616 the
// booklet's first and last record.
void PageInfo(MergeSession& s, ParameterBlock& block) {
    const int32_t page = Long(block, 100);
    const int32_t set = SetOfPage(s, page);
    if (set < 0) return Answer(block, 1);
    const auto [from, to] = SetRecords(s, set);
    Put<int32_t>(block, 592, set);
    Put<int32_t>(block, 600, page);
    Put<int32_t>(block, 608, s.engine.Batch()[static_cast<size_t>(from)].record);
    Put<int32_t>(block, 616, s.engine.Batch()[static_cast<size_t>(to - 1)].record);
    Answer(block, 0);
}

// 547: P 100 page entry; P 592 receives the page's name: the page-name
// field of its booklet's first record (empty without one).
void PageName(MergeSession& s, ParameterBlock& block) {
    auto** out = Out<char*>(block, 592);
    if (out == nullptr) return Answer(block, 1);
    const int32_t set = SetOfPage(s, Long(block, 100));
    std::string name;
    if (set >= 0 && !s.job.pageNameField.empty()) {
        const int32_t record = s.engine.Batch()[static_cast<size_t>(SetRecords(s, set).first)].record;
        name = s.source.Value(record, s.job.pageNameField);
    }
    *out = NewPathBlock(name);
    Answer(block, *out != nullptr ? 0 : 1);
}

// 572: P 592 the element folder; P 600 -> the font list's head, P 608 -> its
// count. Each font of the job not yet in the list whose file copies gets a
// 144-byte node (name at 4, file name at 68, next at 136) appended to the
// list, its file copied into the folder: a job that asks after every merge
// downloads each font once.
void FontList(MergeSession& s, ParameterBlock& block) {
    const char* folder = Out<const char>(block, 592);
    auto** head = Out<void*>(block, 600);
    auto* count = Out<int32_t>(block, 608);
    auto memory = Memory();
    if (head != nullptr && count != nullptr && memory) {
        std::vector<std::string> listed;
        void** tail = head;
        while (*tail != nullptr) {
            const auto* node = static_cast<const char*>(*tail);
            listed.emplace_back(node + 68, strnlen(node + 68, 67));
            tail = reinterpret_cast<void**>(static_cast<uint8_t*>(*tail) + 136);
        }
        for (const FontFile& font : s.job.fonts) {
            const std::string fileName = fs::path(font.file).filename().string();
            if (std::find(listed.begin(), listed.end(), fileName.substr(0, Utf8Fit(fileName, 67))) != listed.end())
                continue;
            std::error_code copyError;
            if (folder != nullptr && folder[0] != '\0')
                fs::copy_file(font.file, fs::path(folder) / fileName, fs::copy_options::overwrite_existing, copyError);
            // A font whose file cannot be copied is left out of the list.
            if (copyError) continue;
            auto* node = static_cast<uint8_t*>(memory->Allocate(kFontNodeBytes));
            if (node == nullptr) break;
            std::memset(node, 0, kFontNodeBytes);
            std::memcpy(node + 4, font.name.data(), Utf8Fit(font.name, 63));
            std::memcpy(node + 68, fileName.data(), Utf8Fit(fileName, 67));
            *tail = node;
            tail = reinterpret_cast<void**>(node + 136);
            ++*count;
        }
    }
    OweCompletion(s, block.opcode);
}

// 576: P 100 first record - 1, P 104 the upper bound.
void NoteRange(MergeSession& s, ParameterBlock& block) {
    s.announcedRanges.emplace_back(Long(block, 100), Long(block, 104));
}

// 586: the template is back. The driver's roll-back of its merge sequence
// already returned the document to its template pages (every merge change
// ran as a host command inside that sequence), so the merge plug-in relies on
// it and only forgets the batch's pages and pictures.
void RestoreTemplate(MergeSession& s, ParameterBlock&) {
    ++s.restores;
    s.engine.ForgetBatch();
}

void JobFileWritten(MergeSession& s, ParameterBlock&) { ++s.jobFilesWritten; }

// Copies the work folder's files into the keeper folder (when one is set).
void KeepWorkFolderFiles(MergeSession& s) {
    if (s.workFolderKeeper.empty()) return;
    const std::string work = CurrentWorkFolder(s);
    if (work.empty()) return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(work, error)) {
        if (!entry.is_regular_file(error)) continue;
        fs::copy_file(entry.path(), fs::path(s.workFolderKeeper) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
    }
}

// 1252: P 584 the job file's name, P 592 and P 600 two further names, P 608
// the delivered source path, P 616 the copy in the destination folder, P 624
// the printer name.
void NoteDelivery(MergeSession& s, ParameterBlock& block) {
    const char* source = Out<const char>(block, 608);
    const char* delivered = Out<const char>(block, 616);
    kvn::DeliveryReport report;
    report.jobFileName = PString(Out<uint8_t>(block, 584));
    report.second = PString(Out<uint8_t>(block, 592));
    report.third = PString(Out<uint8_t>(block, 600));
    report.hasSource = source != nullptr;
    report.source = source != nullptr ? source : "";
    report.hasDelivered = delivered != nullptr;
    report.delivered = delivered != nullptr ? delivered : "";
    report.printerName = PString(Out<uint8_t>(block, 624));
    s.deliveredFiles.push_back(source != nullptr ? std::string(source) : report.jobFileName);
    s.deliveries.push_back(std::move(report));
    KeepWorkFolderFiles(s);
    Answer(block, 0);
}

// 1253: P 584 missing fonts, P 592 overset boxes, P 600 missing pictures of
// the batch.
void StatusCounts(MergeSession& s, ParameterBlock& block) {
    if (s.job.statusCountsUnanswered) {
        block.status = -1;  // as if no merge plug-in had taken it
        return;
    }
    int32_t overset = 0, missing = 0;
    for (const MergedRecord& record : s.engine.Batch()) {
        overset += record.missingFields;
        missing += record.missingPictures;
    }
    Put<int32_t>(block, 584, 0);
    Put<int32_t>(block, 592, overset);
    Put<int32_t>(block, 600, missing);
    Answer(block, 0);
}

struct Row {
    int32_t opcode;
    Handler handle;
};

constexpr std::array kJobRequests{
    Row{504, MergeRecords},      Row{530, OpenDocument},     Row{531, OpenDocument},
    Row{532, CloseDocument},     Row{538, ComposeJobName},   Row{539, BatchPageSetsAnswer},
    Row{540, PassPages},         Row{542, PageSetInfo},      Row{543, PageInfo},
    Row{547, PageName},          Row{572, FontList},
    Row{576, NoteRange},         Row{586, RestoreTemplate},  Row{621, JobFileWritten},
    Row{1252, NoteDelivery},     Row{1253, StatusCounts},
};

}  // namespace

bool HandleJobRequest(MergeSession& session, ParameterBlock& block) {
    // The picture questions come for every item of every page: they go first.
    if (HandlePictureRequest(session, block)) return true;
    for (const Row& row : kJobRequests) {
        if (row.opcode != block.opcode) continue;
        block.status = 0;
        row.handle(session, block);
        return true;
    }
    return false;
}

}  // namespace kvn_merge
