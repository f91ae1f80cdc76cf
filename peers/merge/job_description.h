// A merge job as a small JSON file describes it: the document, the data
// source, the record range, page sets, the options pushed to the driver
// before the job, the status-channel targets and the test hooks. Relative
// paths are relative to the job file's folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvn_merge {

struct FontFile {
    std::string name;  // font name, at most 63 bytes go to the driver
    std::string file;  // the font file, copied into the element folder
};

struct JobDescription {
    std::string document;     // the merge document (vdphost document file)
    std::string dataSource;   // CSV file
    std::string dataFolder;   // picture files are relative to it (default: the CSV's folder)
    int32_t firstRecord = 1;  // 1-based, inclusive
    int32_t lastRecord = 0;   // 0: the last record of the source
    int32_t recordsPerPageSet = 1;
    int32_t pageSetsPerBatch = 100;  // records merged per merge request, in page sets
    int32_t mergeMode = 1;
    int32_t restartAfter = 0;

    // Options (1247): base job name, page sets per job (0 all), job folder.
    std::string baseJobName;
    int32_t pageSetsPerJob = 0;
    std::string jobFolder;

    // The PDF imposition template (1245 P 680, sent before the job); empty:
    // the option is not sent. Passed as written: a bare file name names a file
    // of the driver's "Imposition" folder.
    std::string impositionTemplate;

    // Status channels of 306.
    std::string statusFile;
    int32_t statusFileInterval = 0;
    std::string commandFile;
    int32_t commandFileInterval = 0;
    std::string statusUrl;
    int32_t statusUrlInterval = 0;

    // Frames (by the template item's UID) whose placed file a field names.
    std::map<uint32_t, std::string> pictureFields;
    std::string pageNameField;  // 547's page name; empty: none
    // Text frames (by the template item's UID) whose stories are PostScript
    // for the driver's prolog, with their kind (588 and 589).
    std::map<uint32_t, int32_t> postScriptFrames;
    bool pendingPictures = false;  // 575 answers its pictures as resolved after the page
    std::vector<FontFile> fonts;
    std::string jobKind;  // the kind 538 answers ("PPML"); empty: the driver's kind stays

    // Test hooks.
    int32_t cancelAfterPageSets = 0;  // 307 with cancel after this many page sets; 0 never
    int32_t failRecord = 0;           // 542 marks this record's page set as skipped; 0 none
    uint32_t versionMajor = 5;
    uint32_t versionMinor = 12;
    bool forceLongNames = false;      // 538 does not keep composed names within 128 characters
    bool completeInsideCall = false;  // 402 from inside the awaited request
    bool statusCountsUnanswered = false;  // 1253 comes back undelivered
    bool failMerge = false;           // 504 merges its batch, then answers 1 (a failed merge)
    bool unknownPageSetCount = false; // 306 gives 0 page sets for the job (the count is not known)
    // 307 with `cancelByte` from inside the `cancelInsideCount`-th request of
    // `cancelInsideOpcode` (0: never).
    int32_t cancelInsideOpcode = 0;
    int32_t cancelInsideCount = 1;
    int32_t cancelByte = 1;
    bool holdAccept = false;  // 570's 402 waits until the test sends it (Complete)
    // Where the work folder's files are copied as each 1252 arrives (created
    // when missing), so that a zipped job file, deleted right after, can be
    // compared with its container's entry; empty: not kept.
    std::string keepWorkFolderFiles;
};

// Reads and checks a job file; false with the reason in `error`.
bool ReadJobDescription(const std::string& path, JobDescription& job, std::string& error);
bool ParseJobDescription(std::string_view text, const std::string& baseFolder, JobDescription& job,
                         std::string& error);

}  // namespace kvn_merge
