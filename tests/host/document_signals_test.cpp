// Opening, saving and closing documents sends the document signals to the
// responders that list them, and changes the application's document list.
#include <gtest/gtest.h>

#include <vector>

#include "document_test_support.h"
#include "host/doc_signals.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "host/service_provider.h"
#include "host/subject.h"
#include "support/fake_plugin.h"
#include "support/temp_folder.h"

namespace {

// These IDs name the test's boss class, its three implementations and the observer interface, and
// they are used only in the fake plug-in registration below.
constexpr uint32_t kWatchBoss = 0x7E6200;
constexpr uint32_t kProviderImpl = 0x7E6201;
constexpr uint32_t kResponderImpl = 0x7E6202;
constexpr uint32_t kObserverImpl = 0x7E6203;
constexpr host::PMIID IID_ITESTOBSERVER{0x7E6204};

// Each entry records a signal's ID, the number of open documents when it arrived, and whether its
// signal data named a document.
struct Heard {
    uint32_t signal;
    int32_t openDocuments;
    bool withDocument;
};
// The responder and observer are built through the plug-in's registrations, so they report into
// globals that the test resets and then reads.
std::vector<Heard> gHeard;
int gUpdates = 0;

int32_t OpenDocuments() {
    host::InterfacePtr<host::IApplication> app(
        static_cast<host::IApplication*>(host::GetExecutionContextSession()->QueryApplication()));
    host::InterfacePtr<host::IDocumentList> list(static_cast<host::IDocumentList*>(app->QueryDocumentList()));
    return list->GetDocCount();
}

class Provider final : public host::CServiceProvider {
public:
    using CServiceProvider::CServiceProvider;
    void GetName(host::PMString* name) override { *name = host::PMString("test watch"); }
    host::ServiceID GetDefaultServiceID() override { return host::kBeforeNewDocSignal; }
    int32_t GetInstantiationPolicy() override { return 0; }
    int32_t GetPrecedence() override { return 0; }
    // With several IDs, the boss is registered for the whole range GetServiceIDs lists, not only
    // for the default service.
    bool HasMultipleIDs() const override { return true; }
    void GetServiceIDs(std::vector<host::ServiceID>& ids) override {
        // 3594 through 3610 inclusive is 17 IDs, which covers every ID in the expected list.
        for (uint32_t s = 3594; s <= 3610; ++s) ids.push_back(host::ServiceID{s});
    }
};

class Responder final : public host::CResponder {
public:
    using CResponder::CResponder;
    void Respond(host::ISignalMgr* manager) override {
        host::InterfacePtr<host::IDocumentSignalData> data(manager, host::IID_IDOCUMENTSIGNALDATA);
        // The signal data interface can be missing, and then withDocument is false.
        gHeard.push_back({manager->GetServiceID().Get(), OpenDocuments(), data && data->GetDocument() != nullptr});
        // The observer is attached only after a document opens, so the list change from that first
        // open is not counted in gUpdates.
        if (manager->GetServiceID() != host::kAfterOpenDocSignal) return;
        host::InterfacePtr<host::IObserver> observer(GetBoss(), IID_ITESTOBSERVER);
        host::InterfacePtr<host::IApplication> app(
            static_cast<host::IApplication*>(host::GetExecutionContextSession()->QueryApplication()));
        host::InterfacePtr<host::IPMUnknown> list(app->QueryDocumentList());
        host::InterfacePtr<host::ISubject> subject(list.get(), host::IID_ISUBJECT);
        subject->AttachObserver(observer.get(), host::IID_IDOCUMENTLIST, IID_ITESTOBSERVER);
    }
};

class Observer final : public host::CObserver {
public:
    explicit Observer(host::IPMUnknown* boss) : CObserver(boss, IID_ITESTOBSERVER) {}
    // Only notifications on the document list protocol are counted; other protocols are ignored.
    void Update(host::ClassID, host::ISubject*, host::PMIID protocol, void*) override {
        if (protocol == host::IID_IDOCUMENTLIST) ++gUpdates;
    }
};

TEST(DocumentSignalsTest, OpenSaveAndCloseSignalTheirStepsInOrder) {
    gHeard.clear();
    gUpdates = 0;
    vdptest::FakePlugIn plugIn;
    plugIn.Implementation<Provider>(kProviderImpl)
        .Implementation<Responder>(kResponderImpl)
        .Implementation<Observer>(kObserverImpl)
        .Class(kWatchBoss, {{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kProviderImpl}},
                            {host::IID_IRESPONDER, host::ImplementationID{kResponderImpl}},
                            {IID_ITESTOBSERVER, host::ImplementationID{kObserverImpl}}})
        .Service(host::kBeforeNewDocSignal, kWatchBoss);
    vdptest::TestHost h({.inProcessPlugIns = {&plugIn}});
    vdptest::TempFolder folder;

    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("postcard.json"));
    ASSERT_FALSE(doc.IsNil());
    ASSERT_TRUE(h->SaveDocument(doc, folder / "saved.json"));
    ASSERT_TRUE(h->SaveDocument(doc));
    ASSERT_TRUE(h->SaveDocumentCopy(doc, folder / "copy.json"));
    const host::UIDRef fresh = h->NewDocument(doctest::ReadFile(doctest::ExamplePath("letter.json")));
    ASSERT_TRUE(h->CloseDocument(doc));
    // Closing the same document again fails, and the expected list shows it sends no signals.
    EXPECT_FALSE(h->CloseDocument(doc));
    h.Shutdown();  // closes the new document

    // The groups are three IDs for the open, two each for save-as, save and save-copy, three for
    // the new document, and three for each of the two closes.
    const std::vector<uint32_t> expected = {3597, 3598, 3599, 3602, 3603, 3600, 3601, 3604, 3605,
                                            3594, 3595, 3596, 3608, 3609, 3610, 3608, 3609, 3610};
    std::vector<uint32_t> signals;
    for (const Heard& heard : gHeard) signals.push_back(heard.signal);
    EXPECT_EQ(signals, expected);
    EXPECT_EQ(gHeard[2].openDocuments, 1) << "after open, the document is in the list";
    EXPECT_EQ(gHeard[0].withDocument, false);
    // Index 14 is the last signal of the first close, at positions 12 to 14. The new document is
    // still open then, so the count is 1.
    EXPECT_EQ(gHeard[14].openDocuments, 1) << "after close, the document has left the list";
    EXPECT_TRUE(gHeard[14].withDocument);
    EXPECT_EQ(gUpdates, 3) << "the new document, and the two closes";
    EXPECT_TRUE(h->Audit().empty());
    (void)fresh;
}

}  // namespace
