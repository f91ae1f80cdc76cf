// The postcard template through the optimiser with the host's own export:
// the static background and logo go to one run file beside the document and
// one frame on "_Tallowgrain_" behind the photo; the picture and the address
// stay. Ghostscript renders the run file, and a Python reader that shares no
// code with the writer checks the saved record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/path_block.h"
#include "common/rect_list.h"
#include "host/arranger.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/session.h"
#include "host/spread.h"
#include "kvn/merge_control.h"
#include "kvn/module_interface.h"
#include "plenwise_fixture.h"
#include "record/replaced_bounds.h"
#include "run/replacement_frames.h"

namespace {

namespace fs = std::filesystem;


// Runs the command through popen and returns everything it printed, read in 4096-byte chunks until
// fread returns 0; it returns an empty string if the pipe can't be opened.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// An EPS rendered at 72 dpi, cropped to its bounding box, as RGB bytes.
struct Rendering {
    // Pixels are stored row by row, three bytes each, so At(4, 4) at width 432 starts at byte (4 ×
    // 432 + 4) × 3 = 5196.
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[static_cast<size_t>((y * width + x) * 3)]; }
};

// Renders with Ghostscript into a raw PPM. On a non-zero exit it runs the command again through
// Output to print Ghostscript's messages, and returns an empty image.
Rendering Render(const std::string& eps, const std::string& ppm) {
    Rendering image;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" + ppm +
                                "' '" + eps + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::cerr << Output(command) << "\n";
        return image;
    }
    std::ifstream in(ppm, std::ios::binary);
    // The header's fields, skipping the comment Ghostscript writes.
    auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#') std::getline(in, token);
        return token;
    };
    const std::string magic = field();
    image.width = std::atoi(field().c_str());
    image.height = std::atoi(field().c_str());
    // The maximum-value field is read and ignored. The single whitespace byte after it is consumed
    // so the binary pixels start at the next byte.
    field();
    in.get();
    image.rgb.resize(static_cast<size_t>(image.width * image.height * 3));
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    // A wrong magic number or a short read gives an empty image, so the width check later fails.
    if (magic != "P6" || !in) image = {};
    return image;
}

class PostcardPassTest : public plenwisetest::PlenwiseTest {
protected:
    // Generates the merge data in the test folder and writes a job mapping item 34 to the "Photo"
    // field. It loads that job into the merge control and then opens the postcard template as the
    // document.
    void SetUp() override {
        PlenwiseTest::SetUp();
        const std::string examples = std::string(VDP_SOURCE_DIR) + "/examples";
        const std::string generate = "python3 '" + examples + "/make_postcard_data.py' '" + folder_.path() + "' 3";
        ASSERT_EQ(std::system(generate.c_str()), 0);
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}})";
        std::string error;
        ASSERT_TRUE(Merge().LoadJob(folder_ / "job.json", &error)) << error;
        std::ifstream in(examples + "/postcard_merge.json");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OpenDocument(text, "postcard_merge.json");
    }

    // Returns the children of spread 20's spread layer that belongs to the optimiser's document
    // layer, in order. The list is empty when no such layer exists.
    std::vector<uint32_t> OptimiserLayerItems() {
        host::InterfacePtr<host::ILayerList> layers(document_, host::IID_ILAYERLIST);
        const int32_t index = layers->FindByName(host::PMString(plenwise::kOptimiserLayerName));
        if (index < 0) return {};
        host::InterfacePtr<host::ISpread> spread(Ref(20), host::IID_ISPREAD);
        host::InterfacePtr<host::IHierarchy> layer(Ref(spread->GetSpreadLayerUID(index).Get()), host::IID_IHIERARCHY);
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) out.push_back(layer->GetChildUID(i).Get());
        return out;
    }
};

// Sends a 571 with mode 1 and the document. The abort byte starts at 0xEE, so a 0 afterwards
// proves the entry wrote it.
TEST_F(PostcardPassTest, BackgroundAndLogoBecomeOneRunFileAndOneRecordedFrameBehindThePhoto) {
    MessageRecords m(571);
    m.params.longs[0] = 1;
    m.params.pointers[0] = &document_;
    uint8_t abort = 0xEE;
    m.params.pointers[1] = &abort;
    Send(m.block);
    ASSERT_EQ(m.reply.result, 0);
    ASSERT_EQ(abort, 0);

    // rfind(prefix, 0) == 0 is a prefix test, so every file beginning with "vdp_" is counted and
    // exactly one is expected.
    const std::string runFile = folder_ / "vdp_Postcard-merge_0001.eps";
    ASSERT_TRUE(fs::is_regular_file(runFile));
    int runFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        runFiles += entry.path().filename().string().rfind("vdp_", 0) == 0;
    EXPECT_EQ(runFiles, 1);
    // Items 30 and 31 have been replaced and removed, while 34 and 37 remain in the document.
    EXPECT_FALSE(Exists(30));
    EXPECT_FALSE(Exists(31));
    EXPECT_TRUE(Exists(34));
    EXPECT_TRUE(Exists(37));

    std::vector<uint32_t> frames;
    // Apart from 34 and 37, the optimiser layer must hold exactly one new frame.
    for (uint32_t uid : OptimiserLayerItems())
        if (uid != 34 && uid != 37) frames.push_back(uid);
    ASSERT_EQ(frames.size(), 1u);
    const uint32_t frame = frames[0];
    EXPECT_TRUE(host::Arranger::IsLessThan(Ref(frame), Ref(34))) << "right behind the photo";
    char* path = nullptr;
    RectList rects;
    InitRectList(rects);
    // The frame's record gives back the run file's path and two rectangles. Item 34 has no record,
    // so it answers 0 even with null outputs.
    ASSERT_EQ(plenwise::ReadReplacedBounds(Ref(frame), &path, &rects), 1);
    EXPECT_EQ(std::string(path), runFile);
    EXPECT_EQ(rects.count, 2u);
    FreePath(&path);
    FreeRectList(rects);
    EXPECT_EQ(plenwise::ReadReplacedBounds(Ref(34), nullptr, nullptr), 0);

    // The run file draws the sky and the logo and nothing of the photo or the address.
    const Rendering image = Render(runFile, folder_ / "run.ppm");
    // EPSCrop crops the page to the run file's bounding box, so 432 is its width at 72 dpi. The
    // checks sample the sky at (4, 4), compare the logo at (72, 45) and the photo area at (108,
    // 180) against it, and count red values below 80 in the address box.
    ASSERT_EQ(image.width, 432);
    const unsigned char* sky = image.At(4, 4);
    EXPECT_LT(sky[0], 200) << "the sky background is drawn";
    const unsigned char* logo = image.At(72, 45);
    EXPECT_TRUE(logo[0] != sky[0] || logo[1] != sky[1] || logo[2] != sky[2]) << "the logo is drawn";
    const unsigned char* photo = image.At(108, 180);
    EXPECT_TRUE(photo[0] == sky[0] && photo[1] == sky[1] && photo[2] == sky[2]) << "the photo is not";
    int dark = 0;
    for (int y = 144; y < 252; ++y)
        for (int x = 234; x < 414; ++x) dark += image.At(x, y)[0] < 80;
    EXPECT_EQ(dark, 0) << "the address is not drawn";

    // The saved record, read by a reader of its own.
    ASSERT_TRUE(Host().SaveDocumentCopy(document_, folder_ / "optimised.json"));
    const std::string reader = std::string(VDP_SOURCE_DIR) + "/tests/optimiser/read_replaced_bounds.py";
    const std::string records = Output("python3 '" + reader + "' '" + folder_ / "optimised.json" + "'");
    EXPECT_EQ(records, "{\"item\": " + std::to_string(frame) + ", \"length\": 1056, \"path\": \"" + runFile +
                           "\", \"bounds\": [[-9.0, -9.0, 441.0, 297.0], [18.0, 18.0, 126.0, 72.0]]}\n");
}

}  // namespace

namespace {

// The merge plug-in's module, as the driver reaches it.
void SendToMerge(ParameterBlock& block) {
    // Reaches the merge plug-in's module through the session, the same way Send reaches
    // Plenwise's.
    host::InterfacePtr<kvn::IModule> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGE);
    ASSERT_TRUE(merge);
    merge->Execute(&block);
}

// Optimises first and remembers the optimiser layer's items. It then opens the template for
// merging and sends a 504 that reports through pointer 1 how many records were merged, expecting
// 1.
TEST_F(PostcardPassTest, EveryMergedCopyOfTheFrameCarriesItsRecord) {
    MessageRecords optimise(571);
    optimise.params.longs[0] = 1;
    optimise.params.pointers[0] = &document_;
    Send(optimise.block);
    ASSERT_EQ(optimise.reply.result, 0);
    const std::vector<uint32_t> before = OptimiserLayerItems();

    MessageRecords open(530);  // the second open, which reads the template
    open.params.pointers[0] = &document_;
    SendToMerge(open.block);
    MessageRecords merge(504);
    merge.params.bytes[0] = 1;
    merge.params.longs[0] = 1;
    merge.params.longs[1] = 2;
    int32_t merged = 0;
    merge.params.pointers[1] = &merged;
    SendToMerge(merge.block);
    ASSERT_EQ(merged, 1);

    // The template spread plus one merged copy. On the copy's first page exactly one of the three
    // items may carry a record, naming the same run file and two rectangles.
    host::InterfacePtr<host::ISpreadList> spreads(document_, host::IID_ISPREADLIST);
    ASSERT_EQ(spreads->GetSpreadCount(), 2);
    host::InterfacePtr<host::ISpread> copy(Ref(spreads->GetNthSpreadUID(1).Get()), host::IID_ISPREAD);
    host::UIDList items(document_.GetDataBase());
    copy->GetItemsOnPage(0, &items, false, false, true);
    ASSERT_EQ(items.Length(), 3) << "the frame, the photo and the address";
    int recorded = 0;
    for (int32_t i = 0; i < items.Length(); ++i) {
        char* path = nullptr;
        RectList rects;
        InitRectList(rects);
        if (plenwise::ReadReplacedBounds(items.GetRef(i), &path, &rects) == 1) {
            ++recorded;
            EXPECT_EQ(std::string(path), folder_ / "vdp_Postcard-merge_0001.eps");
            EXPECT_EQ(rects.count, 2u);
        }
        FreePath(&path);
        FreeRectList(rects);
    }
    EXPECT_EQ(recorded, 1);
    // Merging must leave the template's optimiser layer exactly as the optimise pass left it.
    EXPECT_EQ(OptimiserLayerItems(), before) << "the template keeps its own frame";
}

}  // namespace
