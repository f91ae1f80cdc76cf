// The table of the merge plug-in's requests. Each row names an opcode and its
// handler; a request outside the table is refused with status -1.
#include "request_handlers.h"

#include <array>
#include <cstring>

#include "driver_link.h"
#include "host/session.h"
#include "item_questions.h"
#include "job_requests.h"
#include "picture_requests.h"
#include "template_hand_back.h"
#include "kvn/driver_messages.h"
#include "kvn/memory_service.h"

namespace kvn_merge {
namespace {

using Handler = void (*)(MergeSession&, ParameterBlock&);

// --- Registration ---------------------------------------------------------------

// 401: the driver asks for the merge plug-in's version (P 180 major, P 184 minor).
void AnswerVersion(MergeSession& session, ParameterBlock& block) {
    ++session.versionChecks;
    if (block.params == nullptr) return;
    kvn::PutAt(*block.params, 180, session.versionMajor);
    kvn::PutAt(*block.params, 184, session.versionMinor);
}

// 305's record (232 bytes in the ReplyRecord's place): value at 12, extra at
// 16, the driver's name (PString) at 28, its code at 160; the result goes to 0.
constexpr size_t kAddDriverRecordBytes = 232;

void AddDriver(MergeSession& session, ParameterBlock& block) {
    if (block.reply == nullptr) return;
    uint8_t record[kAddDriverRecordBytes];
    std::memcpy(record, block.reply, sizeof record);
    kvn::DriverRegistration registration;
    registration.value = kvn::GetAt<int32_t>(record, 12);
    registration.extra = kvn::GetAt<int32_t>(record, 16);
    const size_t nameLength = record[28] <= 131 ? record[28] : 131;
    registration.name.assign(reinterpret_cast<const char*>(record + 29), nameLength);
    registration.senderCode = kvn::GetAt<int32_t>(record, 160);
    session.registrations.push_back(registration);
    std::memcpy(block.reply, &session.addDriverResult, sizeof session.addDriverResult);
}

// --- Folders ----------------------------------------------------------------------

// 537: P 584 -> the work folder as a path block of the family's memory service.
void NameWorkFolder(MergeSession& session, ParameterBlock& block) {
    if (block.params == nullptr) return;
    auto** out = static_cast<char**>(kvn::PointerArgument(*block.params, 584));
    const std::string& folder = CurrentWorkFolder(session);
    if (out == nullptr || folder.empty()) return;
    host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    if (!memory) return;
    auto* path = static_cast<char*>(memory->AllocateForPath(static_cast<uint32_t>(folder.size() + 1)));
    if (path == nullptr) return;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    *out = path;
}

// --- Awaited steps ------------------------------------------------------------------

// 533, 534, 573: the step is taken; its 402 follows. 534 finishes the job,
// so the document goes back to what the job found.
void TakeAwaitedStep(MergeSession& session, ParameterBlock& block) {
    if (block.opcode == 534) HandBackTemplate(session);
    OweCompletion(session, block.opcode);
}

// A handle as the family's runtime keeps one: an 8-byte master block that
// holds the data block's address. Null when memory is short.
void** NewHandle(kvn::IKVNMemory& memory, uint32_t size) {
    void* data = memory.Allocate(size);
    if (data == nullptr) return nullptr;
    auto** master = static_cast<void**>(memory.Allocate(sizeof(void*)));
    if (master == nullptr) {
        memory.Free(data);
        return nullptr;
    }
    *master = data;
    return master;
}

// 570: the job is accepted. P 592, 600 and 608 receive the job's three
// set-up handles (empty for now; the driver frees them with the answer),
// then the 402 follows.
void AcceptJob(MergeSession& session, ParameterBlock& block) {
    if (block.params != nullptr) {
        host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
        for (size_t offset : {592, 600, 608}) {
            auto** out = static_cast<void***>(kvn::PointerArgument(*block.params, offset));
            if (out != nullptr && memory) *out = NewHandle(*memory, 0);
        }
    }
    // A test may hold the answer back and send it itself (Complete).
    if (session.jobLoaded && session.job.holdAccept) return;
    OweCompletion(session, block.opcode);
}

// --- What the driver reports ----------------------------------------------------------

// 1214: P 584 the text's bytes, P 592 -> its length.
void KeepDriverText(MergeSession& session, ParameterBlock& block) {
    if (block.params == nullptr) return;
    const auto* bytes = static_cast<const char*>(kvn::PointerArgument(*block.params, 584));
    const auto* length = static_cast<const int32_t*>(kvn::PointerArgument(*block.params, 592));
    if (bytes == nullptr || length == nullptr || *length < 0) return;
    session.driverTexts.emplace_back(bytes, static_cast<size_t>(*length));
}

// 1223: P 584 -> the event kind.
void KeepJobEvent(MergeSession& session, ParameterBlock& block) {
    if (block.params == nullptr) return;
    const auto* kind = static_cast<const int32_t*>(kvn::PointerArgument(*block.params, 584));
    if (kind != nullptr) session.jobEvents.push_back(*kind);
}

// 1293: the record numbers stand as the driver gave them; no alternative pair.
void KeepRecordNumbers(MergeSession&, ParameterBlock& block) {
    if (block.params == nullptr) return;
    if (auto* flag = static_cast<int16_t*>(kvn::PointerArgument(*block.params, 624))) *flag = 0;
}

struct Row {
    int32_t opcode;
    Handler handle;
};

constexpr std::array kRequests{
    Row{305, AddDriver},
    Row{401, AnswerVersion},
    Row{533, TakeAwaitedStep},
    Row{534, TakeAwaitedStep},
    Row{537, NameWorkFolder},
    Row{570, AcceptJob},
    Row{573, TakeAwaitedStep},
    Row{1214, KeepDriverText},
    Row{1223, KeepJobEvent},
    Row{1293, KeepRecordNumbers},
};

void Record(MergeSession& session, const ParameterBlock& block) {
    kvn::ReceivedRequest request;
    request.opcode = block.opcode;
    // 305's record is shorter than a ReplyRecord and has no sender code at 360.
    if (block.reply != nullptr && block.opcode != 305) request.senderCode = block.reply->senderCode;
    if (block.params != nullptr) {
        std::memcpy(request.bytes, block.params->bytes, sizeof request.bytes);
        std::memcpy(request.longs, block.params->longs, sizeof request.longs);
    }
    // A long job sends requests for every record: the latest are kept, and
    // the older half goes at once so that keeping costs nothing per request.
    if (session.received.size() >= 2 * kReceivedKept)
        session.received.erase(session.received.begin(),
                               session.received.end() - static_cast<std::ptrdiff_t>(kReceivedKept));
    session.received.push_back(request);
}

}  // namespace

void HandleRequest(MergeSession& session, ParameterBlock& block) {
    // The optimiser's questions are counted apart, so Received() stays the driver's road.
    if (HandleItemQuestion(session, block)) return;
    Record(session, block);
    if (HandleJobRequest(session, block)) {
        AfterRequest(session, block);
        return;
    }
    for (const Row& row : kRequests) {
        if (row.opcode != block.opcode) continue;
        block.status = 0;
        row.handle(session, block);
        AfterRequest(session, block);
        return;
    }
    block.status = -1;
}

}  // namespace kvn_merge
