/*
 * Builds and sends the requests the driver makes of other plug-ins. Each sender makes a
 * ModuleMessage for one opcode and fills its ParamRecord through the offset helpers: flags in
 * bytes, numbers in shorts and longs, and everything else as pointers. It then goes through
 * SendMessage, which stamps the driver's own code as sender. Most messages point at
 * job.documentRef. Answers come back through the pointed-to storage, and storage that is a local
 * lives only until the send returns. Most messages go to kMergeCode; SendOptimise and
 * SendReadReplacementTag go to kPlenwiseCode and SendStatusPost to kJolexCode.
 */
#include "messages/outbound_messages.h"

#include <cstddef>
#include <cstring>

#include "common/pstring.h"
#include "job/driver_job.h"

namespace vespren {
namespace {

// The ParamRecord's areas by the offsets the message tables use.
template <size_t offset>
void*& PointerAt(ModuleMessage& m) {
    // Offsets run from 584 to 896 in steps of 8, giving 40 pointer slots; 632, for example, is
    // slot 6. A misaligned or out-of-range offset fails to compile instead of writing the wrong
    // slot.
    static_assert(offset >= 584 && offset < 904 && (offset - 584) % 8 == 0);
    return m.params.pointers[(offset - 584) / 8];
}
template <size_t offset>
int32_t& LongAt(ModuleMessage& m) {
    // Offsets 100 to 256 in steps of 4 give 40 longs: offset 116 is longs[4].
    static_assert(offset >= 100 && offset < 260 && (offset - 100) % 4 == 0);
    return m.params.longs[(offset - 100) / 4];
}
template <size_t offset>
int16_t& ShortAt(ModuleMessage& m) {
    // Offsets 20 to 98 in steps of 2 give 40 shorts: offset 22 is shorts[1].
    static_assert(offset >= 20 && offset < 100 && (offset - 20) % 2 == 0);
    return m.params.shorts[(offset - 20) / 2];
}

// This is the address of the job's stored ref, not a copy, so every message names the document of
// the current job.
void* TheDocument() { return &Job().documentRef; }

// A message about the job's document and nothing else.
int16_t SendDocumentMessage(int32_t opcode) {
    ModuleMessage m(opcode);
    PointerAt<584>(m) = TheDocument();
    return SendMessage(kMergeCode, m);
}

}  // namespace

// The sender code is set here for every message, so no sender fills it itself; the return value is
// SendForResult's result unchanged.
int16_t SendMessage(PluginCode target, ModuleMessage& message) {
    message.reply.senderCode = OwnMessageCode();
    return message.SendForResult(target);
}

int16_t SendMergeRecords(const MergeRequest& request, int32_t* records) {
    DriverJob& job = Job();
    ModuleMessage m(kMergeRecordsOpcode);
    // The request's three switches and the job's echo flag fill bytes 0 to 3; the job's record
    // range and merge mode go in longs 100 to 112.
    m.params.bytes[0] = request.merge;
    m.params.bytes[1] = request.printOptimizationSwitch1;
    m.params.bytes[2] = request.reuseMovedPictures;
    m.params.bytes[3] = job.echoFlag;
    LongAt<100>(m) = job.currentRecord;
    LongAt<104>(m) = job.endRecord;
    LongAt<108>(m) = job.recordsPerPageSet;
    LongAt<112>(m) = job.mergeMode;
    // request is const, so its bleeds and paper size are copied into locals that can be pointed
    // at, and anything written to them is dropped on return. filesWritten, jobNumber and jobCount,
    // by contrast, point straight at the job.
    int32_t bleeds[4] = {request.bleeds[0], request.bleeds[1], request.bleeds[2], request.bleeds[3]};
    int32_t paperWidth = request.paperWidth;
    int32_t paperHeight = request.paperHeight;
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = records;
    PointerAt<600>(m) = &bleeds[0];
    PointerAt<608>(m) = &bleeds[1];
    PointerAt<616>(m) = &bleeds[2];
    PointerAt<624>(m) = &bleeds[3];
    PointerAt<632>(m) = &paperWidth;
    PointerAt<640>(m) = &paperHeight;
    PointerAt<648>(m) = &job.filesWritten;
    PointerAt<656>(m) = &job.jobNumber;
    PointerAt<664>(m) = &job.jobCount;
    return SendMessage(kMergeCode, m);
}

int16_t SendOpenDocument(uint8_t firstOfJob) {
    ModuleMessage m(kOpenDocumentOpcode);
    // Byte 0 carries firstOfJob, the one thing this message adds to the document.
    m.params.bytes[0] = firstOfJob;
    PointerAt<584>(m) = TheDocument();
    return SendMessage(kMergeCode, m);
}

// These four carry only the document, through SendDocumentMessage.
int16_t SendReopenDocument() { return SendDocumentMessage(kReopenDocumentOpcode); }
int16_t SendCloseDocument() { return SendDocumentMessage(kCloseDocumentOpcode); }
int16_t SendStartOutput() { return SendDocumentMessage(kStartOutputOpcode); }
int16_t SendFinishOutput() { return SendDocumentMessage(kFinishOutputOpcode); }

int16_t SendWorkFolderQuery(PathBlock* folder) {
    ModuleMessage m(kWorkFolderOpcode);
    PointerAt<584>(m) = folder;
    return SendMessage(kMergeCode, m);
}

int16_t SendComposeJobName(uint8_t* kind, uint8_t* firstRecordText, uint8_t* lastRecordText, uint8_t* name) {
    ModuleMessage m(kComposeJobNameOpcode);
    PointerAt<584>(m) = kind;
    PointerAt<592>(m) = firstRecordText;
    PointerAt<600>(m) = lastRecordText;
    PointerAt<608>(m) = name;
    return SendMessage(kMergeCode, m);
}

int16_t SendBatchPageSets(int32_t cursor, int32_t wanted, int32_t* batchHolds, int32_t* forThisPass,
                          int32_t* credited) {
    ModuleMessage m(kBatchPageSetsOpcode);
    // cursor and wanted go by value; the three counts come back through the caller's pointers.
    LongAt<100>(m) = cursor;
    LongAt<104>(m) = wanted;
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = batchHolds;
    PointerAt<600>(m) = forThisPass;
    PointerAt<608>(m) = credited;
    return SendMessage(kMergeCode, m);
}

int16_t SendPassPages(int32_t firstPageSet, int32_t count, MemoryBlock* pages, MemoryBlock* flags) {
    ModuleMessage m(kPassPagesOpcode);
    LongAt<100>(m) = firstPageSet;
    LongAt<104>(m) = count;
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = pages;
    PointerAt<600>(m) = flags;
    return SendMessage(kMergeCode, m);
}

int16_t SendPageSetInfo(int32_t pageSet, PageSetInfo* info) {
    ModuleMessage m(kPageSetInfoOpcode);
    LongAt<100>(m) = pageSet;
    PointerAt<584>(m) = TheDocument();
    // Seven fields of info are pointed at one by one, so info must not be null.
    PointerAt<592>(m) = &info->skipped;
    PointerAt<600>(m) = &info->firstRecord;
    PointerAt<608>(m) = &info->lastRecord;
    PointerAt<616>(m) = &info->oversetTextBoxes;
    PointerAt<624>(m) = &info->missingPictures;
    PointerAt<632>(m) = &info->pages;
    PointerAt<640>(m) = &info->damagedPictures;
    const int16_t result = SendMessage(kMergeCode, m);
    static_assert(sizeof info->notes == sizeof m.params.strings);
    // After the send the whole string area is copied into info->notes. The static_assert keeps the
    // two the same size, so the copy neither overruns nor stops short.
    std::memcpy(info->notes, m.params.strings, sizeof info->notes);
    return result;
}

int16_t SendPageInfo(int32_t pageEntry, int32_t values[4]) {
    ModuleMessage m(kPageInfoOpcode);
    LongAt<100>(m) = pageEntry;
    PointerAt<584>(m) = TheDocument();
    // values needs room for four entries, pointed at from slots 592 to 616.
    PointerAt<592>(m) = &values[0];
    PointerAt<600>(m) = &values[1];
    PointerAt<608>(m) = &values[2];
    PointerAt<616>(m) = &values[3];
    return SendMessage(kMergeCode, m);
}

int16_t SendPageName(int32_t pageEntry, PathBlock* name) {
    ModuleMessage m(kPageNameOpcode);
    LongAt<100>(m) = pageEntry;
    LongAt<104>(m) = 0;
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = name;
    PointerAt<600>(m) = nullptr;
    return SendMessage(kMergeCode, m);
}

int16_t SendAcceptJob() {
    DriverJob& job = Job();
    ModuleMessage m(kAcceptJobOpcode);
    // Byte 0 is 1 only for an interactive job. The three setup handles and the echo flag go at 592
    // to 616 and setupAnswer at 632; slot 624 is not set here.
    m.params.bytes[0] = job.Interactive() ? 1 : 0;
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = &job.setupHandles[0];
    PointerAt<600>(m) = &job.setupHandles[1];
    PointerAt<608>(m) = &job.setupHandles[2];
    PointerAt<616>(m) = &job.echoFlag;
    PointerAt<632>(m) = &job.setupAnswer;
    return SendMessage(kMergeCode, m);
}

int16_t SendOptimise(const OptimiseRequest& request, uint8_t* abortByte) {
    // Mode 0 returns 0 at once, with no message built or sent.
    if (request.mode == 0) return 0;
    DriverJob& job = Job();
    ModuleMessage m(kOptimiseOpcode);
    m.params.bytes[0] = request.downloadFonts;
    m.params.bytes[1] = request.optimiserOption;
    m.params.bytes[2] = job.automated;
    m.params.bytes[3] = job.showDialogs;
    m.params.bytes[4] = job.echoFlag;
    ShortAt<20>(m) = request.exportValue1;
    ShortAt<22>(m) = request.exportValue2;
    LongAt<100>(m) = request.mode;
    LongAt<104>(m) = request.bleeds[0];
    LongAt<108>(m) = request.bleeds[1];
    LongAt<112>(m) = request.bleeds[2];
    LongAt<116>(m) = request.bleeds[3];
    PointerAt<584>(m) = TheDocument();
    PointerAt<592>(m) = abortByte;
    // The flattener preset goes into the first string slot only when one is given.
    if (request.flattenerPreset != nullptr) PStrCopy(m.params.strings[0], request.flattenerPreset);
    return SendMessage(kPlenwiseCode, m);
}

int16_t SendFontList(const char* elementFolder, void** head, int32_t* count) {
    DriverJob& job = Job();
    ModuleMessage m(kFontListOpcode);
    PointerAt<584>(m) = TheDocument();
    // The const_cast is there only because the slots are void*; the folder text stays the
    // caller's.
    PointerAt<592>(m) = const_cast<char*>(elementFolder);
    PointerAt<600>(m) = head;
    PointerAt<608>(m) = count;
    PointerAt<616>(m) = &job.echoFlag;
    return SendMessage(kMergeCode, m);
}

int16_t SendPrepareOutput(uint8_t printOptimizationSwitch2, int32_t totalPageSets) {
    DriverJob& job = Job();
    ModuleMessage m(kPrepareOutputOpcode);
    m.params.bytes[0] = printOptimizationSwitch2;
    m.params.bytes[1] = job.echoFlag;
    m.params.bytes[2] = 1;
    m.params.bytes[3] = job.prepareByte3;
    m.params.bytes[4] = 1;
    LongAt<100>(m) = totalPageSets;
    PointerAt<584>(m) = TheDocument();
    // The send's result is discarded, so this always returns 0.
    SendMessage(kMergeCode, m);
    return 0;
}

int16_t SendReadReplacementTag(void* pageItem, char** path, void* rectList) {
    ModuleMessage m(kReadReplacementTagOpcode);
    PointerAt<584>(m) = pageItem;
    PointerAt<592>(m) = path;
    PointerAt<600>(m) = rectList;
    return SendMessage(kPlenwiseCode, m);
}

int16_t SendPictureQuery(void* pageItem, char** name, void* const outs[7]) {
    ModuleMessage m(kPictureQueryOpcode);
    PointerAt<584>(m) = pageItem;
    PointerAt<592>(m) = name;
    // Slots 2 to 8 are offsets 600 to 648; with outs null, all seven are null.
    for (size_t i = 0; i < 7; ++i) m.params.pointers[2 + i] = outs != nullptr ? outs[i] : nullptr;  // P 600-648
    return SendMessage(kMergeCode, m);
}

int16_t SendRecordRange(int32_t firstMinusOne, int32_t upperBound) {
    ModuleMessage m(kRecordRangeOpcode);
    LongAt<100>(m) = firstMinusOne;
    LongAt<104>(m) = upperBound;
    return SendMessage(kMergeCode, m);
}

int16_t SendRestoreTemplate() {
    // The result is discarded, so this always returns 0.
    SendDocumentMessage(kRestoreTemplateOpcode);
    return 0;
}

int16_t SendPictureKind(void* pageItem, int16_t* value) {
    ModuleMessage m(kPictureKindOpcode);
    PointerAt<584>(m) = pageItem;
    PointerAt<592>(m) = value;
    return SendMessage(kMergeCode, m);
}

int16_t SendPostScriptFrames(void* document, void* frames) {
    ModuleMessage m(kPostScriptFramesOpcode);
    PointerAt<584>(m) = document;
    PointerAt<592>(m) = frames;
    return SendMessage(kMergeCode, m);
}

int16_t SendPostScriptFramesInRange(int32_t kind, int32_t firstPage, int32_t lastPage, void* frames, void* selected) {
    ModuleMessage m(kPostScriptFramesInRangeOpcode);
    LongAt<100>(m) = kind;
    LongAt<104>(m) = firstPage;
    LongAt<108>(m) = lastPage;
    PointerAt<584>(m) = frames;
    PointerAt<592>(m) = selected;
    return SendMessage(kMergeCode, m);
}

int16_t SendJobFileWritten() {
    // The result is discarded, so this always returns 0.
    SendDocumentMessage(kJobFileWrittenOpcode);
    return 0;
}

int16_t SendDriverText(const void* bytes, int32_t length) {
    ModuleMessage m(kDriverTextOpcode);
    // The length is copied into a local so its address can be passed; the copy lives only until
    // SendMessage returns.
    int32_t lengthCopy = length;
    PointerAt<584>(m) = const_cast<void*>(bytes);
    PointerAt<592>(m) = &lengthCopy;
    return SendMessage(kMergeCode, m);
}

int16_t SendJobEvent(int32_t kind) {
    ModuleMessage m(kJobEventOpcode);
    int32_t kindCopy = kind;
    PointerAt<584>(m) = &kindCopy;
    return SendMessage(kMergeCode, m);
}

int16_t SendDelivery(void* const arguments[6]) {
    ModuleMessage m(kDeliveryOpcode);
    // arguments must hold six pointers, which go in slots 0 to 5 at offsets 584 to 624.
    for (size_t i = 0; i < 6; ++i) m.params.pointers[i] = arguments[i];  // P 584-624
    return SendMessage(kMergeCode, m);
}

int16_t SendStatusCounts(int32_t* count1, int32_t* count2, int32_t* count3) {
    ModuleMessage m(kStatusCountsOpcode);
    // A zeroed 40-byte buffer for the fourth argument; nothing here reads it after the send.
    uint8_t unread[40] = {};
    PointerAt<584>(m) = count1;
    PointerAt<592>(m) = count2;
    PointerAt<600>(m) = count3;
    PointerAt<608>(m) = unread;
    return SendMessage(kMergeCode, m);
}

int16_t SendStatusPost(host::PMString* json, host::PMString* reply, host::PMString* url) {
    ModuleMessage m(kStatusPostOpcode);
    PointerAt<584>(m) = json;
    PointerAt<592>(m) = reply;
    PointerAt<600>(m) = url;
    return SendMessage(kJolexCode, m);
}

int16_t SendRecordNumbers(int32_t* first, int32_t* last, int32_t* firstCopy, int32_t* lastCopy, int16_t* useCopies) {
    ModuleMessage m(kRecordNumbersOpcode);
    PointerAt<584>(m) = first;
    PointerAt<592>(m) = last;
    PointerAt<600>(m) = firstCopy;
    PointerAt<608>(m) = lastCopy;
    // The fifth slot is sent as null, and useCopies goes in the sixth.
    PointerAt<616>(m) = nullptr;
    PointerAt<624>(m) = useCopies;
    return SendMessage(kMergeCode, m);
}

}  // namespace vespren
