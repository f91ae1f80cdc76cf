// What the Plenwise tests share: a started host on a virtual clock with the
// memory service, the merge plug-in's stand-in and Plenwise's code running in
// the test itself, and a one-spread document saved in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/module_records.h"
#include "host/host_runtime.h"
#include "host/uid.h"
#include "kvn/memory_service.h"
#include "kvn/merge_control.h"
#include "run/export_run.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace host {
class IDocument;
}

namespace plenwisetest {

inline constexpr const char* kMergePlugIn = "KVN Merge.so";
inline constexpr const char* kLinkPlugIn = "KVN Link.so";

// A document "Test.lyt" whose layer "L" (id 10) holds `items` (a JSON list)
// on one 612 × 792 page; further layers and master spreads may be added.
std::string OneSpreadDocument(const std::string& items, const std::string& masterSpreads = "");

class PlenwiseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool WithMerge() const { return true; }
    // Further plug-in libraries (file names).
    virtual std::vector<std::string> MorePlugIns() const { return {}; }
    // Host commands this test's host lacks.
    virtual std::vector<host::ClassID> WithheldClasses() const { return {}; }

    host::Host& Host() { return **host_; }
    kvn::IKVNMergeControl& Merge() { return *merge_; }
    // Opens the document text as a saved file in the test's folder.
    host::UIDRef OpenDocument(const std::string& text, const std::string& name = "Test.lyt");
    host::UIDRef Ref(uint32_t uid) const { return host::UIDRef(document_.GetDataBase(), host::UID{uid}); }
    host::IDocument* Document() const;
    bool Exists(uint32_t uid) const { return Ref(uid).ExistsInDB(); }
    int32_t LiveBlocks();
    // Sends one message to Plenwise's module entry as another plug-in would.
    void Send(ParameterBlock& block);

    vdptest::TempFolder folder_;
    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<kvn::IKVNMergeControl> merge_;
    host::UIDRef document_;
};

// The memory service's test controls (failing allocations, live blocks).
host::InterfacePtr<kvn::IKVNMemoryControl> MemoryControl();

// A run exporter that writes a small file and keeps what it was handed.
struct RecordedExport {
    std::string file;
    std::vector<int32_t> pages;
    std::vector<uint32_t> items;
};
std::vector<RecordedExport>& RecordedExports();
void RecordingExporter(host::IDocument*, const plenwise::PageIndexList* pages, const host::UIDList* items,
                       const host::IDFile* file, int16_t, int16_t, int32_t, int16_t* failed);

}  // namespace plenwisetest
