/*
 * Asks the merge and link plug-ins questions through module messages whose pointer slots carry the
 * subject and the place to write the answer. AskAboutItem puts the item's UIDRef in slot 0 and the
 * answer buffer in slot 1, then sends to kMergeCode. AskMergeAbort puts the document pointer in
 * slot 0 instead, and AskLinkModule fills seven slots and sends to kLinkCode. The Is/Has wrappers
 * preset the answer to zero before asking, so an answer the receiver leaves untouched reads as
 * false.
 */
#include "module/outbound_questions.h"

#include "common/module_messages.h"

namespace plenwise {
namespace {

// Offsets of the pointer arguments.
constexpr size_t kItemSlot = 0;    // [584]
constexpr size_t kAnswerSlot = 1;  // [592]

// A merge question about one item: [584] its UIDRef, [592] the answer.
int16_t AskAboutItem(int32_t opcode, const host::UIDRef& item, void* answer) {
    ModuleMessage m(opcode);
    // The const_cast is needed only because the slot holds a non-const pointer; the receiver gets
    // the address of the caller's own UIDRef.
    m.params.pointers[kItemSlot] = const_cast<host::UIDRef*>(&item);
    m.params.pointers[kAnswerSlot] = answer;
    return m.SendForResult(kMergeCode);
}

}  // namespace

int16_t AskMergeAbort(host::IDocument* document, uint8_t* answer) {
    ModuleMessage m(kMergeAbortOpcode);
    m.params.pointers[kItemSlot] = document;
    m.params.pointers[kAnswerSlot] = answer;
    return m.SendForResult(kMergeCode);
}

int16_t AskMergeItemMarked(const host::UIDRef& item, uint8_t* answer) {
    return AskAboutItem(kMergeItemMarkedOpcode, item, answer);
}

int16_t AskMergeItemVariable(const host::UIDRef& item, uint8_t* answer) {
    return AskAboutItem(kMergeItemVariableOpcode, item, answer);
}

int16_t AskMergeItemKind(const host::UIDRef& item, int16_t* kind) {
    return AskAboutItem(kMergeItemKindOpcode, item, kind);
}

int16_t AskLinkModule(const host::UIDRef& item, uint8_t a, uint8_t b, void* c, int32_t d, uint8_t* answer,
                      host::IDFile* file) {
    ModuleMessage m(kLinkRelinkOpcode);
    m.params.pointers[kItemSlot] = const_cast<host::UIDRef*>(&item);
    // Here slot 1 carries a, not the answer, which moves to slot 5. Because a, b and d are
    // by-value copies, the receiver sees pointers into this call's frame.
    m.params.pointers[kAnswerSlot] = &a;  // [592]
    m.params.pointers[2] = &b;            // [600]
    m.params.pointers[3] = c;             // [608]
    m.params.pointers[4] = &d;            // [616]
    m.params.pointers[5] = answer;        // [624]
    m.params.pointers[6] = file;          // [632]
    return m.SendForResult(kLinkCode);
}

bool IsItemMarked(const host::UIDRef& item) {
    uint8_t answer = 0;
    AskMergeItemMarked(item, &answer);
    return answer != 0;
}

bool IsItemVariable(const host::UIDRef& item) {
    uint8_t answer = 0;
    AskMergeItemVariable(item, &answer);
    return answer != 0;
}

bool HasPlainKind(const host::UIDRef& item) {
    int16_t kind = 0;
    if (AskMergeItemKind(item, &kind) != 0) return false;
    // Any status other than 0 already gave false above. After that, kind 0 or 2 passes, while kind
    // 3 gives 3 & ~2 = 1 and fails.
    return (kind & ~int16_t{2}) == 0;
}

bool IsRelinkConfirmed(const host::UIDRef& item) {
    uint8_t answer = 0;
    host::IDFile discarded;
    // This passes zero flags, a null c and a zero d; whatever the receiver writes into `discarded`
    // is dropped.
    AskLinkModule(item, 0, 0, nullptr, 0, &answer, &discarded);
    return answer != 0;
}

}  // namespace plenwise
