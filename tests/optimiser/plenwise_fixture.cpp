/*
 * Sets up the environment every Plenwise test shares. SetUp first clears Plenwise's process-wide
 * run state, the job export options, the run exporter and the recorded exports. It then starts a
 * TestHost with the memory plug-in, the merge plug-in unless a subclass turns it off, any extra
 * plug-ins, and Plenwise loaded in process, and finally fetches the merge control. Documents are
 * written as files into the test folder and opened through the host, and Send dispatches a
 * parameter block to Plenwise's module. TearDown frees the run path and releases merge_ before
 * host_.
 */
#include "plenwise_fixture.h"

#include <fstream>

#include "common/export_settings.h"
#include "common/path_block.h"
#include "common/registration.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "kvn/module_interface.h"
#include "plugin_ids.h"
#include "plugin_resources.h"
#include "run/run_state.h"

namespace plenwisetest {

// Builds the document JSON with spread 20, page 21 and spread layer 30 on layer "L". A
// "masterSpreads" entry, with its trailing comma, is added only when the string is non-empty, so
// OneSpreadDocument("[]") has no master spreads and an empty item list.
std::string OneSpreadDocument(const std::string& items, const std::string& masterSpreads) {
    return R"({"format": "vdphost document", "version": 1, "name": "Test.lyt", "pageSize": [612, 792],
               "swatches": ["None", "Paper", "Black"],
               "layers": [{"id": 10, "name": "L"}],)" +
           (masterSpreads.empty() ? std::string() : "\"masterSpreads\": " + masterSpreads + ",") +
           R"("spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [{"id": 30, "layer": "L", "items": )" + items +
           "}]}]}";
}

void PlenwiseTest::SetUp() {
    // These globals outlive each test, so they are reset before the host starts and the plug-in
    // sees them.
    plenwise::RunState() = plenwise::OptimiserRunState{};
    JobExportOptions() = ExportOptions{};
    plenwise::SetRunExporter(nullptr);
    RecordedExports().clear();
    std::vector<std::string> plugIns{vdptest::kMemoryPlugIn};
    if (WithMerge()) plugIns.push_back(kMergePlugIn);
    for (const std::string& more : MorePlugIns()) plugIns.push_back(more);
    host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
        .plugIns = plugIns,
        .inProcessPlugIns = {ThisPlugInObject(plenwise::Resources())},
        .withheldClasses = WithheldClasses()});
    merge_ = host::InterfacePtr<kvn::IKVNMergeControl>(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
}

void PlenwiseTest::TearDown() {
    // Frees the run file path a run may have allocated, then drops the exporter so the next test
    // starts with neither.
    FreePath(&plenwise::RunState().runFilePath);
    plenwise::SetRunExporter(nullptr);
    merge_.reset();
    host_.reset();
}

host::UIDRef PlenwiseTest::OpenDocument(const std::string& text, const std::string& name) {
    const std::string path = folder_ / name;
    // The temporary stream is flushed and closed at the end of this statement, before the host
    // opens the file.
    std::ofstream(path) << text;
    document_ = Host().OpenDocument(path);
    return document_;
}

host::IDocument* PlenwiseTest::Document() const {
    host::InterfacePtr<host::IDocument> document(document_, host::IID_IDOCUMENT);
    return document.get();  // the database holds the document while it is open
}

host::InterfacePtr<kvn::IKVNMemoryControl> MemoryControl() {
    return host::InterfacePtr<kvn::IKVNMemoryControl>(host::GetExecutionContextSession(),
                                                      kvn::IID_IKVNMEMORYCONTROL);
}

int32_t PlenwiseTest::LiveBlocks() {
    const host::InterfacePtr<kvn::IKVNMemoryControl> control = MemoryControl();
    // Returns -1 when the memory control can't be found, so that case is never confused with zero
    // live blocks.
    return control ? control->LiveBlocks() : -1;
}

void PlenwiseTest::Send(ParameterBlock& block) {
    host::InterfacePtr<kvn::IModule> module(host::GetExecutionContextSession(), plenwise::IID_IPLNWMODULE);
    // A failing ASSERT returns from Send alone, so Execute is never called on a missing module.
    ASSERT_TRUE(module);
    module->Execute(&block);
}

std::vector<RecordedExport>& RecordedExports() {
    // A function-local static keeps the exports across calls; SetUp clears it for each test.
    static std::vector<RecordedExport> exports;
    return exports;
}

void RecordingExporter(host::IDocument*, const plenwise::PageIndexList* pages, const host::UIDList* items,
                       const host::IDFile* file, int16_t, int16_t, int32_t, int16_t* failed) {
    RecordedExport e;
    // With no file the path is empty, opening it fails, and the failed flag is set.
    e.file = file != nullptr ? file->GetPath() : "";
    if (pages != nullptr) e.pages.assign(pages->indexes, pages->indexes + pages->count);
    if (items != nullptr)
        for (host::UID uid : *items) e.items.push_back(uid.Get());
    std::ofstream out(e.file);
    out << "%!PS-Adobe-3.0 EPSF-3.0\n";
    // Sets bit 1 only when the marker line couldn't be written and a flag was passed; the export
    // is recorded either way.
    if (!out && failed != nullptr) *failed |= 1;
    RecordedExports().push_back(e);
}

}  // namespace plenwisetest
