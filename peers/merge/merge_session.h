// The merge plug-in's state for one host session: its answers, what it
// received, its scratch work folder and the completions it still owes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/id_file.h"
#include "host/pm_string.h"
#include "host/cmd_utils.h"
#include "host/timer.h"
#include "job_description.h"
#include "kvn/merge_control.h"
#include "merge_engine.h"
#include "record_source.h"

namespace kvn_merge {

// A 402 the merge plug-in owes the driver.
struct PendingCompletion {
    int32_t event;
    kvn::CompletionAnswer answer;
};

struct MergeSession {
    const void* owner = nullptr;  // the host this state belongs to

    // Answers
    uint32_t versionMajor = 5;
    uint32_t versionMinor = 12;
    int32_t addDriverResult = 0;
    bool workFolderGiven = false;  // SetWorkFolder was called
    std::string givenWorkFolder;   // its path; empty: no folder
    std::string scratchFolder;     // made on first use, removed at shutdown
    kvn::CompletionDelivery delivery = kvn::CompletionDelivery::kAfterReturn;
    std::map<int32_t, kvn::CompletionAnswer> answers;

    // What arrived (the latest kReceivedKept requests at least)
    std::vector<kvn::ReceivedRequest> received;
    int32_t versionChecks = 0;
    std::vector<kvn::DriverRegistration> registrations;
    std::vector<std::string> driverTexts;
    std::vector<int32_t> jobEvents;

    // Completions, and the timer that delivers them when no message of the
    // merge plug-in's own is under way.
    std::vector<PendingCompletion> pending;
    host::ITimer* completionTimer = nullptr;  // counted; released at shutdown
    int32_t sendsInProgress = 0;

    // The job it drives
    bool jobLoaded = false;
    bool dataSourceFailed = false;  // the last LoadJob could not read the data source
    JobDescription job;
    RecordSource source;
    MergeEngine engine;
    host::IDFile statusFile, commandFile;  // 306 hands the driver their addresses
    host::PMString statusUrl;
    int32_t pageSetsReported = 0;  // 542 answers, for the cancel hook
    // The engine's job notes handed to the driver so far (542): each goes
    // once a job, though the engine reads the template again after a restart.
    std::vector<std::string> notesGiven;
    bool cancelSent = false;
    std::string failedMerge;  // the last merge (504) answered with an error, for the host's summary
    int32_t cancelHookRequests = 0;  // requests of the cancel hook's opcode so far
    std::function<void(int32_t)> requestObserver;  // a test's, called after each request
    int32_t restores = 0;          // 586 received
    int32_t jobFilesWritten = 0;   // 621 received
    std::vector<std::string> composedNames;   // 538 answers
    std::vector<std::string> deliveredFiles;  // 1252: the delivered source paths
    std::vector<kvn::DeliveryReport> deliveries;  // 1252, all six arguments
    std::string workFolderKeeper;  // where 1252 copies the work folder's files; empty: nowhere
    std::vector<std::pair<int32_t, int32_t>> announcedRanges;  // 576

    // The optimiser's questions: the test's answers and how often each came.
    uint8_t abortAnswer = 0;
    std::map<uint32_t, bool> markedItems;
    std::map<uint32_t, bool> variableItems;
    std::map<uint32_t, int16_t> itemKinds;
    std::map<int32_t, int32_t> itemQuestions;

    // The job's own abortable sequence: the document as the job found it
    // comes back when the job finishes (template_hand_back.h).
    host::ICommandSequence* jobSequence = nullptr;
};

// Requests kept for Received(): enough for every test's whole job, few enough
// that a job of a million records does not grow with them.
inline constexpr size_t kReceivedKept = 10'000;

// The state of the running host; a new host gets a fresh state.
MergeSession& Session();

// The folder 537 names; empty for none. Makes the scratch folder when needed.
// The text is the session's own (asked for by every element export): copy it
// to keep it past a change of the session.
const std::string& CurrentWorkFolder(MergeSession& session);

// What the merge plug-in holds on the host goes back: the timer, the scratch folder.
void ReleaseSessionHoldings(MergeSession& session);

}  // namespace kvn_merge
