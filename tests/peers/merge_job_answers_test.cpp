// The merge plug-in's stand-in driving a job, with a test driver in the
// output driver's place: the test sends the driver's requests itself and
// checks each answer's exact fields and what the merge did to the document.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/module_records.h"
#include "host/cmd_utils.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/page_item.h"
#include "host/page_list.h"
#include "host/pm_string.h"
#include "host/session.h"
#include "host/spread.h"
#include "host/text_model.h"
#include "kvn/driver_messages.h"
#include "kvn/memory_service.h"
#include "kvn/merge_control.h"
#include "kvn/module_interface.h"
#include "support/fake_plugin.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kMergePlugIn = "KVN Merge.so";

// Wraps a driver message so a test can fill its parameters by byte offset. Arg gives the pointer
// slot at an offset, and Long gives the 32-bit slot, where offset 100 is longs[0], 104 is longs[1]
// and 108 is longs[2].
struct Request : kvn::DriverMessage {
    using MessageRecords::MessageRecords;
    // Returns a reference to the slot, so assigning to it stores the pointer into the message
    // itself.
    void*& Arg(size_t offset) { return kvn::PointerArgument(params, offset); }
    int32_t& Long(size_t offset) { return params.longs[(offset - 100) / 4]; }
};

// Looks up the merge module on the session for every send. A failing ASSERT_TRUE ends only this
// helper, not the test that called it.
void SendToMerge(Request& request) {
    host::InterfacePtr<kvn::IModule> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGE);
    ASSERT_TRUE(merge);
    merge->Execute(&request.block);
}

// What reached the test driver: opcode, and for 306/307 the fields read here.
struct Arrival {
    // The opcode is recorded for every request. The other fields are filled only for the opcode
    // that carries them and keep their defaults otherwise.
    int32_t opcode = 0;
    int32_t current = 0, end = 0, perSet = 0, totalPageSets = 0;
    uint32_t documentUid = 0;
    // Stays 0 when the 307 message carries no cancel pointer.
    uint8_t cancel = 0;
    std::string baseName;
    // Defaults to -1 so that a 1247 without a count pointer can be told apart from a count of 0.
    int32_t pageSetsPerJob = -1;
};
// A function-local static, so the log can be read from the tests while TestDriver instances append
// to it. SetUp clears it for each test.
std::vector<Arrival>& Arrivals() {
    static std::vector<Arrival> log;
    return log;
}

// Takes the output driver's place: SetUp binds it under the driver interface. Every request gets
// status 0, and one Arrival is logged per request.
class TestDriver final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    void Execute(ParameterBlock* block) override {
        // Every opcode, known here or not, is answered with status 0 before anything is read.
        block->status = 0;
        Arrival a;
        a.opcode = block->opcode;
        // The 306 fields come from the reply record at fixed byte offsets. With the default job,
        // the start test expects current 1, end 4, perSet 1 and totalPageSets 3.
        if (block->opcode == 306) {
            a.documentUid = kvn::GetAt<uint32_t>(*block->reply, 104);
            a.current = kvn::GetAt<int32_t>(*block->reply, 112);
            a.end = kvn::GetAt<int32_t>(*block->reply, 116);
            a.perSet = kvn::GetAt<int32_t>(*block->reply, 120);
            a.totalPageSets = kvn::GetAt<int32_t>(*block->reply, 140);
        } else if (block->opcode == 307) {
            // The cancel flag arrives by address in the parameter slot at 632. A null address
            // reads as 0.
            const auto* cancel = static_cast<const uint8_t*>(kvn::PointerArgument(*block->params, 632));
            a.cancel = cancel != nullptr ? *cancel : 0;
        } else if (block->opcode == 1247) {
            const auto* name = static_cast<const uint8_t*>(kvn::PointerArgument(*block->params, 584));
            // The base name is length-prefixed: byte 0 holds the count and the text follows, so
            // "Cards" arrives as 5 followed by its five letters.
            if (name != nullptr) a.baseName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            const auto* count = static_cast<const int32_t*>(kvn::PointerArgument(*block->params, 592));
            if (count != nullptr) a.pageSetsPerJob = *count;
        }
        Arrivals().push_back(a);
    }
};

// Reads a length-prefixed string whose first byte is the character count, so it holds at most 255
// characters and needs no terminator.
std::string PString(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Writes the count byte and then the text, without a terminator. The buffer must hold size + 1
// bytes; the tests use 256.
void SetPString(uint8_t* p, const std::string& text) {
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p + 1, text.data(), text.size());
}

// Each test gets a fresh host with the memory and merge plug-ins and the in-process test driver.
// The fixture also fetches the merge control and memory interfaces and builds a job folder holding
// the template, a photo, a font and a three-record CSV.
class MergeJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is static, so it must be emptied here or one test's messages would show up in
        // the next.
        Arrivals().clear();
        // Binds implementation 0x7E5811 on the session boss under the driver module interface,
        // which puts TestDriver where the merge plug-in finds its driver.
        driver_.Implementation<TestDriver>(0x7E5811).AddIn(
            host::kSessionBoss, {host::InterfaceBinding{kvn::IID_IDRIVERMODULE, host::ImplementationID{0x7E5811}}});
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
            .plugIns = {vdptest::kMemoryPlugIn, kMergePlugIn}, .inProcessPlugIns = {&driver_}});
        control_ = host::InterfacePtr<kvn::IKVNMergeControl>(host::GetExecutionContextSession(),
                                                            kvn::IID_IKVNMERGECONTROL);
        memory_ = host::InterfacePtr<kvn::IKVNMemory>(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
        memoryControl_ = host::InterfacePtr<kvn::IKVNMemoryControl>(host::GetExecutionContextSession(),
                                                                   kvn::IID_IKVNMEMORYCONTROL);
        // Only the merge control is asserted. The memory interfaces are used later without a
        // check.
        ASSERT_TRUE(control_);
        // The postcard template comes from the source tree. The photo and font files only need to
        // exist, so each holds a short placeholder text.
        fs::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/postcard_merge.json", folder_ / "postcard.json");
        fs::create_directories(folder_ / "photos");
        std::ofstream(folder_ / "photos/a.jpg") << "jpeg";
        std::ofstream(folder_ / "font.otf") << "font";
        // Record 2 quotes a comma and a quote; record 3 names a picture that is missing.
        Write("data.csv",
              "Name,Street,City,Postcode,Photo\n"
              "Ann Lee,1 Mill Road,York,YO1 1AA,photos/a.jpg\n"
              "\"Lee, \"\"Bo\"\"\",2 Mill Road,York,YO1 2BB,photos/a.jpg\r\n"
              "Cy Ode,3 Mill Road,Bath,BA1 3CC,photos/none.jpg\n");
    }
    // Closes the document if a test left one open and drops every interface before Shutdown. After
    // that the host's audit must report nothing.
    void TearDown() override {
        // Tests that close the document themselves reset document_ to an empty UIDRef, whose null
        // database skips this close.
        if (document_.GetDataBase() != nullptr) (**host_).CloseDocument(document_);
        control_.reset();
        memory_.reset();
        memoryControl_.reset();
        host_->Shutdown();
        EXPECT_TRUE((**host_).Audit().empty());
        host_.reset();
    }

    // Creates or overwrites a file in the job folder. SetUp and the tests use it to replace
    // data.csv before Start.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }

    // 540: the pages of `count` page sets from `first`, with their skip flags.
    void SendPassPages(int32_t first, int32_t count, void** pages, void** flags) {
        // The first page set and the count go in the first two long slots; the pages and flags
        // outputs go in by address.
        Request pass(540);
        pass.Long(100) = first;
        pass.Long(104) = count;
        // The merge stores blocks from the memory service through these addresses. The caller owns
        // those blocks and frees them with memory_->Free.
        pass.Arg(592) = pages;
        pass.Arg(600) = flags;
        SendToMerge(pass);
    }

    // 572: the job's fonts into `folder`, appended to the list at `head`.
    void SendFonts(const std::string& folder, void** head, int32_t* count) {
        Request fonts(572);
        fonts.Arg(584) = &document_;
        // The slot is void*, hence the const_cast. The folder string only has to live until
        // SendToMerge returns.
        fonts.Arg(592) = const_cast<char*>(folder.c_str());
        // Passing the head and the count by address lets the merge link new nodes onto the list
        // and raise the count.
        fonts.Arg(600) = head;
        fonts.Arg(608) = count;
        SendToMerge(fonts);
    }

    // Loads a job of the three records with `extra` JSON members, opens the
    // document and starts the job.
    void Start(const std::string& extra = "") {
        // One record per page set and two page sets per batch, so a batch over records 1 to 3
        // holds only records 1 and 2. `extra` is spliced in before the closing brace, so it must
        // start with a comma.
        Write("job.json", R"({"document": "postcard.json", "data": "data.csv", "recordsPerPageSet": 1,
            "pageSetsPerBatch": 2, "options": {"baseJobName": "Cards", "pageSetsPerJob": 2},
            "pictureFields": {"34": "Photo"}, "pageNameField": "Name",
            "fonts": [{"name": "Serif Pro", "file": "font.otf"}])" + extra + "}");
        std::string error;
        ASSERT_TRUE(control_->LoadJob(folder_ / "job.json", &error)) << error;
        // The document is opened from the path the loaded job names, not from postcard.json
        // directly.
        document_ = (**host_).OpenDocument(control_->JobDocumentPath());
        ASSERT_NE(document_.GetDataBase(), nullptr);
        // StartJob returns 0 on success. The start test shows that it sends 1247 and then 306 to
        // the test driver.
        ASSERT_EQ(control_->StartJob(document_, &error), 0) << error;
    }

    int32_t Pages() {
        host::InterfacePtr<host::IPageList> pages(document_, host::IID_IPAGELIST);
        // Returns -1 when there is no page list, which keeps that case apart from a document with
        // zero pages.
        return pages ? pages->GetPageCount() : -1;
    }

    // 504 as the driver sends it; the records counted or merged.
    int32_t Merge(uint8_t flag, int32_t current, int32_t end, int32_t* result = nullptr) {
        // Starts at -1 so that a 504 which never writes the count shows as -1 in an expectation.
        int32_t records = -1;
        Request r(504);
        // The tests use flag 0 to count the batch without adding pages and flag 1 to merge it.
        r.params.bytes[0] = flag;
        // The range is half-open: current 1 with end 4 covers records 1, 2 and 3.
        r.Long(100) = current;
        r.Long(104) = end;
        r.Long(108) = 1;
        r.Long(112) = 1;
        r.Arg(584) = &document_;
        r.Arg(592) = &records;
        SendToMerge(r);
        // The result is only read back when the caller asks for it.
        if (result != nullptr) *result = r.reply.result;
        return records;
    }

    // The stories of the document's text frames, spread by spread, without
    // their end-of-story characters.
    std::vector<std::vector<std::string>> StoriesBySpread() {
        // Walks spreads, then layers, then each layer's children. Children that are not frames, or
        // that have no text content, are skipped, so only text frames add a story.
        host::IDataBase* db = document_.GetDataBase();
        host::InterfacePtr<host::ISpreadList> spreads(document_, host::IID_ISPREADLIST);
        std::vector<std::vector<std::string>> out;
        for (int32_t s = 0; spreads && s < spreads->GetSpreadCount(); ++s) {
            out.emplace_back();
            host::InterfacePtr<host::ISpread> spread(host::UIDRef(db, spreads->GetNthSpreadUID(s)), host::IID_ISPREAD);
            for (int32_t l = 0; spread && l < spread->GetNumLayers(); ++l) {
                host::InterfacePtr<host::IHierarchy> layer(host::UIDRef(db, spread->GetNthLayerUID(l)),
                                                           host::IID_IHIERARCHY);
                for (int32_t i = 0; layer && i < layer->GetChildCount(); ++i) {
                    host::InterfacePtr<host::IGraphicFrameData> frame(host::UIDRef(db, layer->GetChildUID(i)),
                                                                      host::IID_IGRAPHICFRAMEDATA);
                    if (!frame || !frame->GetTextContentUID().IsValid()) continue;
                    host::InterfacePtr<host::ITextColumn> column(host::UIDRef(db, frame->GetTextContentUID()),
                                                                 host::IID_ITEXTCOLUMN);
                    host::InterfacePtr<host::ITextModel> model(column ? column->QueryTextModel() : nullptr);
                    if (!model) continue;
                    // TotalLength() - 1 drops the story's closing character, so a story reads
                    // exactly as the template text or the filled text.
                    out.back().push_back(host::PMString(model->GetText(0, model->TotalLength() - 1)).GetUTF8String());
                }
            }
        }
        return out;
    }

    // The defaults are sentinels, so a field that 542 leaves unwritten stands out in a failing
    // expectation.
    struct SetInfo {
        uint8_t skipped = 9;
        int32_t first = 0, last = 0, overset = -1, missing = -1, pages = 0, damaged = -1;
    };
    // The index counts within the most recently merged batch: after merging from record 3,
    // PageSet(0) reports first 3.
    SetInfo PageSet(int32_t index) {
        SetInfo info;
        Request r(542);
        r.Long(100) = index;
        r.Arg(584) = &document_;
        r.Arg(592) = &info.skipped;
        r.Arg(600) = &info.first;
        r.Arg(608) = &info.last;
        r.Arg(616) = &info.overset;
        r.Arg(624) = &info.missing;
        r.Arg(632) = &info.pages;
        r.Arg(640) = &info.damaged;
        SendToMerge(r);
        return info;
    }

    // Members are destroyed in reverse order, so host_ goes before driver_. TearDown resets host_
    // explicitly in any case.
    vdptest::FakePlugIn driver_{"TestDriver"};
    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<kvn::IKVNMergeControl> control_;
    host::InterfacePtr<kvn::IKVNMemory> memory_;
    host::InterfacePtr<kvn::IKVNMemoryControl> memoryControl_;
    // Must be declared before folder_, because folder_ is initialised from its path and members
    // are initialised in declaration order.
    vdptest::TempFolder folderHolder_;
    fs::path folder_{folderHolder_.path()};
    // Stays empty until Start opens the job's document.
    host::UIDRef document_;
};

TEST_F(MergeJobTest, StartPushesTheOptionsThen306WithTheJob) {
    // Start alone produces exactly two driver messages: the options push (1247) and the job start
    // (306).
    Start();
    ASSERT_EQ(Arrivals().size(), 2u);
    EXPECT_EQ(Arrivals()[0].opcode, 1247);
    EXPECT_EQ(Arrivals()[0].baseName, "Cards");
    EXPECT_EQ(Arrivals()[0].pageSetsPerJob, 2);
    const Arrival& start = Arrivals()[1];
    EXPECT_EQ(start.opcode, 306);
    EXPECT_EQ(start.documentUid, document_.GetUID().Get());
    EXPECT_EQ(start.current, 1);
    EXPECT_EQ(start.end, 4) << "the range is half-open";
    EXPECT_EQ(start.perSet, 1);
    // Three records at one record per page set make three page sets for the whole job, not just
    // for the first batch.
    EXPECT_EQ(start.totalPageSets, 3);
}

// 543 for every page around a batch of two one-page records: the template's
// page and a page past the batch belong to no page set.
TEST_F(MergeJobTest, EveryPageOfTheBatchIsFoundInItsOwnPageSet) {
    Start();
    ASSERT_EQ(Pages(), 1);
    // The range holds three records, but pageSetsPerBatch 2 caps the batch at two page sets.
    ASSERT_EQ(Merge(1, 1, 4), 2) << "a batch holds two page sets of one record";
    struct Expected {
        int32_t page, result, set;
    };
    // Page 0 is the template's page and answers result 1 with set -1. Pages 1 and 2 are the merged
    // sets 0 and 1 with result 0. Page 3 and page -5 lie outside the batch and also answer 1 and
    // -1.
    for (const Expected& e : {Expected{0, 1, -1}, Expected{1, 0, 0}, Expected{2, 0, 1}, Expected{3, 1, -1},
                              Expected{-5, 1, -1}}) {
        // Reset on every pass, so a value left from an earlier page cannot satisfy the check.
        int32_t set = -1;
        Request page(543);
        page.Long(100) = e.page;
        page.Arg(592) = &set;
        SendToMerge(page);
        EXPECT_EQ(page.reply.result, e.result) << "page " << e.page;
        EXPECT_EQ(set, e.set) << "page " << e.page;
    }
}

TEST_F(MergeJobTest, ABatchIsMergedAnsweredPageSetByPageSetAndRolledBack) {
    Start();
    const int32_t templatePages = Pages();
    ASSERT_EQ(templatePages, 1);
    // Flag 0 counts the batch only; the page count right after it proves that nothing was added.
    EXPECT_EQ(Merge(0, 1, 4), 2) << "a batch holds two page sets of one record";
    EXPECT_EQ(Pages(), templatePages) << "counting merges nothing";

    // The test opens the abortable sequence itself, as the driver does, so that rolling it back
    // later removes the merged pages.
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    int32_t result = -1;
    EXPECT_EQ(Merge(1, 1, 4, &result), 2);
    EXPECT_EQ(result, 0);
    // One merged page per page set: the template page plus 2.
    EXPECT_EQ(Pages(), templatePages + 2);

    int32_t holds = 0, pass = 0, credited = 0;
    Request batch(539);
    // The batch is asked about with longs 0 and 5; each of its three outputs answers 2 for this
    // two-set batch.
    batch.Long(100) = 0;
    batch.Long(104) = 5;
    batch.Arg(592) = &holds;
    batch.Arg(600) = &pass;
    batch.Arg(608) = &credited;
    SendToMerge(batch);
    EXPECT_EQ(holds, 2);
    EXPECT_EQ(pass, 2);
    EXPECT_EQ(credited, 2);

    // Live blocks are counted before 540, so the check after it shows exactly two new blocks: the
    // pages block and the flags block.
    const int32_t blocksBefore = memoryControl_->LiveBlocks();
    void* pages = nullptr;
    void* flags = nullptr;
    SendPassPages(0, 2, &pages, &flags);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(memoryControl_->LiveBlocks(), blocksBefore + 2);
    // 8 bytes hold two int32 entries, one for each of the two page sets asked for.
    ASSERT_EQ(memory_->Size(pages), 8u);
    ASSERT_EQ(memory_->Size(flags), 8u);
    // The page sets start on pages 1 and 2; 543 maps those same pages to sets 0 and 1.
    EXPECT_EQ(static_cast<int32_t*>(pages)[0], 1);
    EXPECT_EQ(static_cast<int32_t*>(pages)[1], 2);
    // This set is not skipped. The failing-record test sees 2 in the same place for a skipped set.
    EXPECT_EQ(static_cast<int32_t*>(flags)[0], 0);

    const SetInfo second = PageSet(1);
    EXPECT_EQ(second.skipped, 0);
    EXPECT_EQ(second.first, 2);
    EXPECT_EQ(second.last, 2);
    EXPECT_EQ(second.overset, 0);
    EXPECT_EQ(second.missing, 0);
    EXPECT_EQ(second.pages, 1);
    EXPECT_EQ(second.damaged, 0);

    // Filled with -1 so that every slot 543 writes is visible. The first slot is the page set
    // index, which is 1 for page 2, matching the earlier 543 test.
    int32_t info[4] = {-1, -1, -1, -1};
    Request page(543);
    page.Long(100) = static_cast<int32_t*>(pages)[1];
    for (size_t i = 0; i < 4; ++i) page.Arg(592 + 8 * i) = &info[i];
    SendToMerge(page);
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(info[2], 2);
    EXPECT_EQ(info[3], 2);

    char* name = nullptr;
    // 547 gives the page's name as a C string in a block from the memory service. It comes from
    // the Name field of record 2, so the CSV quoting must have been undone.
    Request pageName(547);
    pageName.Long(100) = static_cast<int32_t*>(pages)[1];
    pageName.Arg(592) = &name;
    SendToMerge(pageName);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Lee, \"Bo\"") << "a quoted field keeps its comma and its doubled quote";
    memory_->Free(name);
    memory_->Free(pages);
    memory_->Free(flags);
    // name, pages and flags were the only blocks allocated since the count was taken, so freeing
    // all three brings the count back to it.
    EXPECT_EQ(memoryControl_->LiveBlocks(), blocksBefore);

    // Rolling back and then ending the sequence the test opened removes both merged pages.
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(Pages(), templatePages) << "the merge ran inside the driver's sequence";
    // 586 is counted by TemplateRestores; one send makes the count 1.
    Request restore(586);
    restore.Arg(584) = &document_;
    SendToMerge(restore);
    EXPECT_EQ(control_->TemplateRestores(), 1);

    // From record 3 with end 4 only one record remains, so the batch holds one page set.
    EXPECT_EQ(Merge(1, 3, 4), 1);
    const SetInfo third = PageSet(0);
    EXPECT_EQ(third.first, 3);
    EXPECT_EQ(third.missing, 1) << "record 3 names a picture that does not exist";
    EXPECT_EQ(third.skipped, 0);
    // Every Free above was matched to a block the service handed out, so no bad free is counted.
    EXPECT_EQ(memoryControl_->BadFrees(), 0);
}

// Every record that names a missing picture counts it, also after an earlier
// record of its batch named the same file; a picture that appears before the
// next batch is there for that batch.
TEST_F(MergeJobTest, EveryRecordNamingAMissingPictureCountsIt) {
    // Records 1 to 3 name a file that does not exist yet. Record 4 names a.jpg, which SetUp
    // created.
    Write("data.csv",
          "Name,Street,City,Postcode,Photo\n"
          "Ann Lee,1 Mill Road,York,YO1 1AA,photos/late.jpg\n"
          "Bo Lee,2 Mill Road,York,YO1 2BB,photos/late.jpg\n"
          "Cy Ode,3 Mill Road,Bath,BA1 3CC,photos/late.jpg\n"
          "Di Ode,4 Mill Road,Bath,BA1 4DD,photos/a.jpg\n");
    Start();
    // Records 1 and 5 bound the range, but the batch of two holds records 1 and 2. Each of them
    // counts the missing picture.
    ASSERT_EQ(Merge(1, 1, 5), 2);
    EXPECT_EQ(PageSet(0).missing, 1);
    EXPECT_EQ(PageSet(1).missing, 1) << "the second record names the same missing picture";

    // The picture is created between the two batches, so records 3 and 4 both find their pictures.
    std::ofstream(folder_ / "photos/late.jpg") << "jpeg";
    ASSERT_EQ(Merge(1, 3, 5), 2);
    EXPECT_EQ(PageSet(0).missing, 0) << "the picture came before this batch";
    EXPECT_EQ(PageSet(1).missing, 0);
}

TEST_F(MergeJobTest, MergedTextFramesHoldTheFilledStoriesUntilTheRollBack) {
    // The template story: placeholders in guillemets, \r between paragraphs, and a space between
    // City and Postcode.
    const std::string kTemplate = "\u00ABName\u00BB\r\u00ABStreet\u00BB\r\u00ABCity\u00BB \u00ABPostcode\u00BB";
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> filled;  // records 1 and 2
        int32_t overset;                  // of each record
    };
    // In the second case the data has no Postcode column, so that placeholder stays and each
    // record reports overset 1. Zoë's empty City leaves only the space before the placeholder.
    const std::vector<Case> cases = {
        {"every field given",
         "Name,Street,City,Postcode,Photo\n"
         "Ann Lee,1 Mill Road,York,YO1 1AA,photos/a.jpg\n"
         "\"Lee, \"\"Bo\"\"\",2 Mill Road,York,YO1 2BB,photos/a.jpg\n",
         {"Ann Lee\r1 Mill Road\rYork YO1 1AA", "Lee, \"Bo\"\r2 Mill Road\rYork YO1 2BB"},
         0},
        {"no Postcode field: the placeholder stays",
         "Name,Street,City,Photo\n"
         "Ann Lee,1 Mill Road,York,photos/a.jpg\n"
         "Zo\u00EB,2 Mill Road,,photos/a.jpg\n",
         {"Ann Lee\r1 Mill Road\rYork \u00ABPostcode\u00BB", "Zo\u00EB\r2 Mill Road\r \u00ABPostcode\u00BB"},
         1},
    };
    // Each case runs a full Start on its own data, then closes the document and empties document_
    // so that the next case opens a fresh copy and TearDown does not close it twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("data.csv", c.data);
        Start();
        // Before merging there is only the template spread, holding one story.
        ASSERT_EQ(StoriesBySpread(), (std::vector<std::vector<std::string>>{{kTemplate}}));

        host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
        ASSERT_EQ(Merge(1, 1, 3), 2);
        // After merging there is the template spread plus one spread per record, each holding its
        // filled story.
        EXPECT_EQ(StoriesBySpread(),
                  (std::vector<std::vector<std::string>>{{kTemplate}, {c.filled[0]}, {c.filled[1]}}));
        EXPECT_EQ(PageSet(0).overset, c.overset);
        EXPECT_EQ(PageSet(1).overset, c.overset);

        host::CmdUtils::RollBackCommandSequence(sequence);
        host::CmdUtils::EndCommandSequence(sequence);
        EXPECT_EQ(StoriesBySpread(), (std::vector<std::vector<std::string>>{{kTemplate}}))
            << "the driver's roll-back leaves the template alone";
        (**host_).CloseDocument(document_);
        document_ = host::UIDRef();
    }
}

TEST_F(MergeJobTest, CloseWithoutRollBackLeavesTheTemplate) {
    Start();
    // Two one-page sets are merged onto the one template page, giving 3 pages.
    EXPECT_EQ(Merge(1, 1, 4), 2);
    EXPECT_EQ(Pages(), 3);
    // 532 closes the job's document while the merged pages are still in it; no roll-back has been
    // done.
    Request close(532);
    close.Arg(584) = &document_;
    SendToMerge(close);
    EXPECT_EQ(Pages(), 1) << "the document closed without saving holds its template when opened again";
    (**host_).RunIdle(0);
}

TEST_F(MergeJobTest, MergedPicturesAnswer575AndEveryDocumentItemAnswers587) {
    Start();
    // End 2 limits the batch to record 1, so exactly one picture frame is merged.
    ASSERT_EQ(Merge(1, 1, 2), 1);
    // The merged picture frame is the newest placed frame of the document.
    const std::string text = (**host_).DocumentText(document_);
    // Finds the last occurrence of the picture path in the document text, then searches backwards
    // for the nearest frame class marker and then for the nearest id key before that.
    const size_t at = text.rfind("photos/a.jpg");
    ASSERT_NE(at, std::string::npos);
    const size_t frameId = text.rfind("\"class\": \"frame\"", at);
    const size_t idAt = text.rfind("\"id\": ", frameId);
    // The id's digits start right after the six characters of `"id": `. stoul stops at the first
    // character that is not a digit.
    const host::UIDRef frame(document_.GetDataBase(), host::UID{static_cast<uint32_t>(std::stoul(text.substr(idAt + 6)))});

    char* path = nullptr;
    int32_t contentClass = 0;
    int16_t resolved = -1;
    // The frame goes in the slot at 584; the path, content class and resolved outputs go in at
    // 592, 600 and 648.
    Request query(575);
    query.Arg(584) = const_cast<host::UIDRef*>(&frame);
    query.Arg(592) = &path;
    query.Arg(600) = &contentClass;
    query.Arg(648) = &resolved;
    SendToMerge(query);
    EXPECT_EQ(query.reply.result, 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(fs::path(path).filename(), "a.jpg");
    EXPECT_EQ(contentClass, 9473) << "placed content";
    EXPECT_EQ(resolved, 1);
    // The path block comes from the memory service and is freed here.
    memory_->Free(path);

    int16_t kind = 0;
    Request kindQuery(587);
    kindQuery.Arg(584) = const_cast<host::UIDRef*>(&frame);
    kindQuery.Arg(592) = &kind;
    // 587 tells a merged picture (kind 1) from an ordinary document item (kind 0).
    SendToMerge(kindQuery);
    EXPECT_EQ(kindQuery.reply.result, 0);
    EXPECT_EQ(kind, 1) << "a merged picture";

    // The logo's file is fixed: an item of the document, not a merged picture.
    const host::UIDRef logo(document_.GetDataBase(), host::UID{31});
    Request other(587);
    other.Arg(584) = const_cast<host::UIDRef*>(&logo);
    other.Arg(592) = &kind;
    SendToMerge(other);
    EXPECT_EQ(other.reply.result, 0);
    EXPECT_EQ(kind, 0);
    Request logoQuery(575);
    logoQuery.Arg(584) = const_cast<host::UIDRef*>(&logo);
    // With only the frame given and no output slots, 575 on the logo answers a nonzero result.
    SendToMerge(logoQuery);
    EXPECT_NE(logoQuery.reply.result, 0);
}

TEST_F(MergeJobTest, AFailingRecordIsSkippedAndTheCancelHookSends307) {
    // The test options make record 2 fail, request a cancel after two page sets, and set the
    // version answer to 7.1.
    Start(R"(, "test": {"failRecord": 2, "cancelAfterPageSets": 2, "versionMajor": 7, "versionMinor": 1})");
    // 401 is answered in the message's params, at 180 and 184, not in its reply.
    Request version(401);
    SendToMerge(version);
    EXPECT_EQ(kvn::GetAt<uint32_t>(version.params, 180), 7u) << "the job's version answer";
    EXPECT_EQ(kvn::GetAt<uint32_t>(version.params, 184), 1u);
    ASSERT_EQ(Merge(1, 1, 4), 2);
    const SetInfo first = PageSet(0);
    EXPECT_EQ(first.skipped, 0);
    // Asking about page set 0 sends no cancel. The 307 has been sent by the time the query about
    // set 1, the failing one, returns.
    EXPECT_FALSE(control_->CancelSent());
    const SetInfo failing = PageSet(1);
    EXPECT_EQ(failing.skipped, 1);
    EXPECT_EQ(failing.damaged, 1);
    ASSERT_FALSE(Arrivals().empty());
    // The last arrival is the 307, so nothing reached the driver after the cancel.
    EXPECT_EQ(Arrivals().back().opcode, 307);
    EXPECT_EQ(Arrivals().back().cancel, 1);
    EXPECT_TRUE(control_->CancelSent());

    void* pages = nullptr;
    void* flags = nullptr;
    // Asks for the failing set alone: one page set starting at index 1.
    SendPassPages(1, 1, &pages, &flags);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(static_cast<int32_t*>(flags)[0], 2) << "the failing record's booklet is skipped";
    memory_->Free(pages);
    memory_->Free(flags);
}

TEST_F(MergeJobTest, ComposedJobNamesKeepWithin128Characters) {
    struct Case {
        std::string base;
        bool force;
        std::string expected;
    };
    // 125 characters plus "_1-3.vps" (8) make 133, which is over 128. The base is cut to 120
    // characters so the name is exactly 128.
    const std::string long125(125, 'n');
    // "é" is two bytes: a cut never splits it.
    const std::string accented = std::string(119, 'a') + "\xC3\xA9" + "zz";
    const std::vector<Case> cases = {
        {"Cards", false, "Cards_1-3.vps"},
        {long125, false, std::string(120, 'n') + "_1-3.vps"},
        {long125, true, long125 + "_1-3.vps"},
        {accented, false, std::string(119, 'a') + "_1-3.vps"},
    };
    for (const Case& c : cases) {
        Start(c.force ? R"(, "test": {"forceLongNames": true})" : "");
        // 256 bytes each, since a length byte can count at most 255 characters.
        uint8_t kind[256] = {}, first[256] = {}, last[256] = {}, name[256] = {};
        SetPString(kind, "VPS");
        SetPString(first, "1");
        SetPString(last, "3");
        SetPString(name, c.base);
        // The kind, first, last and base name buffers go in by address. The composed name is
        // written back into the name buffer, while the kind buffer keeps VPS.
        Request r(538);
        r.Arg(584) = kind;
        r.Arg(592) = first;
        r.Arg(600) = last;
        r.Arg(608) = name;
        SendToMerge(r);
        EXPECT_EQ(PString(name), c.expected) << c.base.size();
        EXPECT_EQ(PString(kind), "VPS");
        (**host_).CloseDocument(document_);
        document_ = host::UIDRef();
    }
}

TEST_F(MergeJobTest, FontsAreAppendedToTheListAndCopiedIntoTheElementFolder) {
    Start();
    const fs::path elements = folder_ / "elements";
    fs::create_directories(elements);
    const std::string elementFolder = elements.string();
    // The list already holds one node: the new one goes after it.
    auto* existing = static_cast<uint8_t*>(memory_->Allocate(144));
    std::memset(existing, 0, 144);
    void* head = existing;
    int32_t count = 1;
    SendFonts(elementFolder, &head, &count);
    EXPECT_EQ(count, 2);
    uint8_t* node = nullptr;
    // The existing node's next pointer at offset 136 now points to the new node. memcpy reads it
    // without assuming alignment.
    std::memcpy(&node, existing + 136, sizeof node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(memory_->Size(node), 144u);
    // The font name is a C string at offset 4 and the file name a C string at offset 68.
    EXPECT_STREQ(reinterpret_cast<const char*>(node + 4), "Serif Pro");
    EXPECT_STREQ(reinterpret_cast<const char*>(node + 68), "font.otf");
    // The font file is copied into the element folder under its own name.
    EXPECT_TRUE(fs::exists(elements / "font.otf"));
    // The test owns both nodes and frees them itself.
    memory_->Free(node);
    memory_->Free(existing);
    (**host_).RunIdle(0);
}

// A job that asks for its fonts after every merge downloads each font once.
TEST_F(MergeJobTest, FontsAlreadyListedAreNotAddedAgain) {
    Start();
    const fs::path elements = folder_ / "elements";
    fs::create_directories(elements);
    const std::string elementFolder = elements.string();
    // Starting from an empty list: a null head and a count of 0.
    void* head = nullptr;
    int32_t count = 0;
    for (int i = 0; i < 2; ++i) SendFonts(elementFolder, &head, &count);
    // Two sends leave one node with a null next pointer, so the second send added nothing.
    EXPECT_EQ(count, 1);
    ASSERT_NE(head, nullptr);
    void* next = nullptr;
    std::memcpy(&next, static_cast<uint8_t*>(head) + 136, sizeof next);
    EXPECT_EQ(next, nullptr);
    memory_->Free(head);
    (**host_).RunIdle(0);
}

// A job of the kind "PPML" has 538 answer that kind and name the file after it.
TEST_F(MergeJobTest, JobKindIsAnsweredBy538) {
    // jobKind PPML overrides the VPS that the driver puts in the kind buffer.
    Start(R"(, "jobKind": "PPML")");
    uint8_t kind[256] = {}, first[256] = {}, last[256] = {}, name[256] = {};
    SetPString(kind, "VPS");
    SetPString(first, "1");
    SetPString(last, "3");
    SetPString(name, "Cards");
    Request r(538);
    r.Arg(584) = kind;
    r.Arg(592) = first;
    r.Arg(600) = last;
    r.Arg(608) = name;
    SendToMerge(r);
    EXPECT_EQ(PString(kind), "PPML");
    // The extension follows the job's kind, in lowercase.
    EXPECT_EQ(PString(name), "Cards_1-3.ppml");
}

TEST_F(MergeJobTest, BadJobFilesAreRefusedWithTheReason) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // Each bad file must fail LoadJob with an error containing the given reason. For example,
    // records up to 9 are refused because data.csv holds 3 records.
    const std::vector<Case> cases = {
        {"{", "not JSON"},
        {"[]", "one JSON object"},
        {R"({"data": "data.csv"})", "names its \"document\""},
        {R"({"document": "postcard.json", "data": "data.csv", "recordsPerPageSet": "2"})", "must be an integer"},
        {R"({"document": "postcard.json", "data": "data.csv", "records": {"first": 1, "last": 9}})",
         "holds 3 records"},
        {R"({"document": "postcard.json", "data": "none.csv"})", "cannot read"},
        {R"({"document": "postcard.json", "data": "data.csv", "recordsPerPageSet": 0})", "out of range"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same bad.json before loading it.
        Write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(control_->LoadJob(folder_ / "bad.json", &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
