// What fails a job file, and that a failed file is neither kept, counted nor
// listed: failing writes and closes, no copy buffer, files that cannot be
// opened or end early, placements that name no file. Also sizes past 4 GiB
// and descriptors that must not pile up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
#include "common/message_table.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "host/session.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file/copy_buffer.h"
#include "settings/driver_settings.h"
#include "zip/zip_file_io.h"
#include "job_file_fixture.h"
#include "kvn/memory_service.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;
using vespren::Job;

std::string MessageText(int32_t message) {
    uint8_t text[256];
    GetMessageText(text, message);
    return std::string(PStrView(text));
}

// --- A runtime that fails one chosen write or close -------------------------------

int gFailWriteAt = 0;
int gFailCloseAt = 0;
int gWrites = 0;
int gCloses = 0;

ssize_t CountedWrite(int descriptor, const void* bytes, size_t count) {
    if (++gWrites == gFailWriteAt) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(descriptor, bytes, count);
}

int CountedClose(int descriptor) {
    const int result = ::close(descriptor);
    if (++gCloses == gFailCloseAt) {
        errno = EIO;
        return -1;
    }
    return result;
}

const FileRuntime kCountingRuntime{::read, CountedWrite, CountedClose};

class JobFileFaultTest : public JobFileTest {
protected:
    void SetUp() override {
        JobFileTest::SetUp();
        Job().errorList = AllocHandle(0);
    }
    void TearDown() override {
        SetFileRuntime(nullptr);
        vespren::SetCopyBufferMemoryReading(nullptr);
        JobFileTest::TearDown();
    }

    // The message was shown and is an error of the job's report: a job
    // that lost a job file does not end with "No errors". A failed system
    // call adds its reason in the system's words.
    void ExpectReported(int32_t message, const std::string& reason = "") {
        const std::string text = MessageText(message) + (reason.empty() ? "" : " (" + reason + ")");
        EXPECT_EQ(DriverTexts(), std::vector<std::string>{text});
        EXPECT_EQ(ListText(Job().errorList), "\t" + text + "\r");
    }

    // The zip container on, the elements in the merge plug-in's work folder
    // with one element file "E.eps" there; the work folder, empty when none.
    std::string ZipWithElementsInTheWorkFolder() {
        Job().createZipContainer = 1;
        vespren::Settings().vps.createZipContainer = 1;
        const std::string work = Merge().WorkFolder();
        if (work.empty()) return work;
        SetPath(&Job().elementFolder, work.c_str());
        WriteFileBytes(work + "/E.eps", "%!PS\n");
        return work;
    }

    // The file failed: message 63, nothing kept, counted or listed; the step
    // still moved the job on.
    void ExpectFailedFile(const std::vector<std::string>& files, int32_t message = 63, const std::string& reason = "") {
        EXPECT_TRUE(files.empty()) << files.front();
        ExpectReported(message, reason);
        EXPECT_EQ(Job().filesWritten, 0);
        EXPECT_EQ(HandleSize(Job().filesList), 0);
        EXPECT_EQ(Job().jobNumber, 1);
        EXPECT_EQ(Job().jobFileFirstRecord, 4);
        EXPECT_EQ(vespren::ElementEntryCount(), 0) << "the tables are emptied after a failure too";
    }
};

struct SeamCase {
    const char* name;
    int failWriteAt;
    int failCloseAt;
    const char* reason;  // the system's words the report carries
};

void PrintTo(const SeamCase& c, std::ostream* out) { *out << c.name; }

class FailingRuntimeTest : public JobFileFaultTest, public ::testing::WithParamInterface<SeamCase> {};

// With one external element the closes come in this order: the element's
// presence check, the job file, the output-time patch.
TEST_P(FailingRuntimeTest, FailsTheFile) {
    SetInline(false);
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"));
    gWrites = gCloses = 0;
    gFailWriteAt = GetParam().failWriteAt;
    gFailCloseAt = GetParam().failCloseAt;
    SetFileRuntime(&kCountingRuntime);
    const std::vector<std::string> files = Produce();
    SetFileRuntime(nullptr);
    ExpectFailedFile(files, 63, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingRuntimeTest,
                         ::testing::Values(SeamCase{"StreamWrite", 1, 0, "No space left on device"},
                                           SeamCase{"PatchWrite", 2, 0, "No space left on device"},
                                           SeamCase{"JobFileClose", 0, 2, "Input/output error"},
                                           SeamCase{"PatchClose", 0, 3, "Input/output error"}),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

int gFailOpenAt = 0;
int gOpens = 0;

int CountedOpen(const char* path, int flags, mode_t mode) {
    if (++gOpens == gFailOpenAt) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

const FileRuntime kFailingOpen{::read, ::write, nullptr, CountedOpen};

// The create is the first open, the job file's own open the second: the
// empty file goes, and it is neither counted nor listed.
TEST_F(JobFileFaultTest, FileThatCannotBeOpenedIsReportedDeletedAndNotCounted) {
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"));
    gOpens = 0;
    gFailOpenAt = 2;
    SetFileRuntime(&kFailingOpen);
    const std::vector<std::string> files = Produce();
    SetFileRuntime(nullptr);
    ExpectFailedFile(files, 7, "Permission denied");
}

TEST_F(JobFileFaultTest, FileThatCannotBeCreatedIsReportedAndNotCounted) {
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"));
    SetPath(&Job().baseFolder, (folder_ / "missing/").c_str());
    EXPECT_TRUE(Produce().empty());
    ExpectReported(5, "No such file or directory");
    EXPECT_EQ(Job().filesWritten, 0);
    EXPECT_EQ(Job().jobNumber, 1);
}

// A container that cannot be built (a full disk): the job file and the
// external element files it names are kept in the job folder, where a job
// without a container has them, and the report says where the job file is.
TEST_F(JobFileFaultTest, AFailedContainerKeepsTheJobFileAndItsElementsInTheJobFolder) {
    SetInline(false);
    const std::string work = ZipWithElementsInTheWorkFolder();
    ASSERT_FALSE(work.empty());
    WriteFileBytes(work + "/S.eps", "%!PS\n");
    const int32_t shared = Picture(work + "/S.eps", 2);
    const int32_t page = Page(0, 1, 0);
    Place(page, work + "/S.eps", shared);
    Place(page, work + "/E.eps");
    Place(page, work + "/S.eps", shared);
    static const vespren::ZipFileCalls failingWrites{
        ::read, [](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }, ::pwrite};
    vespren::SetZipFileCalls(&failingWrites);
    const std::vector<std::string> files = Produce();
    vespren::SetZipFileCalls(nullptr);
    vespren::Settings().vps.createZipContainer = 0;

    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[0]).filename(), "E.eps");
    EXPECT_EQ(fs::path(files[1]).extension(), ".vps");
    EXPECT_EQ(fs::path(files[2]).filename(), "S.eps");
    const ReaderResult read = ReadStream(files[1], {"--external-dir", folder_.path()});
    EXPECT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(ListText(Job().errorList),
              "\t" + MessageText(39) + " (No space left on device)\r\tNo container holds the job file; it was kept as " +
                  files[1] + "\r");
}

// The container fails and the job folder is gone as well: the job file can
// be kept nowhere that outlives the run, so the report names no path in the
// work folder (deleted when the run ends) but says the job file is lost.
TEST_F(JobFileFaultTest, AJobFileKeptNowhereIsReportedLostWithoutAPath) {
    const std::string work = ZipWithElementsInTheWorkFolder();
    ASSERT_FALSE(work.empty());
    Place(Page(0, 1, 0), work + "/E.eps");
    static const vespren::ZipFileCalls failingWrites{
        ::read, [](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }, ::pwrite};
    vespren::SetZipFileCalls(&failingWrites);
    SetPath(&Job().baseFolder, (folder_ / "removed/").c_str());
    Produce();
    vespren::SetZipFileCalls(nullptr);
    vespren::Settings().vps.createZipContainer = 0;
    const std::string errors = ListText(Job().errorList);
    EXPECT_EQ(errors.find("kept as"), std::string::npos) << errors;
    EXPECT_NE(errors.find("No container holds the job file, and it could not be kept outside the work folder"),
              std::string::npos)
        << errors;
}

// --- Memory ------------------------------------------------------------------------

int32_t LowMemory() { return 300'000; }
int32_t AmpleMemory() { return 64 * 1024 * 1024; }

TEST_F(JobFileFaultTest, NoCopyBufferAlertsAndFailsTheFile) {
    Place(Page(0, 1, 0), Element("E.eps", std::string(200'001, 'e')));
    vespren::SetCopyBufferMemoryReading(LowMemory);
    const std::vector<std::string> files = Produce();
    ExpectFailedFile(files);
    std::vector<std::string> alerts;
    for (const host::AlertRecord& a : Host().Alerts())
        if (a.kind == host::CAlert::Kind::Error) alerts.push_back(a.text);
    EXPECT_EQ(alerts, std::vector<std::string>{"Error: There is not enough memory available to process the PPML job. "
                                               "Bytes requested:200001 MaxBlock:300000"});
}

// Elements that each fit the output buffer never need the copy buffer, also
// when the buffer has too little room left for the next one: too little
// memory for a copy buffer does not fail such a file.
TEST_F(JobFileFaultTest, ElementsThatFitTheOutputBufferNeedNoCopyBuffer) {
    const int32_t page = Page(0, 1, 0);
    for (const char* name : {"A.eps", "B.eps", "C.eps"}) Place(page, Element(name, std::string(30'000, 'e')));
    vespren::SetCopyBufferMemoryReading(LowMemory);
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(DriverTexts());
    const ReaderResult read = ReadStream(files[0]);
    ASSERT_TRUE(read.ok()) << read.output;
    ASSERT_EQ(read.summary["definitions"].Size(), 3u);
    for (const auto& definition : read.summary["definitions"].GetArray())
        EXPECT_EQ(definition["length"].GetInt64(), 30'000);
    for (const host::AlertRecord& a : Host().Alerts()) EXPECT_NE(a.kind, host::CAlert::Kind::Error) << a.text;
}

// The buffer is as large as the request when memory allows, three quarters
// of the available memory at most, halved while allocations fail, and never
// below 100,000 bytes.
struct BufferCase {
    const char* name;
    int32_t (*reading)();
    int64_t request;
    int failOnce;  // fail the next allocation only
    int failAll;   // fail every allocation from now on
    int32_t size;  // 0: no block
};

void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.name; }

int32_t TwoMegabytes() { return 2'000'000; }

class CopyBufferTest : public JobFileFaultTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(CopyBufferTest, SizesTheBuffer) {
    const BufferCase& c = GetParam();
    vespren::SetCopyBufferMemoryReading(c.reading);
    host::InterfacePtr<kvn::IKVNMemoryControl> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORYCONTROL);
    ASSERT_TRUE(memory);
    if (c.failOnce != 0) memory->FailAllocation(1);
    if (c.failAll != 0) memory->FailAllocationsFrom(1);
    int32_t size = -1;
    BlockOwner block(vespren::AllocCopyBuffer(&size, c.request));
    memory->FailAllocation(0);
    memory->FailAllocationsFrom(0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(block.get() != nullptr, c.size != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBufferTest,
    ::testing::Values(BufferCase{"AsLargeAsTheRequest", AmpleMemory, 4096, 0, 0, 4096},
                      BufferCase{"ThreeQuartersOfTheMemory", TwoMegabytes, int64_t{1} << 33, 0, 0, 1'500'000},
                      BufferCase{"HalvedOnceWhenAnAllocationFails", AmpleMemory, 300'000, 1, 0, 150'000},
                      BufferCase{"NoneBelowTheMinimum", AmpleMemory, 300'000, 0, 1, 0},
                      BufferCase{"NoneWhenAQuarterIsBelowTheMinimum", LowMemory, 1000, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// --- Placements that name no usable file ---------------------------------------------

TEST_F(JobFileFaultTest, MissingExternalElementFailsTheFile) {
    SetInline(false);
    const int32_t page = Page(0, 1, 0);
    Place(page, Element("E.eps", "%!PS\n"));
    Place(page, folder_ / "never_copied.eps");
    ExpectFailedFile(Produce());
}

TEST_F(JobFileFaultTest, UnopenableInlineElementFailsTheFile) {
    Place(Page(0, 1, 0), folder_ / "gone.eps");
    ExpectFailedFile(Produce());
}

// A pending picture that never got its element leaves an empty path.
TEST_F(JobFileFaultTest, PlacementWithoutAnElementPathFailsTheFile) {
    const int32_t page = Page(0, 1, 0);
    Place(page, Element("E.eps", "%!PS\n"));
    Place(page, "");
    ExpectFailedFile(Produce());
}

// The picture names its element, but the placement itself names nothing.
TEST_F(JobFileFaultTest, PlacementOfASharedPictureWithoutItsPathFailsTheFile) {
    const std::string shared = Element("S.eps", "%!PS\n");
    const int32_t picture = Picture(shared, 2);
    const int32_t page = Page(0, 1, 0);
    Place(page, shared, picture);
    Place(page, "", picture);
    ExpectFailedFile(Produce());
}

TEST_F(JobFileFaultTest, SharedPictureWithoutAnElementPathFailsTheFile) {
    vespren::PictureEntry entry;
    entry.useCount = 2;
    vespren::Pictures().entries.push_back(entry);
    const int32_t page = Page(0, 1, 0);
    Place(page, "", 0);
    Place(page, "", 0);
    ExpectFailedFile(Produce());
}

// --- Copies that come up short ------------------------------------------------------------

int gShortReadDescriptor = -1;

// Reads of the marked descriptor stop 10 bytes early: the file shrank after
// it was sized.
ssize_t ShortRead(int descriptor, void* buffer, size_t count) {
    if (descriptor != gShortReadDescriptor) return ::read(descriptor, buffer, count);
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    ::lseek(descriptor, at, SEEK_SET);
    if (at >= size - 10) return 0;
    return ::read(descriptor, buffer, std::min<size_t>(count, static_cast<size_t>(size - 10 - at)));
}

ssize_t MarkingRead(int descriptor, void* buffer, size_t count) {
    // The element is the only file read: mark it at its first read.
    if (gShortReadDescriptor < 0) gShortReadDescriptor = descriptor;
    return ShortRead(descriptor, buffer, count);
}

const FileRuntime kShortReads{MarkingRead, ::write, nullptr};

struct ShortCase {
    const char* name;
    size_t bytes;
};

void PrintTo(const ShortCase& c, std::ostream* out) { *out << c.name; }

class ShortCopyTest : public JobFileFaultTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortCopyTest, FailsTheFile) {
    Place(Page(0, 1, 0), Element("E.eps", std::string(GetParam().bytes, 's')));
    gShortReadDescriptor = -1;
    SetFileRuntime(&kShortReads);
    const std::vector<std::string> files = Produce();
    SetFileRuntime(nullptr);
    ExpectFailedFile(files);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortCopyTest,
                         ::testing::Values(ShortCase{"IntoTheOutputBuffer", 1000},
                                           ShortCase{"ThroughTheCopyBuffer", 300'000}),
                         [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

// --- Sizes past 4 GiB ---------------------------------------------------------------------

// Writes runs of zero bytes as holes, so a job file of more than 4 GiB costs
// no disk; counts every byte.
int64_t gBytesWritten = 0;

ssize_t HoleWrite(int descriptor, const void* bytes, size_t count) {
    static const std::vector<uint8_t> zeros(kFilePieceBytes, 0);
    gBytesWritten += static_cast<int64_t>(count);
    if (count == zeros.size() && std::memcmp(bytes, zeros.data(), count) == 0)
        return ::lseek(descriptor, static_cast<off_t>(count), SEEK_CUR) < 0 ? -1 : static_cast<ssize_t>(count);
    return ::write(descriptor, bytes, count);
}

// Reads of a sparse file give zeros without the kernel copying them: the
// file's position moves as a read's would.
ssize_t ZeroRead(int descriptor, void* buffer, size_t count) {
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    const size_t n = at >= size ? 0 : std::min<size_t>(count, static_cast<size_t>(size - at));
    ::lseek(descriptor, at + static_cast<off_t>(n), SEEK_SET);
    std::memset(buffer, 0, n);
    return static_cast<ssize_t>(n);
}

const FileRuntime kHoleWrites{ZeroRead, HoleWrite, nullptr};

int32_t MegabyteOfMemory() { return 1'000'000; }

TEST_F(JobFileFaultTest, ElementOfMoreThan4GiBIsSizedAndCopiedWhole) {
    constexpr int64_t kElementBytes = (int64_t{1} << 32) + 7;
    const std::string element = Element("big.eps", "");
    ASSERT_EQ(::truncate(element.c_str(), kElementBytes), 0);
    Place(Page(0, 1, 0), element);
    vespren::SetCopyBufferMemoryReading(MegabyteOfMemory);
    gBytesWritten = 0;
    SetFileRuntime(&kHoleWrites);
    const std::vector<std::string> files = Produce();
    SetFileRuntime(nullptr);
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(DriverTexts());
    // The stream's bytes, then the patch's "%%" and TAB (no time passed).
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(files[0])), gBytesWritten - 3);
    const ReaderResult read = ReadStream(files[0]);
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(read.summary["definitions"][0]["length"].GetInt64(), kElementBytes);
    EXPECT_GT(read.summary["size"].GetInt64(), kElementBytes);
    fs::remove(files[0]);
}

// --- Descriptors -------------------------------------------------------------------------------

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(JobFileFaultTest, FontsAndElementsLeaveNoDescriptorsOpen) {
    Font("Serif Pro", "serif.pfa", "%!PS-AdobeFont-1.0: SerifPro\n");
    const int before = OpenDescriptors();
    std::vector<std::string> files;
    for (int i = 0; i < 100; ++i) {
        Job().nextOutputRecord = 4 + i;
        std::string name = std::to_string(i);
        name.append(".eps");
        Place(Page(0, 1, 0), Element(name, "%!PS\n"));
        files = Produce();
    }
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(files.size(), 100u);
    EXPECT_EQ(Job().filesWritten, 100);
    const ReaderResult read = ReadStream(files.back(), {"--font", fontFiles_[0]});
    EXPECT_TRUE(read.ok()) << read.output;
}

TEST_F(JobFileFaultTest, FontThatCannotBeOpenedFailsTheFile) {
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"));
    Font("Serif Pro", "serif.pfa", "%!PS-AdobeFont-1.0: SerifPro\n");
    fs::remove(fontFiles_[0]);
    ExpectFailedFile(Produce());
}

// A pipe where a font file should be would hold the job for ever once read:
// the font is left out with a message, and the job file is written.
TEST_F(JobFileFaultTest, FontThatIsAPipeIsLeftOutWithAMessage) {
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"));
    Font("Piped", "piped.pfa", "");
    Font("Mono", "mono.pfa", "%!PS-AdobeFont-1.0: Mono\n/Mono def\n");
    fs::remove(fontFiles_[0]);
    ASSERT_EQ(::mkfifo(fontFiles_[0].c_str(), 0600), 0);  // no writer ever comes
    AddReportEntry(&Job().errorList, "Earlier");
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Job().filesWritten, 1);
    const std::string left = "The font file \"" + fontFiles_[0] + "\" is not a regular file and was left out";
    const std::vector<std::string> texts = DriverTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(left, 0), 0u) << texts[0];
    const std::string errors(static_cast<const char*>(*Job().errorList), static_cast<size_t>(HandleSize(Job().errorList)));
    EXPECT_NE(errors.find("\t" + left), std::string::npos) << errors;
    EXPECT_NE(ReadFileBytes(files[0]).find("%!PS-AdobeFont-1.0: Mono\n/Mono def\n"), std::string::npos);
}

}  // namespace
}  // namespace vesprentest
