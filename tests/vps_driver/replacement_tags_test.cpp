// The optimiser's replacement frames as the driver reads them back during a
// job over the example postcard: every merged page carries a copy of the one
// frame that stands for the template's static background and logo, and the
// driver's 574 question finds its run file and the two bounds it replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/path_block.h"
#include "job_run_fixture.h"
#include "messages/outbound_messages.h"
#include "page_pass/document_queries.h"
#include "page_pass/page_items.h"
#include "page_pass/rect_list.h"

namespace vesprentest {
namespace {

struct TagRead {
    int32_t page = 0;
    std::string path;
    uint32_t rectangles = 0;
};

TEST_F(JobRunTest, EveryMergedPageCarriesTheReplacementFrameTheDriverReadsBack) {
    std::vector<TagRead> tagged;
    std::vector<int16_t> otherAnswers;
    int32_t pagesLooked = 0;
    // At the page pass's first question the batch is merged and optimised.
    Merge().SetRequestObserver([&](int32_t opcode) {
        if (opcode != 543 || pagesLooked != 0) return;
        pagesLooked = vespren::GetDocumentPageCount();
        for (int32_t page = 0; page < pagesLooked; ++page) {
            host::UIDList items;
            int32_t count = 0;
            ASSERT_TRUE(vespren::CollectPageItems(page, &items, &count));
            for (int32_t i = 0; i < items.Length(); ++i) {
                host::UIDRef item = items.GetRef(i);
                PathBlock path = nullptr;
                vespren::RectListOwner rectangles;
                const int16_t answer = vespren::SendReadReplacementTag(&item, &path, rectangles.get());
                if (answer == 0)
                    tagged.push_back({page, path != nullptr ? path : "", (*rectangles).count});
                else
                    otherAnswers.push_back(answer);
                FreePath(&path);
            }
        }
    });
    // The example job: its photo frame is filled per record, its text frame holds fields.
    const std::string script = std::string(VDP_SOURCE_DIR) + "/examples/make_postcard_data.py";
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + folder_.path() + "' 3").c_str()), 0);
    for (const char* file : {"postcard_job.json", "postcard_merge.json"})
        std::filesystem::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/" + file, folder_ / file);
    StartMergeJob(folder_ / "postcard_job.json");
    RunUntilIdle();
    Merge().SetRequestObserver(nullptr);
    ASSERT_EQ(vespren::Job().jobFailed, 0);

    // The template page and the three merged pages each hold one tagged frame.
    ASSERT_EQ(pagesLooked, 4);
    ASSERT_EQ(tagged.size(), 4u);
    for (int32_t page = 0; page < 4; ++page) {
        EXPECT_EQ(tagged[page].page, page);
        EXPECT_NE(tagged[page].path.find("vdp_"), std::string::npos) << tagged[page].path;
        EXPECT_EQ(tagged[page].path.substr(tagged[page].path.size() - 9), "_0001.eps") << tagged[page].path;
        EXPECT_EQ(tagged[page].rectangles, 2u) << "the background's and the logo's bounds";
    }
    // The photo and the text frames (and their copies) carry no tag.
    ASSERT_EQ(otherAnswers.size(), 8u);
    for (int16_t answer : otherAnswers) EXPECT_EQ(answer, 1);
}

}  // namespace
}  // namespace vesprentest
