// Delivery of a written job file: left in place, copied into the destination
// folder, packed into a zip container first, or spooled to a print queue
// (through a fake queue here; tests/vps_driver/cups_delivery_test.cpp uses a
// real one); and always 1252 to the merge plug-in with its six arguments.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include <cups/cups.h>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
#include "common/message_table.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "delivery/deliver_job.h"
#include "delivery/print_queue.h"
#include "delivery/spool_to_printer.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "job/job_tables.h"
#include "settings/driver_settings.h"
#include "support/file_bytes.h"
#include "support/python_check.h"
#include "support/temp_folder.h"
#include "support/test_cupsd.h"
#include "zip/zip_container.h"
#include "zip/zip_file_io.h"

namespace {

namespace fs = std::filesystem;
using vespren::DriverJob;
using vespren::Job;
using vespren::Settings;

using vdptest::ReadFileBytes;
using vdptest::WriteFileBytes;

// Fetches the text of message index into a field-sized buffer and copies it out, so tests can look
// for it in the error list and the driver texts.
std::string MessageText(int32_t index) {
    uint8_t text[kPStringFieldSize];
    return std::string(PStrView(GetMessageText(text, index)));
}

// --- A print queue that records what it is given ------------------------------

struct QueueLog {
    // The name given to the last Open.
    std::string opened;
    std::string title;
    bool raw = false;
    int starts = 0;
    // The size of each accepted write; bytes holds their contents joined in order.
    std::vector<size_t> writes;
    std::string bytes;
    int ends = 0;
    int cancels = 0;
    // Failures to make.
    bool failOpen = false;
    bool failStart = false;
    // Compared with the count of accepted writes before this one, so 1 lets the first write
    // through and refuses the second; -1 never matches.
    int failWrite = -1;  // index of the write that fails
    bool failEnd = false;
};
// Global because the factory takes no arguments: every FakeQueue it makes reports here, and SetUp
// resets it before each test.
QueueLog gQueue;

class FakeQueue final : public vespren::PrintQueue {
public:
    bool Open(const char* name) override {
        gQueue.opened = name;
        // Fails when told to and also for an empty name.
        return !gQueue.failOpen && name[0] != '\0';
    }
    bool StartDocument(const char* title, bool raw) override {
        ++gQueue.starts;
        gQueue.title = title;
        gQueue.raw = raw;
        return !gQueue.failStart;
    }
    bool Write(const void* bytes, size_t count) override {
        // A refused write is not recorded, so writes and bytes hold only what was accepted.
        if (static_cast<int>(gQueue.writes.size()) == gQueue.failWrite) return false;
        gQueue.writes.push_back(count);
        gQueue.bytes.append(static_cast<const char*>(bytes), count);
        return true;
    }
    bool EndDocument() override {
        ++gQueue.ends;
        return !gQueue.failEnd;
    }
    void CancelDocument() override { ++gQueue.cancels; }
};

// Handed to SetPrintQueueFactory; each queue made shares gQueue.
std::unique_ptr<vespren::PrintQueue> MakeFakeQueue() { return std::make_unique<FakeQueue>(); }

// Reads through the file layer that fail from the given read on.
int gReadsBeforeFailure = -1;
// gReadsBeforeFailure counts reads still let through: -1 never fails, 0 fails now with EIO, 1 lets
// one read through and fails every later one.
ssize_t FailingRead(int fd, void* buffer, size_t count) {
    if (gReadsBeforeFailure == 0) {
        errno = EIO;
        return -1;
    }
    // The count stops at 0, so once failing, every later read fails too.
    if (gReadsBeforeFailure > 0) --gReadsBeforeFailure;
    return ::read(fd, buffer, count);
}

// Gives each test a job with an empty error list, a base folder, printer "Press 1", a 3000-byte
// job file named Mailing.vps and no zip container, with a fake print queue; TearDown undoes it
// all.
class DeliveryTest : public vesprentest::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // Saved before any change, so TearDown can restore the settings other tests expect.
        savedSettings_ = Settings().vps;
        gQueue = QueueLog{};
        vespren::SetPrintQueueFactory(MakeFakeQueue);
        fs::create_directories(folder_ / "work");
        fs::create_directories(folder_ / "base");
        DriverJob& job = Job();
        job.errorList = AllocHandle(0);
        // The base folder is given with a trailing slash; containers are expected directly in it,
        // e.g. base/Mailing.zip.
        SetPath(&job.baseFolder, (folder_ / "base/").c_str());
        PStrFromCStr(job.printerName, "Press 1");
        job.printerSpoolFlag = 1;
        SetJobFile("Mailing.vps", std::string(3000, 'v'));
        // Defaults each test may change: no container, destination index 1 and an empty
        // destination folder.
        vespren::VpsSettings& vps = Settings().vps;
        vps.createZipContainer = 0;
        vps.destinationIndex = 1;
        vps.destinationFolder[0] = '\0';
        vps.elementTypeIndex = 0;
    }
    void TearDown() override {
        vespren::SetPrintQueueFactory(nullptr);
        vespren::SetZipFileCalls(nullptr);
        // nullptr returns the file layer, zip file calls and print queue factory to their ordinary
        // calls before the next test.
        SetFileRuntime(nullptr);
        Settings().vps = savedSettings_;
        DriverJob& job = Job();
        FreeHandle(job.errorList);
        job.errorList = nullptr;
        FreePath(&job.baseFolder);
        vespren::FreeFontList(job, false);
        vespren::ReleasePictureTable(false);
        vespren::ReleaseElementTable(false);
        // The base fixture is torn down last, after the job's handles and tables are freed.
        DriverTest::TearDown();
    }

    // The job file as the job-file step leaves it: written under `written`
    // (its name's non-ASCII characters replaced when zipping), named `name`.
    void SetJobFile(const std::string& name, const std::string& content, const std::string& written = "") {
        // jobFile_ is the file actually on disk, while the job's path carries name. When written
        // differs, e.g. SetJobFile("Mailing-é.vps", text, "Mailing-_.vps"), the disk holds
        // work/Mailing-_.vps and the job's path names work/Mailing-é.vps.
        jobFile_ = folder_ / ("work/" + (written.empty() ? name : written));
        WriteFileBytes(jobFile_, content);
        SetPath(&Job().jobFilePath, (folder_ / ("work/" + name)).c_str());
    }
    void SetDestination(int32_t index, const std::string& folder) {
        Settings().vps.destinationIndex = index;
        // At most size minus one bytes are copied, so a longer folder name is cut.
        std::strncpy(Settings().vps.destinationFolder, folder.c_str(), sizeof Settings().vps.destinationFolder - 1);
    }
    std::string Errors() const {
        const MemHandle list = Job().errorList;
        // The error list's bytes as they stand; empty when nothing was listed.
        return std::string(static_cast<const char*>(*list), static_cast<size_t>(HandleSize(list)));
    }
    // True only when the message text reached both a driver text sent to the merge plug-in and the
    // job's error list.
    bool Said(int32_t message) {
        const std::string text = MessageText(message);
        bool sent = false;
        for (const std::string& t : Merge().DriverTexts()) sent = sent || t.find(text) != std::string::npos;
        return sent && Errors().find(text) != std::string::npos;
    }
    // Expects exactly one delivery report; with none it returns a default report, so the field
    // checks that follow fail rather than read past an empty vector.
    kvn::DeliveryReport OnlyReport() {
        const auto reports = Merge().Deliveries();
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? kvn::DeliveryReport{} : reports.back();
    }

    vdptest::TempFolder folder_;
    std::string jobFile_;
    vespren::VpsSettings savedSettings_{};
};

// --- Staying, copying --------------------------------------------------------------

TEST_F(DeliveryTest, OtherIndexesLeaveTheFileWhereItWasWritten) {
    // Each index here neither copies nor spools; the records are cleared each round so OnlyReport
    // sees this round's delivery alone.
    for (int32_t index : {0, 1, 4}) {
        Merge().ClearRecords();
        SetDestination(index, folder_ / "base");
        EXPECT_EQ(vespren::DeliverJob(), 0);
        const kvn::DeliveryReport report = OnlyReport();
        EXPECT_EQ(report.jobFileName, "Mailing.vps");
        EXPECT_EQ(report.second, "");
        EXPECT_EQ(report.third, "");
        EXPECT_TRUE(report.hasSource);
        EXPECT_EQ(report.source, jobFile_);
        EXPECT_FALSE(report.hasDelivered);
        EXPECT_EQ(report.printerName, "");
        EXPECT_FALSE(fs::exists(folder_ / "base/Mailing.vps"));
    }
    // After all three rounds the job file is still where it was written and no delivery path or
    // container was set.
    EXPECT_TRUE(fs::exists(jobFile_));
    EXPECT_EQ(Job().deliveryPath, nullptr);
    EXPECT_EQ(Job().containerBuilt, 0);
}

TEST_F(DeliveryTest, FolderDeliveryCopiesAndKeepsTheSource) {
    SetDestination(vespren::kDestinationFolder, folder_ / "base");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    EXPECT_EQ(ReadFileBytes(folder_ / "base/Mailing.vps"), ReadFileBytes(jobFile_));
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_EQ(report.source, jobFile_);
    EXPECT_TRUE(report.hasDelivered);
    EXPECT_EQ(report.delivered, folder_ / "base/Mailing.vps");
    EXPECT_EQ(Errors(), "");
}

// Destination and source are one folder: the report names the job file itself, and its 3000 bytes
// are untouched rather than copied onto themselves.
TEST_F(DeliveryTest, TheSameFolderMakesNoCopy) {
    SetDestination(vespren::kDestinationFolder, folder_ / "work");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_EQ(report.delivered, jobFile_);
    EXPECT_EQ(report.source, jobFile_);
    EXPECT_EQ(ReadFileBytes(jobFile_), std::string(3000, 'v'));
}

// The destination is a symbolic link to the work folder; it counts as the same folder, so the
// delivered path is the job file's own path, not one through the link.
TEST_F(DeliveryTest, AFolderThatReachesTheFileAnotherWayCountsAsThere) {
    fs::create_directory_symlink(folder_ / "work", folder_ / "link");
    SetDestination(vespren::kDestinationFolder, folder_ / "link");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_EQ(report.delivered, jobFile_);
    EXPECT_EQ(ReadFileBytes(jobFile_), std::string(3000, 'v'));
    EXPECT_EQ(Errors(), "");
}

// A nonzero result with message 46 listed; the report keeps its source but no delivered path.
TEST_F(DeliveryTest, AMissingFolderIsListedAndTheJobGoesOn) {
    SetDestination(vespren::kDestinationFolder, folder_ / "nowhere");
    EXPECT_NE(vespren::DeliverJob(), 0);
    EXPECT_TRUE(Said(46));
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_TRUE(report.hasSource);
    EXPECT_FALSE(report.hasDelivered);
    EXPECT_TRUE(fs::exists(jobFile_));
}

// A folder not named from the root would be taken from the server's working
// folder: refused like a missing one, listed, and no copy is made there.
TEST_F(DeliveryTest, AnEmptyOrRelativeFolderIsNoDestination) {
    // Covers an empty folder name and two relative ones; each would resolve in the working folder
    // set below.
    for (const char* destination : {"", "relative_dest", "./relative_dest"}) {
        SCOPED_TRACE(std::string("destination \"") + destination + "\"");
        Merge().ClearRecords();
        // The comma operator frees the old list first, then a fresh empty one is assigned, so Said
        // looks at this round only.
        Job().errorList = (FreeHandle(Job().errorList), AllocHandle(0));
        // Created so that a copy made relative to the working folder would have somewhere to land
        // and be seen.
        fs::create_directories(folder_ / "relative_dest");  // where such a copy would land
        const fs::path before = fs::current_path();
        // The working folder becomes folder_, so "" would put the copy at folder_/Mailing.vps and
        // the relative names at folder_/relative_dest/Mailing.vps; it is restored straight after
        // DeliverJob.
        fs::current_path(folder_.path());
        SetDestination(vespren::kDestinationFolder, destination);
        EXPECT_NE(vespren::DeliverJob(), 0);
        fs::current_path(before);
        EXPECT_TRUE(Said(46));
        EXPECT_FALSE(fs::exists(folder_ / "Mailing.vps"));
        EXPECT_FALSE(fs::exists(folder_ / "relative_dest/Mailing.vps"));
        EXPECT_FALSE(OnlyReport().hasDelivered);
        EXPECT_TRUE(fs::exists(jobFile_));
    }
}

// --- Zip container -------------------------------------------------------------------

TEST_F(DeliveryTest, TheContainerIsWhatIsCopied) {
    Settings().vps.createZipContainer = 1;
    fs::create_directories(folder_ / "dest");
    SetDestination(vespren::kDestinationFolder, folder_ / "dest");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    EXPECT_EQ(Job().containerBuilt, 1);
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_EQ(report.jobFileName, "Mailing.vps");
    // The container is built in the base folder first, then copied, so source and delivered
    // differ.
    EXPECT_EQ(report.source, folder_ / "base/Mailing.zip");
    EXPECT_EQ(report.delivered, folder_ / "dest/Mailing.zip");

    fs::create_directories(folder_ / "out");
    int status = -1;
    // The checks below read its output as JSON with the entry names and a testzip value, and read
    // entry 0's bytes from out/0.
    const std::string said =
        vdptest::RunPythonCheck("zip_headers.py", {folder_ / "dest/Mailing.zip", folder_ / "out"}, &status);
    ASSERT_EQ(status, 0) << said;
    rapidjson::Document json;
    json.Parse(said.c_str());
    ASSERT_EQ(json["names"].Size(), 1u);
    EXPECT_STREQ(json["names"][0].GetString(), "Mailing.vps");
    // A null testzip means no entry was found bad.
    EXPECT_TRUE(json["testzip"].IsNull());
    EXPECT_EQ(ReadFileBytes(folder_ / "out/0"), ReadFileBytes(jobFile_));
}

// As a job runs: the job file is written in the merge plug-in's work folder
// and deleted after delivery; the stand-in keeps a copy as 1252 arrives, so
// the container's entry can be compared with the job file it packed.
TEST_F(DeliveryTest, TheContainerHoldsTheJobFileTheMergePlugInSaw) {
    // Unlike the tests above, the job file lives in the merge plug-in's own work folder, as a real
    // job would leave it.
    Settings().vps.createZipContainer = 1;
    const std::string work = Merge().WorkFolder();
    ASSERT_FALSE(work.empty());
    const std::string jobFile = work + "/Postcard_1-5.vps";
    WriteFileBytes(jobFile, "%!VPS-1.5\n" + std::string(20000, 'p'));
    SetPath(&Job().jobFilePath, jobFile.c_str());
    fs::create_directories(folder_ / "kept");
    fs::create_directories(folder_ / "dest");
    Merge().SetWorkFolderKeeper(folder_ / "kept");
    SetDestination(vespren::kDestinationFolder, folder_ / "dest");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    Merge().SetWorkFolderKeeper("");
    ASSERT_EQ(Job().containerBuilt, 1);
    // Removed before the container is checked, so the check cannot lean on the job file still
    // existing.
    fs::remove(jobFile);  // the job-file step's clean-up once the container holds it

    const std::string container = folder_ / "dest/Postcard_1-5.zip";
    // unzip -tq tests each entry's CRC quietly; stderr is merged into the pipe so its complaints
    // show in a failure message.
    FILE* pipe = popen(("unzip -tq '" + container + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    std::string said;
    while (fgets(line, sizeof line, pipe) != nullptr) said += line;
    EXPECT_EQ(pclose(pipe), 0) << said;
    fs::create_directories(folder_ / "out");
    int status = -1;
    said = vdptest::RunPythonCheck("zip_headers.py", {container, folder_ / "out"}, &status);
    ASSERT_EQ(status, 0) << said;
    // Compared with the kept copy, since the job file itself was removed above.
    EXPECT_EQ(ReadFileBytes(folder_ / "out/0"), ReadFileBytes(folder_ / "kept/Postcard_1-5.vps"));
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_EQ(report.jobFileName, "Postcard_1-5.vps");
    EXPECT_EQ(report.source, folder_ / "base/Postcard_1-5.zip");
    EXPECT_EQ(report.delivered, container);
    EXPECT_EQ(report.printerName, "");
}

TEST_F(DeliveryTest, AContainerThatFailsIsNeitherDeliveredNorKept) {
    Settings().vps.createZipContainer = 1;
    fs::create_directories(folder_ / "dest");
    SetDestination(vespren::kDestinationFolder, folder_ / "dest");
    // The three calls in order: plain reads, a write that always fails with ENOSPC, and positioned
    // writes; static so it outlives the calls until TearDown resets it.
    static const vespren::ZipFileCalls failingWrites{
        ::read, [](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }, ::pwrite};
    vespren::SetZipFileCalls(&failingWrites);
    EXPECT_NE(vespren::DeliverJob(), 0);
    EXPECT_EQ(Job().containerBuilt, 0);
    EXPECT_TRUE(Said(39));
    // The listed line carries the message text followed by the system's text for ENOSPC in
    // parentheses.
    EXPECT_NE(Errors().find(MessageText(39) + " (No space left on device)"), std::string::npos) << Errors();
    // The unfinished container is gone from the base folder and never reached the destination.
    EXPECT_FALSE(fs::exists(folder_ / "base/Mailing.zip"));
    EXPECT_FALSE(fs::exists(folder_ / "dest/Mailing.zip"));
    const kvn::DeliveryReport report = OnlyReport();
    EXPECT_FALSE(report.hasSource);
    EXPECT_FALSE(report.hasDelivered);
    EXPECT_TRUE(fs::exists(jobFile_));
}

// A site that marks a container read-only keeps it: the job's container
// fails with its error line, and the job file stays where it was written.
TEST_F(DeliveryTest, AContainerMarkedReadOnlyIsNotReplaced) {
    Settings().vps.createZipContainer = 1;
    const std::string container = folder_ / "base/Mailing.zip";
    WriteFileBytes(container, "the site's own");
    // Read permission only, for owner and group: the container cannot be opened for writing by its
    // owner.
    fs::permissions(container, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_NE(vespren::DeliverJob(), 0);
    EXPECT_EQ(Job().containerBuilt, 0);
    EXPECT_TRUE(Said(39));
    // The site's bytes are unchanged and the report has no source, since no container was made.
    EXPECT_EQ(ReadFileBytes(container), "the site's own");
    EXPECT_FALSE(OnlyReport().hasSource);
    EXPECT_EQ(ReadFileBytes(jobFile_), std::string(3000, 'v'));
}

TEST_F(DeliveryTest, AJobFileNamedLikeAContainerKeepsItsName) {
    // Base folder = work folder and a job file already named ".zip": only a
    // job file's own extension gives way to ".zip", so the container never
    // lands on the job file it packs.
    Settings().vps.createZipContainer = 1;
    // Base folder and work folder are the same here, so the container would land in the job file's
    // own folder.
    SetPath(&Job().baseFolder, (folder_ / "work/").c_str());
    SetJobFile("Mailing.zip", "the job file itself");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    EXPECT_EQ(Job().containerBuilt, 1);
    EXPECT_EQ(ReadFileBytes(jobFile_), "the job file itself");
    // "Mailing.zip" gains ".zip" rather than being replaced, so the container is Mailing.zip.zip
    // beside the job file.
    EXPECT_EQ(OnlyReport().source, folder_ / "work/Mailing.zip.zip");
}

TEST_F(DeliveryTest, NonAsciiCharactersAreReplacedInTheFileNameOnly) {
    Settings().vps.createZipContainer = 1;
    // The folder keeps its two-byte UTF-8 character; only the file name is changed.
    const std::string base = folder_ / "B\xC3\xA4se/";  // "Bäse": a folder that exists as it is
    fs::create_directories(base);
    SetPath(&Job().baseFolder, base.c_str());
    // The two-byte "é" became a single "_" on disk, and the container is named from the name as
    // written.
    SetJobFile("Mailing-\xC3\xA9.vps", "accented job", "Mailing-_.vps");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    EXPECT_EQ(Job().containerBuilt, 1);
    const kvn::DeliveryReport report = OnlyReport();
    // The report still carries the name as the job knows it.
    EXPECT_EQ(report.jobFileName, "Mailing-\xC3\xA9.vps");
    EXPECT_EQ(report.source, base + "Mailing-_.zip");
    EXPECT_TRUE(fs::exists(base + "Mailing-_.zip"));
}

TEST_F(DeliveryTest, ExternalElementsFollowTheJobFileInListOrder) {
    Settings().vps.createZipContainer = 1;
    Settings().vps.elementTypeIndex = 1;
    DriverJob& job = Job();
    fs::create_directories(folder_ / "elements");
    SetPath(&job.elementFolder, (folder_ / "elements").c_str());
    // Missing.otf is in the list but never written below, so it has no file to pack.
    const char* fonts[] = {"Minion.otf", "Missing.otf", "Myriad.pfb"};
    // link starts at the head field and then moves to each node's next-pointer slot, so the nodes
    // chain in array order; the last node's next stays null from the memset.
    void** link = &job.fontListHead;
    for (const char* font : fonts) {
        // Each node is a zeroed 144-byte block with the font's name at byte 68 and the next node's
        // address at byte 136.
        auto* node = static_cast<uint8_t*>(AllocBlock(144));
        std::memset(node, 0, 144);
        std::strcpy(reinterpret_cast<char*>(node + 68), font);
        *link = node;
        link = reinterpret_cast<void**>(node + 136);
        ++job.fontCount;
    }
    for (const char* file : {"Minion.otf", "Myriad.pfb", "pic0.eps", "pic1.eps", "e1.eps", "e2.eps"})
        WriteFileBytes(folder_ / (std::string("elements/") + file), file);
    auto& pictures = vespren::Pictures().entries;
    pictures.resize(2);
    SetPath(&pictures[0].elementPath, (folder_ / "elements/pic0.eps").c_str());
    // pic0 is used twice and pic1 once, the split that decides which pictures are packed by
    // themselves.
    pictures[0].useCount = 2;
    SetPath(&pictures[1].elementPath, (folder_ / "elements/pic1.eps").c_str());
    pictures[1].useCount = 1;
    auto& elements = vespren::Elements().entries;
    elements.resize(4);
    const char* elementFiles[] = {"pic0.eps", "e1.eps", "e2.eps", "gone.eps"};
    // Element 0 places pic0, element 1 places pic1, elements 2 and 3 place no picture; gone.eps
    // has no file.
    const int32_t pictureOf[] = {0, 1, -1, -1};
    for (size_t i = 0; i < 4; ++i) {
        SetPath(&elements[i].elementPath, (folder_ / (std::string("elements/") + elementFiles[i])).c_str());
        elements[i].pictureIndex = pictureOf[i];
    }
    EXPECT_EQ(vespren::DeliverJob(), 0);
    int status = -1;
    // Without an output folder only the names are read, in the container's order.
    const std::string said = vdptest::RunPythonCheck("zip_headers.py", {folder_ / "base/Mailing.zip"}, &status);
    ASSERT_EQ(status, 0) << said;
    rapidjson::Document json;
    json.Parse(said.c_str());
    std::vector<std::string> names;
    for (const auto& n : json["names"].GetArray()) names.emplace_back(n.GetString());
    // Fonts, pictures used more than once, then placements of no or a once-used picture; missing files left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Mailing.vps", "Minion.otf", "Myriad.pfb", "pic0.eps", "e1.eps",
                                               "e2.eps"}));
}

// --- Printer ---------------------------------------------------------------------------

struct PieceCase {
    const char* name;
    size_t fileSize;
    // The expected size of each write to the queue, in order.
    std::vector<size_t> writes;
    // Documents expected to start; each one must also end.
    int starts;
};
// Test names and messages show the case by its name.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class SpoolPieces : public DeliveryTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(SpoolPieces, GoToTheQueueInPiecesOf16K) {
    const PieceCase& c = GetParam();
    // The job file is rewritten with the case's size before delivery.
    WriteFileBytes(jobFile_, std::string(c.fileSize, 'p'));
    SetDestination(vespren::kDestinationPrinter, "");
    EXPECT_EQ(vespren::DeliverJob(), 0);
    EXPECT_EQ(gQueue.opened, "Press 1");
    EXPECT_EQ(gQueue.starts, c.starts);
    EXPECT_EQ(gQueue.writes, c.writes);
    // An empty file starts no document and ends none.
    EXPECT_EQ(gQueue.ends, c.starts);
    EXPECT_EQ(gQueue.cancels, 0);
    EXPECT_EQ(gQueue.bytes, ReadFileBytes(jobFile_));
    if (c.starts > 0) {
        EXPECT_EQ(gQueue.title, "Mailing.vps");
        EXPECT_TRUE(gQueue.raw);
    }
    // The report names the printer once the spool succeeded, even when nothing was written.
    EXPECT_EQ(OnlyReport().printerName, "Press 1");
}

// E.g. 40000 bytes are 16384 + 16384 + 7232, and 16385 bytes leave a last piece of one byte.
INSTANTIATE_TEST_SUITE_P(Sizes, SpoolPieces,
                         ::testing::Values(PieceCase{"Empty", 0, {}, 0}, PieceCase{"OneByte", 1, {1}, 1},
                                           PieceCase{"OnePiece", 16384, {16384}, 1},
                                           PieceCase{"OnePieceAndOne", 16385, {16384, 1}, 1},
                                           PieceCase{"ThreePieces", 40000, {16384, 16384, 7232}, 1}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

struct SpoolFailure {
    const char* name;
    // Sets up the one failure the case needs.
    void (*arrange)();
    int starts;
    // Cancels expected: one for every failure after a document started, none before.
    int cancels;
};
// Test names and messages show the case by its name.
void PrintTo(const SpoolFailure& c, std::ostream* os) { *os << c.name; }

class SpoolFailures : public DeliveryTest, public ::testing::WithParamInterface<SpoolFailure> {};

TEST_P(SpoolFailures, AreListedAndLeaveNoPartialJob) {
    const SpoolFailure& c = GetParam();
    WriteFileBytes(jobFile_, std::string(40000, 'p'));
    SetDestination(vespren::kDestinationPrinter, "");
    // Reset first because the global outlives the test; only arrange may set it.
    gReadsBeforeFailure = -1;
    c.arrange();
    static const FileRuntime failingReads{FailingRead, nullptr};
    // The failing reads are installed only for the cases that ask for them; the others read
    // normally.
    if (gReadsBeforeFailure >= 0) SetFileRuntime(&failingReads);
    EXPECT_EQ(vespren::DeliverJob(), 1);
    // Back to ordinary reads before the checks, which read no files but keep later calls plain.
    SetFileRuntime(nullptr);
    EXPECT_TRUE(Said(9));
    EXPECT_EQ(gQueue.starts, c.starts);
    EXPECT_EQ(gQueue.cancels, c.cancels);
    EXPECT_EQ(OnlyReport().printerName, "");
    EXPECT_TRUE(OnlyReport().hasSource);
}

// UnknownQueue fails at Open and FirstReadFails at the first read, both before any document
// starts; the others fail once one has started and cancel it. failWrite 1 refuses the second
// write, and a count of 1 lets one read through.
INSTANTIATE_TEST_SUITE_P(
    Steps, SpoolFailures,
    ::testing::Values(SpoolFailure{"UnknownQueue", [] { gQueue.failOpen = true; }, 0, 0},
                      SpoolFailure{"FirstReadFails", [] { gReadsBeforeFailure = 0; }, 0, 0},
                      SpoolFailure{"StartFails", [] { gQueue.failStart = true; }, 1, 1},
                      SpoolFailure{"WriteFails", [] { gQueue.failWrite = 1; }, 1, 1},
                      SpoolFailure{"LaterReadFails", [] { gReadsBeforeFailure = 1; }, 1, 1},
                      SpoolFailure{"EndFails", [] { gQueue.failEnd = true; }, 1, 1}),
    [](const ::testing::TestParamInfo<SpoolFailure>& info) { return info.param.name; });

TEST_F(DeliveryTest, AMissingFileSpoolsNothing) {
    uint8_t printer[kPStringFieldSize];
    PStrFromCStr(printer, "Press 1");
    // The last argument is 1 here; a missing file returns 1 and starts no document.
    EXPECT_EQ(vespren::SpoolToPrinter((folder_ / "missing.vps").c_str(), nullptr, printer, 1), 1);
    EXPECT_EQ(gQueue.starts, 0);
}

TEST_F(DeliveryTest, TheDocumentNameDefaultsToTheFileName) {
    uint8_t printer[kPStringFieldSize];
    PStrFromCStr(printer, "Press 1");
    // With 0 as the last argument the queue gets raw false, while DeliverJob with the job's spool
    // flag at 1 gave raw true; the null name falls back to the file's name.
    EXPECT_EQ(vespren::SpoolToPrinter(jobFile_.c_str(), nullptr, printer, 0), 0);
    EXPECT_EQ(gQueue.title, "Mailing.vps");
    EXPECT_FALSE(gQueue.raw);
}

TEST_F(DeliveryTest, AnEmptyPrinterNameNeverMeansTheDefaultQueue) {
    vespren::SetPrintQueueFactory(nullptr);  // the print system's own layer
    // With no factory set, MakePrintQueue gives the print system's real queue.
    std::unique_ptr<vespren::PrintQueue> queue = vespren::MakePrintQueue();
    // An empty name fails to open rather than falling back to the default queue.
    EXPECT_FALSE(queue->Open(""));
}

// --- A real print queue ----------------------------------------------------------------

class CupsDeliveryTest : public DeliveryTest {
protected:
    // Starts one private print server for the whole suite; why_ keeps the reason it cannot run,
    // and each test then skips.
    static void SetUpTestSuite() {
        why_ = vdptest::TestCupsd::WhyNot();
        if (!why_.empty()) return;
        server_ = new vdptest::TestCupsd;
        std::string error;
        if (!server_->Start(&error)) why_ = "the private print server did not start: " + error;
    }
    // Runs even when the server never started, since deleting a null pointer does nothing.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // The base SetUp runs first, so the fixture's TearDown has everything to undo even for a
    // skipped test.
    void SetUp() override {
        DeliveryTest::SetUp();
        if (!why_.empty()) GTEST_SKIP() << why_;
        // No factory, so delivery goes through the real print system to the private server's
        // queue.
        vespren::SetPrintQueueFactory(nullptr);
        PStrFromCStr(Job().printerName, vdptest::TestCupsd::kQueue);
        SetDestination(vespren::kDestinationPrinter, "");
    }
    // The bytes of the job the delivery queued, once the server completed it.
    std::string Printed() {
        // The newest job on the server is taken to be this delivery's; 0 means none was found.
        const int job = server_->NewestJob();
        EXPECT_NE(job, 0);
        // The server's log is printed when the job does not complete within the wait.
        EXPECT_TRUE(server_->WaitForJob(job, 20)) << server_->Log();
        return server_->Captured(job);
    }
    // Shared by every test of the suite through static inline members.
    static inline std::string why_;
    static inline vdptest::TestCupsd* server_ = nullptr;
};

TEST_F(CupsDeliveryTest, TheQueueReceivesTheJobFile) {
    WriteFileBytes(jobFile_, std::string(40000, 'j') + "%%EOF\n");
    EXPECT_EQ(vespren::DeliverJob(), 0) << Errors();
    // The server captured exactly the bytes of the job file.
    EXPECT_EQ(Printed(), ReadFileBytes(jobFile_));
    EXPECT_EQ(OnlyReport().printerName, vdptest::TestCupsd::kQueue);
}

TEST_F(CupsDeliveryTest, TheQueueReceivesTheContainerWhenZipping) {
    Settings().vps.createZipContainer = 1;
    EXPECT_EQ(vespren::DeliverJob(), 0) << Errors();
    // When zipping, the container and not the job file reaches the queue.
    EXPECT_EQ(Printed(), ReadFileBytes(folder_ / "base/Mailing.zip"));
}

// A read that fails after the first piece: the server never holds a
// document of the job, so nothing of it reaches the device.
TEST_F(CupsDeliveryTest, AFileCutShortLeavesNoDocumentToPrint) {
    WriteFileBytes(jobFile_, std::string(40000, 'c'));
    // The newest job before delivery, so the test can tell that a new one was created.
    const int before = server_->NewestJob();
    // One read is let through and every later read fails, after the job was created on the server.
    gReadsBeforeFailure = 1;
    static const FileRuntime failingReads{FailingRead, nullptr};
    SetFileRuntime(&failingReads);
    EXPECT_EQ(vespren::DeliverJob(), 1);
    SetFileRuntime(nullptr);
    const int job = server_->NewestJob();
    ASSERT_GT(job, before) << "the job was created";
    // The job is expected never to complete, since it was withdrawn.
    EXPECT_FALSE(server_->WaitForJob(job, 20)) << "withdrawn, not completed";
    EXPECT_EQ(server_->DocumentCount(job), 0) << server_->Log();
    EXPECT_EQ(server_->Captured(job), "");
}

// A proxy on 127.0.0.1 in front of the private server that passes every
// request through but the document's upload (Send-Document, the request that
// carries "last-document"): that one it takes whole and answers with a
// connection reset, as a server that went away before its reply would.
class ResettingProxy {
public:
    // Listens on a loopback port the kernel chooses; port_ stays 0 when bind, listen or
    // getsockname fails, which the test checks.
    explicit ResettingProxy(int serverPort) : serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 8) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // The accepting thread starts only once the listener is set up.
        thread_ = std::thread([this] { Serve(); });
    }
    // stop_ is seen within one 100 ms poll; the accepting thread is joined first so connections_
    // no longer grows, then each relay, then the listener is closed.
    ~ResettingProxy() {
        stop_ = true;
        thread_.join();
        for (std::thread& connection : connections_) connection.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    int Resets() const { return resets_; }

private:
    // Port 0 lets the kernel choose one.
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    // Each connection has a relay of its own: the client keeps its default
    // connection open while the job's own connection sends the document.
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // A 100 ms timeout so stop_ is checked often even without connections.
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            // Each accepted client gets its own thread and its own connection to the server; both
            // sockets are closed when the relay returns or the connect fails.
            connections_.emplace_back([this, client] {
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in address = Loopback(serverPort_);
                if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                    Relay(client, server);
                ::close(server);
                ::close(client);
            });
        }
    }

    // Passes the server's bytes to the client first, then the client's to the server, until one
    // side closes, a write comes up short, or stop_ is set.
    void Relay(int client, int server) {
        std::string upload;  // the client's bytes, once the document's upload began
        bool swallowing = false;
        char buffer[65536];
        while (!stop_) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(ends, 2, 100) <= 0) continue;
            // POLLHUP also leads to a read, which then returns 0 and ends the relay.
            if ((ends[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || ::write(client, buffer, static_cast<size_t>(n)) != n) return;
            }
            if ((ends[0].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            const std::string_view bytes(buffer, static_cast<size_t>(n));
            // Once seen, the marker keeps swallowing on for the rest of the connection; the read
            // that holds it is itself kept back from the server.
            if (!swallowing && bytes.find("last-document") != std::string_view::npos) swallowing = true;
            if (!swallowing) {
                if (::write(server, buffer, static_cast<size_t>(n)) != n) return;
                continue;
            }
            // Everything from the marker's read on is collected and nothing of it goes to the
            // server.
            upload.append(bytes);
            // The chunked upload's last chunk: the whole document is here.
            if (upload.find("\r\n0\r\n\r\n") != std::string::npos) {
                // Linger on with a zero timeout makes the close that follows the return send a
                // reset instead of an orderly end.
                const linger reset{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                // Counted so the test can tell the whole upload reached the proxy before the
                // reset.
                ++resets_;
                return;
            }
        }
    }

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the accepting and relay threads read it while the test's thread sets it.
    std::atomic<bool> stop_{false};
    // Written by relay threads and read by the test, hence atomic.
    std::atomic<int> resets_{0};
    std::vector<std::thread> connections_;  // touched by the accepting thread only, until it ends
    std::thread thread_;
};

// The server took the job's creation but its connection was reset before it
// answered the document: nothing says it holds the document, so the spool
// fails with message 9 and the print system's reason, never "printed".
TEST_F(CupsDeliveryTest, AResetBeforeTheDocumentsReplyIsAFailure) {
    const std::string server = std::getenv("CUPS_SERVER") != nullptr ? std::getenv("CUPS_SERVER") : "";
    ASSERT_NE(server.find(':'), std::string::npos) << server;
    ResettingProxy proxy(std::stoi(server.substr(server.find(':') + 1)));
    ASSERT_NE(proxy.Port(), 0);
    // The client library keeps the server it found per thread: it is told anew.
    cupsSetServer(("127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    WriteFileBytes(jobFile_, std::string(40000, 'r') + "%%EOF\n");
    const int16_t result = vespren::DeliverJob();
    // Restored straight after delivery so later tests reach the server directly.
    cupsSetServer(server.c_str());
    EXPECT_EQ(proxy.Resets(), 1) << "the upload reached the proxy whole";
    // Delivery fails with 1 even though the server created the job.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Said(9)) << Errors();
    // The listed line has message 9 followed by the print system's reason in parentheses.
    EXPECT_NE(Errors().find(MessageText(9) + " ("), std::string::npos) << "with a reason: " << Errors();
    EXPECT_EQ(OnlyReport().printerName, "");
}

TEST_F(CupsDeliveryTest, AnUnknownQueueIsListed) {
    PStrFromCStr(Job().printerName, "No Such Queue");
    // The real server does not know the queue, so delivery fails and the report names no printer.
    EXPECT_EQ(vespren::DeliverJob(), 1);
    EXPECT_TRUE(Said(9));
    EXPECT_EQ(OnlyReport().printerName, "");
}

// --- Names -------------------------------------------------------------------------------

struct ExtensionCase {
    const char* name;
    std::string before;
    std::string after;
};
// Test names and messages show the case by its name.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class ReplaceExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// ReplaceExtension rewrites name in place. E.g. 250 "n", then "é" as two bytes, then "xxx" is 255
// bytes with no dot: room for ".zip" needs a cut to 251, which would fall inside "é", so the cut
// goes back to 250 and the result is 254 bytes.
TEST_P(ReplaceExtensionTest, KeepsTheExtensionWhole) {
    uint8_t name[kPStringFieldSize];
    uint8_t extension[kPStringFieldSize];
    PStrFromCStr(name, GetParam().before.c_str());
    PStrFromCStr(extension, ".zip");
    vespren::ReplaceExtension(extension, name);
    EXPECT_EQ(PStrView(name), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReplaceExtensionTest,
    ::testing::Values(ExtensionCase{"Plain", "Mailing.vps", "Mailing.zip"},
                      ExtensionCase{"NoDot", "Mailing", "Mailing.zip"},
                      ExtensionCase{"LastDotOnly", "a.b.vps", "a.b.zip"},
                      // A name is never only its extension: ".vps" is a name of its own.
                      ExtensionCase{"DotFirst", ".vps", ".vps.zip"},
                      // Only a job file's own extension gives way: a per-record name's dots
                      // belong to the name, so two such names never share a container.
                      ExtensionCase{"DotInAName", "Dr. Jane Doe", "Dr. Jane Doe.zip"},
                      ExtensionCase{"OtherExtension", "Mailing.ps", "Mailing.ps.zip"},
                      ExtensionCase{"PpmlInAnyCase", "Anna.PPML", "Anna.zip"},
                      ExtensionCase{"FullNameWithoutDot", std::string(255, 'n'), std::string(251, 'n') + ".zip"},
                      // The cut would split "é" (two bytes at 250-251): it goes whole.
                      ExtensionCase{"CutOnACharacter", std::string(250, 'n') + "\xC3\xA9" + "xxx",
                                    std::string(250, 'n') + ".zip"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(CopyPStr, CopiesLengthAndBytes) {
    uint8_t source[kPStringFieldSize];
    uint8_t destination[kPStringFieldSize];
    // Filled with 0xEE first, so a copy that left the length or any byte untouched would show.
    std::memset(destination, 0xEE, sizeof destination);
    PStrFromCStr(source, "Press 1");
    // The destination pointer is returned.
    EXPECT_EQ(vespren::CopyPStr(destination, source), destination);
    EXPECT_EQ(PStrView(destination), "Press 1");
}

}  // namespace
