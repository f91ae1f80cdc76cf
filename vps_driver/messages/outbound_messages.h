// Everything the driver asks of the merge plug-in (Tallowgrain Pro, 'AqmM'),
// the optimiser (Plenwise, 'AqmE') and the job-queue link (Jolex, 'AqmH'):
// one small send operation per opcode over one generic sender.
//
// Every send answers int16: -1708 when the message was not delivered (the
// target is not loaded), otherwise the low 16 bits of the receiver's result.
// The awaited requests (530-534, 570, 572, 573) complete later with a 402
// message; their immediate answer means nothing. "The document" is always the
// address of the job's `documentRef`.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "common/module_messages.h"
#include "common/path_block.h"
#include "host/pm_string.h"

namespace vespren {

// Opcodes of the driver's requests.
enum OutboundOpcode : int32_t {
    kMergeRecordsOpcode = 504,
    kOpenDocumentOpcode = 530,
    kReopenDocumentOpcode = 531,
    kCloseDocumentOpcode = 532,
    kStartOutputOpcode = 533,
    kFinishOutputOpcode = 534,
    kWorkFolderOpcode = 537,
    kComposeJobNameOpcode = 538,
    kBatchPageSetsOpcode = 539,
    kPassPagesOpcode = 540,
    kPageSetInfoOpcode = 542,
    kPageInfoOpcode = 543,
    kPageNameOpcode = 547,
    kAcceptJobOpcode = 570,
    kOptimiseOpcode = 571,
    kFontListOpcode = 572,
    kPrepareOutputOpcode = 573,
    kReadReplacementTagOpcode = 574,
    kPictureQueryOpcode = 575,
    kRecordRangeOpcode = 576,
    kRestoreTemplateOpcode = 586,
    kPictureKindOpcode = 587,
    kPostScriptFramesOpcode = 588,
    kPostScriptFramesInRangeOpcode = 589,
    kJobFileWrittenOpcode = 621,
    kDriverTextOpcode = 1214,
    kJobEventOpcode = 1223,
    kDeliveryOpcode = 1252,
    kStatusCountsOpcode = 1253,
    kStatusPostOpcode = 1282,
    kRecordNumbersOpcode = 1293,
};

// Event kinds of 1223.
enum JobEventKind : int32_t {
    kJobFailedEvent = 1,
    kPageOmittedByRuleEvent = 2,
    kPageSetSkippedEvent = 3,
};

// The generic sender: the driver's own code goes to R 360, the block goes to
// `target`, and the answer is read as above.
int16_t SendMessage(PluginCode target, ModuleMessage& message);

// 504: count (merge 0) or merge (merge 1) the records of the job's range.
struct MergeRequest {
    uint8_t merge;                  // 0 count only, 1 merge
    uint8_t printOptimizationSwitch1;
    uint8_t reuseMovedPictures;
    int32_t bleeds[4];              // 16.16
    int32_t paperWidth;             // 16.16
    int32_t paperHeight;            // 16.16
};
// `records` receives the records counted or merged.
int16_t SendMergeRecords(const MergeRequest& request, int32_t* records);

int16_t SendOpenDocument(uint8_t firstOfJob);  // 530, awaited
int16_t SendReopenDocument();                  // 531, awaited
int16_t SendCloseDocument();                   // 532, awaited
int16_t SendStartOutput();                     // 533, awaited
int16_t SendFinishOutput();                    // 534, awaited

// 537: the merge plug-in's work folder as a path block (the caller frees it);
// left null when it gives none.
int16_t SendWorkFolderQuery(PathBlock* folder);

// 538: composes the job file name. `kind` goes in as "VPS" and may come back
// changed; `name` goes in as the base job name and comes back composed.
int16_t SendComposeJobName(uint8_t* kind, uint8_t* firstRecordText, uint8_t* lastRecordText, uint8_t* name);

// 539: the page sets of the merged batch.
int16_t SendBatchPageSets(int32_t cursor, int32_t wanted, int32_t* batchHolds, int32_t* forThisPass,
                          int32_t* credited);

// 540: page entries and their flags for a run of page sets, two blocks of
// equal length that the caller frees.
int16_t SendPassPages(int32_t firstPageSet, int32_t count, MemoryBlock* pages, MemoryBlock* flags);

// 542: one page set's report.
struct PageSetInfo {
    uint8_t skipped;
    int32_t firstRecord;
    int32_t lastRecord;
    int32_t oversetTextBoxes;
    int32_t missingPictures;
    int32_t pages;
    int32_t damagedPictures;
    // What the merge plug-in could not fill, in words, when it says (the
    // ParamRecord's six strings, which the send zeroes): one length-prefixed
    // text each, empty for none.
    uint8_t notes[6][256];
};
int16_t SendPageSetInfo(int32_t pageSet, PageSetInfo* info);

// 543: four values of one page entry.
int16_t SendPageInfo(int32_t pageEntry, int32_t values[4]);

// 547: the page's name text as a path block (may be empty).
int16_t SendPageName(int32_t pageEntry, PathBlock* name);

// 570: the job is accepted; the merge plug-in fills the job's three set-up
// handles and answers with 402.
int16_t SendAcceptJob();

// 571 to Plenwise: optimise the merged document. Not sent for mode 0 (0).
struct OptimiseRequest {
    uint8_t downloadFonts;
    uint8_t optimiserOption;
    int16_t exportValue1;
    int16_t exportValue2;
    int32_t mode;                   // already 0-based
    int32_t bleeds[4];              // 16.16
    const uint8_t* flattenerPreset;  // PString
};
int16_t SendOptimise(const OptimiseRequest& request, uint8_t* abortByte);

// 572: the font list of the job, its files copied into `elementFolder`.
int16_t SendFontList(const char* elementFolder, void** head, int32_t* count);

// 573: prepare the output (always answers 0).
int16_t SendPrepareOutput(uint8_t printOptimizationSwitch2, int32_t totalPageSets);

// 574 to Plenwise: the replacement tag of a page item: its file path
// (allocated by Plenwise, freed by the caller) and its rectangles.
int16_t SendReadReplacementTag(void* pageItem, char** path, void* rectList);

// 575: a picture's source; the name is allocated by the receiver and freed by
// the caller; each of the seven further outs may be null.
int16_t SendPictureQuery(void* pageItem, char** name, void* const outs[7]);

// 576: the record range of the next planned range.
int16_t SendRecordRange(int32_t firstMinusOne, int32_t upperBound);

// 586: restore the template after a roll-back (always answers 0).
int16_t SendRestoreTemplate();

// 587: one 16-bit value of a picture item.
int16_t SendPictureKind(void* pageItem, int16_t* value);

// 588 and 589: PostScript frame lists.
int16_t SendPostScriptFrames(void* document, void* frames);
int16_t SendPostScriptFramesInRange(int32_t kind, int32_t firstPage, int32_t lastPage, void* frames, void* selected);

// 621: a job file was written (always answers 0).
int16_t SendJobFileWritten();

// 1214: a message or the job report, as bytes.
int16_t SendDriverText(const void* bytes, int32_t length);

// 1223: a job event.
int16_t SendJobEvent(int32_t kind);

// 1252: the six arguments of the delivery step.
int16_t SendDelivery(void* const arguments[6]);

// 1253: three status counts.
int16_t SendStatusCounts(int32_t* count1, int32_t* count2, int32_t* count3);

// 1282 to Jolex: post status JSON; the reply text comes back in `reply`.
int16_t SendStatusPost(host::PMString* json, host::PMString* reply, host::PMString* url);

// 1293: the record numbers to show for a range; the copies and the flag are
// optional (the alternative pair is used when the flag comes back set).
int16_t SendRecordNumbers(int32_t* first, int32_t* last, int32_t* firstCopy = nullptr, int32_t* lastCopy = nullptr,
                          int16_t* useCopies = nullptr);

}  // namespace vespren
