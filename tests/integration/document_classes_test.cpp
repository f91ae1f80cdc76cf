// Vespren's and Plenwise's document classes as the loaded plug-ins register
// them: the watch trio as a signal service, tag data on page items,
// preferences on documents, and the set-data command.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/cmd_utils.h"
#include "host/host_ids.h"
#include "host/service_provider.h"
#include "support/test_host.h"

namespace {

// What one plug-in must register: its watch service name, the interface IDs of its document
// preferences and page-item tag data, its set-data command class, and a text that must never
// appear in the document file.
struct DeliverableIDs {
    const char* name;
    const char* watchService;
    host::PMIID docPrefs;
    host::PMIID tagData;
    host::ClassID setDataCommand;
    const char* persistImpl;
};

// One entry per plug-in; the test runs every check once per entry.
const DeliverableIDs kDeliverables[] = {
    {"Vespren", "TGPD DocWatch Responder Service", host::PMIID{0x10FD02}, host::PMIID{0x10FD05},
     host::ClassID{0x10FD06}, "0x10FD09"},
    {"Plenwise", "PLNW DocWatch Responder Service", host::PMIID{0x11B800}, host::PMIID{0x11B805},
     host::ClassID{0x11B806}, "0x11B809"},
};

TEST(DocumentClassesTest, BothPlugInsRegisterTheirDocumentClasses) {
    // The memory plug-in is loaded alongside both plug-ins.
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn, vdptest::kVesprenPlugIn, vdptest::kPlenwisePlugIn}});
    std::set<std::string> services;
    // Every provider of the before-new-doc signal must serve several IDs, 17 each, and their names
    // together must be exactly the two watch services.
    for (auto& provider : host::QueryServiceProviders(host::kBeforeNewDocSignal)) {
        host::PMString name;
        provider->GetName(&name);
        services.insert(name.GetUTF8String());
        EXPECT_TRUE(provider->HasMultipleIDs());
        std::vector<host::ServiceID> ids;
        provider->GetServiceIDs(ids);
        EXPECT_EQ(ids.size(), 17u);
    }
    EXPECT_EQ(services, (std::set<std::string>{kDeliverables[0].watchService, kDeliverables[1].watchService}));

    const host::UIDRef doc = h->OpenDocument(std::string(VDP_SOURCE_DIR) + "/examples/letter.json");
    ASSERT_FALSE(doc.IsNil());
    // Page item 54 of the example letter carries both plug-ins' tag data.
    const host::UIDRef frame(doc.GetDataBase(), host::UID{54});
    for (const DeliverableIDs& d : kDeliverables) {
        EXPECT_TRUE(host::InterfacePtr<host::IPMUnknown>(doc, d.docPrefs)) << d.name;
        EXPECT_TRUE(host::InterfacePtr<host::IPMUnknown>(frame, d.tagData)) << d.name;
        host::InterfacePtr<host::ICommand> empty(host::CmdUtils::CreateCommand(d.setDataCommand));
        ASSERT_TRUE(empty) << d.name;
        // The set-data command answers 1, not kSuccess, when its item list is empty.
        EXPECT_EQ(host::CmdUtils::ProcessCommand(empty.get()), 1) << "an empty item list fails";
        host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(d.setDataCommand));
        command->SetItemList(host::UIDList(frame));
        EXPECT_EQ(host::CmdUtils::ProcessCommand(command.get()), host::kSuccess) << d.name;
        // The command told the frame's observers, with its tag data as protocol.
        const std::string notice = "model change of class " + std::to_string(d.setDataCommand.Get()) + " protocol " +
                                   std::to_string(d.tagData.Get()) + " on UID 54";
        bool told = false;
        // Scans the whole trace, so a matching record left by any earlier step also counts.
        for (const host::TraceRecord& r : h->Trace()) told = told || (r.category == "notify" && r.text == notice);
        EXPECT_TRUE(told) << d.name;
        // Copying the fresh command's defaults changes nothing the document keeps.
        EXPECT_EQ(h->DocumentText(doc).find(d.persistImpl), std::string::npos) << d.name;
    }
    // After shutdown no document stays open and the audit is empty.
    h.Shutdown();
    EXPECT_EQ(h->OpenDocumentCount(), 0);
    EXPECT_TRUE(h->Audit().empty());
}

}  // namespace
