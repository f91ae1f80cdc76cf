// Job files written from tables a test fills: element files the test writes
// (with copies kept, since the writer deletes inline elements without a
// picture), pages and placements, the job's values as job initialisation
// leaves them, and every written stream read back by the independent reader.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/memory_runtime.h"
#include "driver_fixture.h"
#include "support/temp_folder.h"

namespace vesprentest {

// What the reader made of a stream.
struct ReaderResult {
    int exitCode = -1;
    std::string output;         // its JSON summary, or its complaint
    rapidjson::Document summary;
    bool ok() const { return exitCode == 0; }
};

// Runs tests/support/vps_reader.py over the stream with further arguments.
ReaderResult ReadStream(const std::string& path, const std::vector<std::string>& arguments = {});

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A report list's bytes (TAB, text, CR per entry); empty for a missing list.
std::string ListText(MemHandle list);

// Adds an entry to the job's error or warning list.
void AddReportEntry(MemHandle* list, const std::string& text);

class JobFileTest : public DriverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An element file of the given bytes in the element folder; a copy is
    // kept under "copies/". Returns its path.
    std::string Element(const std::string& fileName, const std::string& bytes);
    // A page entry; returns its index.
    int32_t Page(int32_t booklet, int32_t key, int32_t number, uint8_t pageSkipped = 0, uint8_t bookletSkipped = 0,
                 int32_t firstRecord = 1, int32_t lastRecord = 1);
    // A placement of `path` on page `page`.
    void Place(int32_t page, const std::string& path, int32_t picture = -1, int32_t offsetX = 0,
               int32_t offsetY = 0);
    // A reusable picture element placed `uses` times in this file; its index.
    int32_t Picture(const std::string& path, int32_t uses);
    // A font of the job's font list, its file in the element folder.
    void Font(const std::string& name, const std::string& fileName, const std::string& bytes);
    // The settings' element type index: 2 inline, anything else external.
    void SetInline(bool inlineElements);

    // Runs the job-file step; the files now in the base folder that the test
    // did not write itself (the job files), sorted.
    std::vector<std::string> Produce();
    // The texts the driver sent to the merge plug-in (its messages).
    std::vector<std::string> DriverTexts();

    vdptest::TempFolder folder_;
    std::string elements_;  // the element folder (also the base folder)
    std::vector<std::string> fontFiles_;
    std::set<std::string> ownFiles_;  // written by the test
};

}  // namespace vesprentest
