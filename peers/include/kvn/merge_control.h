// "KVN Merge": the stand-in for the product family's merge plug-in,
// Tallowgrain Pro ('AqmM'), which drives the output driver's jobs. Its module
// interface on the session answers the driver's requests; its test control
// sets its answers, shows what it received and sends the driver messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/pm_unknown.h"
#include "host/uid.h"

struct ParameterBlock;

namespace kvn {

// The merge plug-in's module interface (shape kvn::IModule) and its test control.
inline constexpr host::PMIID IID_IKVNMERGE{0x1B9B08};
inline constexpr host::PMIID IID_IKVNMERGECONTROL{0x1B9BF0};
// The output driver's module interface, through which the merge plug-in
// reaches it.
inline constexpr host::PMIID IID_IDRIVERMODULE{0x10FD00};

// One request as it arrived: its opcode, the sender's code from R 360 and the
// leading bytes and 32-bit values of its ParamRecord (zero without one).
struct ReceivedRequest {
    int32_t opcode = 0;
    int32_t senderCode = 0;
    uint8_t bytes[5] = {};
    int32_t longs[4] = {};
};

// What a driver's 305 registered.
struct DriverRegistration {
    std::string name;
    int32_t value = 0;
    int32_t extra = 0;
    int32_t senderCode = 0;
};

// When the merge plug-in answers an awaited request (530-534, 570, 572,
// 573) with its one 402 completion.
enum class CompletionDelivery {
    // After the request has returned and before the driver's next idle run:
    // when the merge plug-in's own message to the driver returns, or on a
    // timer that falls due at once.
    kAfterReturn,
    // From inside the request, before it returns.
    kInsideCall,
    // Never by itself: the test completes each step with Complete().
    kManual,
};

// 1252 as it arrived: its six arguments, the two paths absent when null.
struct DeliveryReport {
    std::string jobFileName;
    std::string second;
    std::string third;
    bool hasSource = false;
    std::string source;
    bool hasDelivered = false;
    std::string delivered;
    std::string printerName;
};

// What 307 answered; `delivered` is false without a driver.
struct JobStatus {
    bool delivered = false;
    uint8_t busy = 0;
    int32_t percentComplete = 0;
    int32_t pageSetsOmitted = 0;
    int32_t pageSetsPrinted = 0;
    int32_t pagesOmittedByRule = 0;
};

// The answer of a completion.
struct CompletionAnswer {
    int32_t error = 0;
    uint8_t aborted = 0;
};

class IKVNMergeControl : public host::IPMUnknown {
public:
    // --- Answers -----------------------------------------------------------
    // The version 401 reports (5.12 at first).
    virtual void SetVersion(uint32_t major, uint32_t minor) = 0;
    // The result 305 writes (0 at first).
    virtual void SetAddDriverResult(int32_t result) = 0;
    // The folder 537 names: a scratch folder of the merge plug-in's own at
    // first (made on first use, removed at shutdown). A path given here is
    // named instead; an empty one makes 537 give no folder.
    virtual void SetWorkFolder(const std::string& path) = 0;
    // The folder 537 names now (the scratch folder is made by this call when needed).
    virtual std::string WorkFolder() = 0;
    virtual void SetCompletionDelivery(CompletionDelivery delivery) = 0;
    // The answer to the awaited request `event` (error 0, not aborted at first).
    virtual void SetCompletionAnswer(int32_t event, CompletionAnswer answer) = 0;

    // --- What arrived --------------------------------------------------------
    // The latest requests, in order: at least the last 10,000 (a long job's
    // older requests go, so that its memory stays flat).
    virtual std::vector<ReceivedRequest> Received() const = 0;
    virtual int32_t VersionChecks() const = 0;
    virtual std::vector<DriverRegistration> Registrations() const = 0;
    // The texts of 1214, in order (messages and reports).
    virtual std::vector<std::string> DriverTexts() const = 0;
    // The kinds of 1223, in order.
    virtual std::vector<int32_t> JobEvents() const = 0;
    virtual void ClearRecords() = 0;

    // --- Talking to the driver -------------------------------------------------
    // Hands the block to the driver: 0 when delivered, -1 without a driver.
    // Completions that wait for this message to return are delivered after it.
    virtual int32_t SendToDriver(ParameterBlock* block) = 0;
    // Sends 402 for `event` with the answer; -1 without a driver.
    virtual int32_t Complete(int32_t event, CompletionAnswer answer) = 0;
    // Completions queued and not yet delivered.
    virtual int32_t PendingCompletions() const = 0;

    // --- Driving a job -----------------------------------------------------------
    // Reads a job file (JSON) and its data source; false with the reason.
    // Its test hooks set the version answer and the completion delivery.
    virtual bool LoadJob(const std::string& jobFile, std::string* error) = 0;
    // True when the last LoadJob failed on the data source itself (no header
    // row, an unclosed quote), not on the job file.
    virtual bool DataSourceFailed() const = 0;
    // The document file the loaded job names (empty without a job).
    virtual std::string JobDocumentPath() const = 0;
    // Reads the open document's template pages, pushes the job's options
    // (1247) and starts the job (306): 0, or -1 with the reason.
    virtual int32_t StartJob(const host::UIDRef& document, std::string* error) = 0;
    // Asks the driver for the job's status (307), with the cancel byte when `cancel`.
    virtual JobStatus QueryJobStatus(bool cancel) = 0;
    // Whether the merge plug-in itself asked the driver to cancel (test hook).
    virtual bool CancelSent() const = 0;
    // The merge (504) this job's merge plug-in answered with an error, as
    // "records A to B: the merge answered with an error (M of N records
    // merged)"; empty when every merge succeeded.
    virtual std::string FailedMerge() const = 0;
    // The job file names 538 composed and the files 1252 reported delivered.
    virtual std::vector<std::string> ComposedNames() const = 0;
    virtual std::vector<std::string> DeliveredFiles() const = 0;
    // 586 and 621 received; the ranges 576 announced (first - 1, upper bound).
    virtual int32_t TemplateRestores() const = 0;
    virtual int32_t JobFilesWritten() const = 0;
    virtual std::vector<std::pair<int32_t, int32_t>> AnnouncedRanges() const = 0;
    // Every 1252 with all six arguments.
    virtual std::vector<DeliveryReport> Deliveries() const = 0;
    // When `folder` is not empty, the files of the work folder are copied
    // there as each 1252 arrives (the driver deletes a zipped job file
    // right after), so that a test can compare them with what was delivered.
    virtual void SetWorkFolderKeeper(const std::string& folder) = 0;

    // --- Test observation ----------------------------------------------------------
    // Called with each request's opcode after its answer, still inside the
    // request (null: none). Lets a test look at the driver's state at a step.
    virtual void SetRequestObserver(std::function<void(int32_t opcode)> observer) = 0;

    // --- The optimiser's questions (59, 548, 1406, 1278) ---------------------------
    // The byte 59 answers (0 at first: go on).
    virtual void SetAbortAnswer(uint8_t abort) = 0;
    // Items 548 answers as marked (none at first).
    virtual void MarkItem(host::UID item, bool marked) = 0;
    // 1406's answer for an item, in place of the job's own rule (text frames
    // with a «Field» placeholder, frames that "pictureFields" names).
    virtual void SetItemVariable(host::UID item, bool variable) = 0;
    // 1278's kind for an item, in place of 0 (not filled) or 1 (filled).
    virtual void SetItemKind(host::UID item, int16_t kind) = 0;
    // How often each of the four was asked.
    virtual int32_t ItemQuestions(int32_t opcode) const = 0;
};

}  // namespace kvn
