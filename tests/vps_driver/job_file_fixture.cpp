/*
 * Implements the job-file test fixture and its helpers. The file helpers read and write whole
 * files, and ReadStream runs the reader script through a shell pipe and parses its JSON summary.
 * SetUp fills the driver's job with fixed values for a three-page postcard job. Tests then add
 * pages, placements, pictures and fonts to the driver's tables. Produce runs the job-file step and
 * returns the new files. TearDown releases the tables and resets the export options, so no test's
 * entries reach the next.
 */
#include "job_file_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/export_settings.h"
#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "job/job_tables.h"
#include "job_file/job_file.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "job_file/job_file_names.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;

// The job's sizes are 16.16 fixed point: 1.0 is 65536, so 612 * kFixedOne is 612 points.
constexpr int32_t kFixedOne = 65536;

// Wraps text in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

ReaderResult ReadStream(const std::string& path, const std::vector<std::string>& arguments) {
    std::string command = "python3 " + Quoted(std::string(VDP_SOURCE_DIR) + "/tests/support/vps_reader.py") + " " +
                          Quoted(path);
    for (const std::string& a : arguments) command.append(" ").append(Quoted(a));
    ReaderResult result;
    // If popen fails, the result keeps exitCode -1, so ok() is false and output is empty.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A reader killed by a signal has no exit status and counts as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The summary is parsed only on success; otherwise output holds the reader's complaint
    // unparsed.
    if (result.exitCode == 0) result.summary.Parse(result.output.c_str());
    return result;
}

void JobFileTest::SetUp() {
    DriverTest::SetUp();
    // Preferences are reset before the job values below, so those values are the ones the test
    // sees.
    vespren::DefaultPrefs();
    elements_ = folder_.path() + "/";
    fs::create_directories(folder_ / "copies");

    // Each test is a job of its own: no job file name of another is taken.
    vespren::ForgetJobFileNames();
    vespren::DriverJob& job = vespren::Job();
    job.automated = 1;
    vespren::StoreJobName(job.jobName, "Postcard");
    SetPath(&job.baseFolder, elements_.c_str());
    SetPath(&job.elementFolder, elements_.c_str());
    std::strcpy(job.documentName, "Postcard merge.lyt");
    PStrFromCStr(job.presetName, "Default");
    job.jobFileFirstRecord = 1;
    // With first record 1 and next output record 4, the file covers records 1 to 3, hence the name
    // Postcard_1-3.vps.
    job.nextOutputRecord = 4;
    job.jobCount = 1;
    job.jobFileStartTime = CurrentTime32();
    job.filesList = AllocHandle(0);
    job.jobFilePages = 3;
    job.totalPageSets = 3;
    job.paperWidth = 612 * kFixedOne;
    job.paperHeight = 792 * kFixedOne;
    job.pageWidth = 432 * kFixedOne;
    job.pageHeight = 288 * kFixedOne;
    job.duplexIndex = 1;
    // Copies two bytes: the newline and its terminator.
    std::memcpy(job.lineEnd, "\n", 2);
    ExportOptions& options = JobExportOptions();
    // Bleeds of 9 points on every side; TearDown resets these options.
    options.bleedTop = options.bleedLeft = options.bleedBottom = options.bleedRight = 9 * kFixedOne;
    SetInline(true);
}

void JobFileTest::TearDown() {
    vespren::ReleaseElementTable(false);
    vespren::ReleasePictureTable(false);
    vespren::ReleasePageTable();
    JobExportOptions() = ExportOptions{};
    DriverTest::TearDown();
}

std::string JobFileTest::Element(const std::string& fileName, const std::string& bytes) {
    WriteFileBytes(elements_ + fileName, bytes);
    // The copy lives in a subfolder, which Produce's non-recursive listing skips, so only the
    // original needs recording in ownFiles_.
    WriteFileBytes(folder_ / ("copies/" + fileName), bytes);
    ownFiles_.insert(elements_ + fileName);
    return elements_ + fileName;
}

int32_t JobFileTest::Page(int32_t booklet, int32_t key, int32_t number, uint8_t pageSkipped, uint8_t bookletSkipped,
                          int32_t firstRecord, int32_t lastRecord) {
    int32_t index = -1;
    // index starts at -1 and is returned as AddPageEntry leaves it.
    vespren::AddPageEntry(booklet, key, number, pageSkipped, bookletSkipped, firstRecord, lastRecord, &index);
    return index;
}

void JobFileTest::Place(int32_t page, const std::string& path, int32_t picture, int32_t offsetX, int32_t offsetY) {
    vespren::AddElementEntry(page, path.c_str(), picture, nullptr, offsetX, offsetY);
}

int32_t JobFileTest::Picture(const std::string& path, int32_t uses) {
    vespren::PictureEntry entry;
    SetPath(&entry.elementPath, path.c_str());
    entry.useCount = uses;
    vespren::Pictures().entries.push_back(entry);
    // The new entry is last, so its index is the count minus one.
    return vespren::Pictures().Count() - 1;
}

void JobFileTest::Font(const std::string& name, const std::string& fileName, const std::string& bytes) {
    WriteFileBytes(elements_ + fileName, bytes);
    fontFiles_.push_back(elements_ + fileName);
    ownFiles_.insert(elements_ + fileName);
    // The node is a zeroed 144-byte block: name at offset 4 (at most 63 bytes), file name at
    // offset 68 (at most 67 bytes), next pointer at offset 136. The limits leave bytes 67 and 135
    // zero, so both strings stay terminated.
    constexpr uint32_t kNodeBytes = 144;
    auto* node = static_cast<uint8_t*>(AllocBlock(kNodeBytes));
    // On failure the assertion returns from Font before the list is touched.
    ASSERT_NE(node, nullptr);
    std::memset(node, 0, kNodeBytes);
    std::memcpy(node + 4, name.data(), std::min<size_t>(name.size(), 63));
    std::memcpy(node + 68, fileName.data(), std::min<size_t>(fileName.size(), 67));
    vespren::DriverJob& job = vespren::Job();
    void** tail = &job.fontListHead;
    while (*tail != nullptr) tail = reinterpret_cast<void**>(static_cast<uint8_t*>(*tail) + 136);
    *tail = node;
    job.fontCount += 1;
}

void JobFileTest::SetInline(bool inlineElements) { vespren::Settings().vps.elementTypeIndex = inlineElements ? 2 : 1; }

std::vector<std::string> JobFileTest::Produce() {
    vespren::ProduceJobFile();
    std::vector<std::string> files;
    // Keeps only regular files the test did not write, so directories such as copies/ drop out.
    // Sorting gives a fixed order.
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        if (entry.is_regular_file() && ownFiles_.count(entry.path().string()) == 0)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ListText(MemHandle list) {
    // A null handle or a null master pointer both give an empty text.
    if (list == nullptr || *list == nullptr) return {};
    return std::string(static_cast<const char*>(*list), static_cast<size_t>(HandleSize(list)));
}

void AddReportEntry(MemHandle* list, const std::string& text) {
    // Raw, as any writer of the list may have left it: TAB, text, CR.
    if (*list == nullptr) *list = AllocHandle(0);
    const std::string entry = "\t" + text + "\r";
    AppendBytesToHandle(entry.data(), *list, static_cast<int32_t>(entry.size()));
}

std::vector<std::string> JobFileTest::DriverTexts() { return Merge().DriverTexts(); }

}  // namespace vesprentest
