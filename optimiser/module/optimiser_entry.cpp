/*
 * Receives parameter blocks and dispatches them by opcode: optimise, read back a frame's replaced
 * bounds, or accept. RunOptimise copies the request's bleeds, flags, EPS settings and flattener
 * style into the job options and run state. For a nonzero mode it then runs OptimiseDocument
 * inside a named command sequence and writes the run's abort flag back. ReadBack hands the answer
 * and rect slots to ReadReplacedBounds for the frame in the reference slot. Results go into the
 * reply record, which may be null.
 */
#include "module/optimiser_entry.h"

#include "common/export_settings.h"
#include "common/rect_list.h"
#include "document/document_pass.h"
#include "host/alert.h"
#include "host/cmd_utils.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "record/replaced_bounds.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

// Block status for an opcode that is none of the three handled; every handled opcode leaves the
// status at 0.
constexpr int32_t kUnknownOpcodeStatus = -1;
constexpr int32_t kNotRun = -1;
// Read-back results: ReadReplacedBounds returning 1 is reported as 0, and any other value as 1.
constexpr int32_t kRecordRead = 0;
constexpr int32_t kRecordNotRead = 1;

// Argument slots of the records.
constexpr size_t kReferenceSlot = 0;  // [584]
constexpr size_t kAnswerSlot = 1;     // [592]
constexpr size_t kRectsSlot = 2;      // [600]
constexpr size_t kModeLong = 0;       // [100]
constexpr size_t kFirstBleedLong = 1; // [104] .. [116]

void Answer(ReplyRecord* reply, int32_t result) {
    if (reply != nullptr) reply->result = result;
}

// What every request carries, whatever its mode.
void CopyRequestSettings(const ParamRecord& params) {
    OptimiserRunState& state = RunState();
    ExportOptions& options = JobExportOptions();
    // The four bleed longs follow the mode long in the order top, left, bottom, right.
    options.bleedTop = params.longs[kFirstBleedLong];
    options.bleedLeft = params.longs[kFirstBleedLong + 1];
    options.bleedBottom = params.longs[kFirstBleedLong + 2];
    options.bleedRight = params.longs[kFirstBleedLong + 3];
    state.exportPrefsFlag = params.bytes[0];
    state.placeExportedFile = params.bytes[1];
    state.requestBytes23[0] = params.bytes[2];
    state.requestBytes23[1] = params.bytes[3];
    options.epsSetting1 = params.shorts[0];
    options.epsSetting2 = params.shorts[1];
    // The flattener style is replaced only when the first string's first byte is nonzero;
    // otherwise the style already in the options stays.
    if (params.strings[0][0] != 0) PStrCopy(options.flattenerStyle, params.strings[0]);
}

void ReadBack(ReplyRecord* reply, const ParamRecord* params) {
    // A null params record is handled like a missing frame.
    const auto* item = params != nullptr ? static_cast<const host::UIDRef*>(params->pointers[kReferenceSlot]) : nullptr;
    if (item == nullptr) {
        // Without a frame there is no record; a zero left behind would read as found.
        Answer(reply, kRecordNotRead);
        return;
    }
    const int read = ReadReplacedBounds(*item, static_cast<char**>(params->pointers[kAnswerSlot]),
                                        static_cast<RectList*>(params->pointers[kRectsSlot]));
    Answer(reply, read == 1 ? kRecordRead : kRecordNotRead);
}

}  // namespace

void ExecuteOptimiserOpcode(ParameterBlock* block) {
    if (block == nullptr) return;
    // Status is reset before dispatch, so a block reused after an unknown opcode reports 0 again.
    block->status = 0;
    switch (block->opcode) {
        case kOptimiseOpcode:
            RunOptimise(block->reply, block->params);
            return;
        case kReadReplacedBoundsOpcode:
            ReadBack(block->reply, block->params);
            return;
        // Accepted with status 0 and nothing else done; the reply is not touched.
        case kAcceptedOpcode:
            return;
        default:
            block->status = kUnknownOpcodeStatus;
            return;
    }
}

void RunOptimise(ReplyRecord* reply, const ParamRecord* params) {
    if (params == nullptr) {
        Answer(reply, kNotRun);
        return;
    }
    const int32_t mode = params->longs[kModeLong];
    const auto* reference = static_cast<const host::UIDRef*>(params->pointers[kReferenceSlot]);
    // Mode 0 needs no document reference; any other mode does.
    if (mode != 0 && reference == nullptr) {
        Answer(reply, kNotRun);
        return;
    }
    // Settings are copied before the mode-0 check, so a mode-0 request only updates the job
    // options and run state and answers 0.
    CopyRequestSettings(*params);
    if (mode == 0) {
        Answer(reply, 0);
        return;
    }
    // A reference without a database cannot yield a document.
    if (reference->GetDataBase() == nullptr) {
        Answer(reply, kNotRun);
        return;
    }
    host::InterfacePtr<host::IDocument> document(*reference, host::IID_IDOCUMENT);
    if (!document) {
        Answer(reply, kNotRun);
        return;
    }
    host::ICommandSequence* sequence = host::CmdUtils::BeginCommandSequence();
    if (sequence == nullptr) {
        // Only this failure raises an alert; the other not-run answers are silent.
        host::CAlert::ErrorAlert(host::PMString(kOptimizeSequenceFailedKey, true));
        Answer(reply, kNotRun);
        return;
    }
    sequence->SetName(host::PMString(kOptimizeSequenceNameKey, true));
    const int16_t result = OptimiseDocument(document.get(), mode);
    // Here the answer slot is a byte that receives the abort flag when the caller supplied one;
    // ReadBack reads the same slot as a char**.
    if (auto* abortByte = static_cast<uint8_t*>(params->pointers[kAnswerSlot])) *abortByte = RunState().abortFlag;
    // The document interface is released before the reply is set and the sequence is ended.
    document.reset();
    Answer(reply, result);
    host::CmdUtils::EndCommandSequence(sequence);
}

}  // namespace plenwise
