// The page pass on small documents of its own: a one-page document written
// as JSON into a temporary folder, opened in the host and made the job's
// document, and the pass run over its page directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/export_settings.h"
#include "common/memory_runtime.h"
#include "driver_fixture.h"
#include "fake_peers.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "page_pass/element_decisions.h"
#include "page_pass/picture_reuse.h"
#include "settings/driver_settings.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "work_files/element_names.h"

namespace vesprentest {

// A folder for a job run through `vdphost job`: the postcard's generated
// photos and two records of data, and a roaming folder for the settings.
inline void MakePostcardJobFolder(const vdptest::TempFolder& folder) {
    const std::string script = std::string(VDP_SOURCE_DIR) + "/examples/make_postcard_data.py";
    ASSERT_EQ(std::system(("python3 " + vdptest::ShellQuoted(script) + " " + vdptest::ShellQuoted(folder.path()) +
                           " 2").c_str()),
              0);
    std::filesystem::create_directories(folder / "roaming");
}

// Items of the document JSON. (Built with a stream: GCC 12 warns about
// some sums of literals and temporaries in Release builds.)
inline std::string BoundsText(double l, double t, double r, double b) {
    std::ostringstream text;
    text << "[" << l << ", " << t << ", " << r << ", " << b << "]";
    return text.str();
}
inline std::string FrameItem(int id, double l, double t, double r, double b) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": " << BoundsText(l, t, r, b)
         << ", \"fill\": \"Black\", \"stroke\": \"None\"}";
    return text.str();
}
// A frame showing `file` (ids id, id + 1, id + 2); the content's bounds and
// the frame's matrix may differ from the frame's own.
inline std::string PlacedItem(int id, double l, double t, double r, double b, const std::string& file,
                              const std::string& contentBounds = "", const std::string& matrix = "") {
    const std::string bounds = BoundsText(l, t, r, b);
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": " << bounds;
    if (!matrix.empty()) text << ", \"matrix\": " << matrix;
    text << ", \"stroke\": \"None\", \"content\": {\"id\": " << id + 1 << ", \"class\": \"placed\", \"bounds\": "
         << (contentBounds.empty() ? bounds : contentBounds) << ", \"link\": {\"id\": " << id + 2
         << ", \"file\": \"" << file << "\"}}}";
    return text.str();
}
inline std::string TextItem(int id, double l, double t, double r, double b, const std::string& story) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"text\", \"bounds\": " << BoundsText(l, t, r, b)
         << ", \"column\": " << id + 1 << ", \"story\": {\"id\": " << id + 2 << ", \"text\": \"" << story << "\"}}";
    return text.str();
}
inline std::string GroupItem(int id, const std::string& members) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"group\", \"items\": [" << members << "]}";
    return text.str();
}

// A layer of a document: its name, its flags as JSON members (may be empty:
// visible and printing) and its items.
struct DocumentLayer {
    std::string name;
    std::string flags;
    std::string items;
};

// A document of `pages` pages of `width` x 288 points side by side in one
// spread holding `layers` (back to front); with `masterItems` every page
// shows a page of the master "A-Master", whose first layer holds them. The
// master has `masterPages` pages side by side, and page p shows master page
// p (the last one when the master has fewer), as a facing-pages document does.
inline std::string LayeredDocument(const std::vector<DocumentLayer>& layers, int pages = 1,
                                   const std::string& masterItems = "", double width = 432, int masterPages = 1) {
    const bool master = !masterItems.empty();
    std::ostringstream layerList;
    std::ostringstream spreadLayers;
    for (size_t l = 0; l < layers.size(); ++l) {
        layerList << (l != 0 ? ", " : "") << "{\"id\": " << 10 + l << ", \"name\": \"" << layers[l].name << "\""
                  << (layers[l].flags.empty() ? "" : ", ") << layers[l].flags << "}";
        spreadLayers << (l != 0 ? ", " : "") << "{\"id\": " << 100 + l << ", \"layer\": \"" << layers[l].name
                     << "\", \"items\": [" << layers[l].items << "]}";
    }
    std::ostringstream pageList;
    for (int p = 0; p < pages; ++p) {
        pageList << (p != 0 ? ", " : "") << "{\"id\": " << 21 + p
                 << ", \"bounds\": " << BoundsText(width * p, 0, width * (p + 1), 288);
        if (master) pageList << ", \"master\": \"A-Master\", \"masterPage\": " << std::min(p, masterPages - 1);
        pageList << "}";
    }
    // Master page ids: 91 for the first, 93 on for the others (92 is the master's layer).
    std::ostringstream masterPageList;
    for (int q = 0; q < masterPages; ++q)
        masterPageList << (q != 0 ? ", " : "") << "{\"id\": " << (q == 0 ? 91 : 92 + q)
                       << ", \"bounds\": " << BoundsText(width * q, 0, width * (q + 1), 288) << "}";
    std::ostringstream masters;
    if (master)
        masters << "{\"id\": 90, \"name\": \"A-Master\", \"pages\": [" << masterPageList.str()
                << "], \"layers\": [{\"id\": 92, \"layer\": \"" << layers[0].name << "\", \"items\": ["
                << masterItems << "]}]}";
    std::ostringstream text;
    text << "{\"format\": \"vdphost document\", \"version\": 1, \"name\": \"Doc.lyt\", \"pageSize\": [" << width
         << ", 288], \"swatches\": [\"None\", \"Paper\", \"Black\", \"Registration\"], \"layers\": ["
         << layerList.str() << "], \"masterSpreads\": [" << masters.str() << "], \"spreads\": [{\"id\": 20, \"pages\": ["
         << pageList.str() << "], \"layers\": [" << spreadLayers.str() << "]}]}";
    return text.str();
}

// The lines of a report list as one text.
inline std::string HandleText(MemHandle list) {
    if (list == nullptr || *list == nullptr) return {};
    return std::string(static_cast<const char*>(*list), static_cast<size_t>(HandleSize(list)));
}

class PagePassTest : public DriverTest {
public:
    using Layer = DocumentLayer;

    // The merge plug-in answers 587 for every item (none is a merged
    // picture) and 543 with zeros; the optimiser takes nothing.
    static bool DefaultMergeAnswer(ParameterBlock& block) {
        if (block.opcode != 587 && block.opcode != 543) return false;
        if (block.opcode == 587)
            if (auto* kind = static_cast<int16_t*>(PeerArgument(block, 592))) *kind = 0;
        PeerResult(block, 0);
        return true;
    }

protected:
    bool WithMerge() const override { return false; }
    std::vector<host::IPlugIn*> MoreInProcessPlugIns() override {
        AddFakePeers(peers_);
        return {&peers_};
    }

    void SetUp() override {
        FakeMergeModule::Answer() = DefaultMergeAnswer;
        FakeOptimiserModule::Answer() = nullptr;
        DriverTest::SetUp();
        vespren::DefaultPrefs();
        vespren::DriverJob& job = vespren::Job();
        vespren::StoreJobName(job.jobName, "T");
        job.separateElementFolder = 0;
        SetPath(&job.baseFolder, folder_.path().c_str());
        job.templatePageCount = 1;
        job.errorList = AllocHandle(0);
        job.paperWidth = 432 * 65536;  // the paper is the page
        job.paperHeight = 288 * 65536;
        vespren::ResetElementFileCounter();
        JobExportOptions() = ExportOptions{};
    }

    void TearDown() override {
        vespren::ReleaseElementTable(false);
        vespren::ReleasePictureTable(false);
        vespren::ReleasePageTable();
        vespren::ClearPendingPictures();
        DriverTest::TearDown();
        FakeMergeModule::Answer() = nullptr;
        FakeOptimiserModule::Answer() = nullptr;
    }

    // A small EPS in the folder, for frames to link to.
    void WriteEps(const std::string& name) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 0 10 10 rectfill\n%%EOF\n";
    }

    // The document of LayeredDocument, made the job's document.
    void OpenLayers(const std::vector<Layer>& layers, int pages = 1, const std::string& masterItems = "") {
        std::ofstream(folder_ / "doc.json", std::ios::binary) << LayeredDocument(layers, pages, masterItems);
        document_ = Host().OpenDocument(folder_ / "doc.json");
        ASSERT_FALSE(document_.IsNil());
        vespren::Job().documentRef = {document_.GetDataBase(), document_.GetUID().Get(), 0};
    }

    // One page of 432 x 288 points holding `items` on a visible layer (and
    // `hidden` on a hidden one); makes it the job's document.
    void OpenDocument(const std::string& items, const std::string& hidden = "", int pages = 1) {
        OpenLayers({{"L", "", items}, {"H", "\"visible\": false", hidden}}, pages);
    }

    // The pass over the listed pages (page-list indexes).
    bool RunPass(const std::vector<int32_t>& pages = {0}) {
        vespren::DriverJob& job = vespren::Job();
        FreeBlock(job.passPages);
        FreeBlock(job.passPageFlags);
        job.passPages = AllocBlock(static_cast<uint32_t>(pages.size() * sizeof(int32_t)));
        job.passPageFlags = AllocBlock(static_cast<uint32_t>(pages.size() * sizeof(int32_t)));
        for (size_t i = 0; i < pages.size(); ++i) {
            static_cast<int32_t*>(job.passPages)[i] = pages[i];
            static_cast<int32_t*>(job.passPageFlags)[i] = 0;
        }
        // The reuse rule is taken from the settings when a job starts.
        const vespren::VpsSettings& vps = vespren::Settings().vps;
        job.reuseMovedPictures = vps.printOptimization != 0 && vps.reuseMovedPictures != 0 ? 1 : 0;
        return vespren::RunPagePass();
    }

    // The kinds of the element table in order: "P" or "O" per entry.
    std::string Kinds() const {
        std::string kinds;
        for (const vespren::ElementEntry& e : vespren::Elements().entries) {
            const std::string path = e.elementPath != nullptr ? e.elementPath : "";
            if (!kinds.empty()) kinds += " ";
            kinds += path.find("_P") != std::string::npos ? "P" : path.find("_O") != std::string::npos ? "O" : "?";
        }
        return kinds;
    }

    host::UIDRef Item(uint32_t uid) const { return host::UIDRef(document_.GetDataBase(), host::UID{uid}); }

    vdptest::FakePlugIn peers_{"FakePeers"};
    vdptest::TempFolder folder_;
    host::UIDRef document_;
};

}  // namespace vesprentest
