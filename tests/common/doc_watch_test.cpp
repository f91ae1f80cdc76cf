// The document-watch trio keeps its observer attached to the document list
// while documents are open.
#include <gtest/gtest.h>

#include "document_fixture.h"
#include "host/document.h"
#include "support/stub_signal.h"

namespace {

using doctest::TestDocWatchObserver;
using host::InterfacePtr;

// The observer under test is whatever TestDocWatchObserver::last points to. The constructor zeroes
// the update counter because that counter is static and would otherwise carry over between tests.
class DocWatchTest : public ::testing::Test {
protected:
    DocWatchTest() { TestDocWatchObserver::updates = 0; }
    InterfacePtr<host::ISubject> ListSubject() {
        InterfacePtr<host::IApplication> app(
            static_cast<host::IApplication*>(host::GetExecutionContextSession()->QueryApplication()));
        InterfacePtr<host::IPMUnknown> list(app->QueryDocumentList());
        return InterfacePtr<host::ISubject>(list.get(), host::IID_ISUBJECT);
    }
    // False while no observer exists. Otherwise it asks the document list's subject whether that
    // observer is attached under the document-list protocol and the test observer interface.
    bool Attached() {
        return TestDocWatchObserver::last != nullptr &&
               ListSubject()->IsAttached(TestDocWatchObserver::last, host::IID_IDOCUMENTLIST,
                                         doctest::IID_ITESTDOCWATCHOBSERVER);
    }
    // Sends one stub signal to the responder on the same boss as the last observer made.
    void Respond(uint32_t signal) {
        InterfacePtr<host::IResponder> responder(TestDocWatchObserver::last, host::IID_IRESPONDER);
        vdptest::StubSignal stub(signal);
        responder->Respond(&stub);
    }
    host::UIDRef Open() { return plugIn_.Host().NewDocument(doctest::DocumentWith("[]")); }

    doctest::DocumentClassesPlugIn plugIn_;
};

// The seventeen IDs run from 3594 to 3610, and only the two ends are checked.
TEST_F(DocWatchTest, TheProviderNamesTheSeventeenDocumentSignals) {
    doctest::TestDocWatchServiceProvider provider(nullptr);
    host::PMString name;
    provider.GetName(&name);
    EXPECT_EQ(name.GetUTF8String(), "TEST DocWatch Responder Service");
    EXPECT_EQ(provider.GetDefaultServiceID(), host::ServiceID{3594});
    EXPECT_TRUE(provider.HasMultipleIDs());
    std::vector<host::ServiceID> ids;
    provider.GetServiceIDs(ids);
    ASSERT_EQ(ids.size(), 17u);
    EXPECT_EQ(ids.front(), host::ServiceID{3594});
    EXPECT_EQ(ids.back(), host::ServiceID{3610});
}

// Each open or close after the attachment counts one Update. The attachment is still there after
// every document has closed.
TEST_F(DocWatchTest, AttachesOnceWhileDocumentsAreOpen) {
    const host::UIDRef first = Open();
    ASSERT_TRUE(Attached());
    const host::UIDRef second = Open();
    EXPECT_TRUE(Attached());
    EXPECT_EQ(TestDocWatchObserver::updates, 1) << "one notice for the second document: attached once";
    plugIn_.Host().CloseDocument(second);
    EXPECT_EQ(TestDocWatchObserver::updates, 2);
    plugIn_.Host().CloseDocument(first);
    EXPECT_TRUE(Attached()) << "no responder step of the trio detaches";
}

// After a detach by hand, every signal from 3594 to 3610 except 3596 and 3599 must leave the
// observer detached. Then 3599 alone attaches it again; 3596 is not sent.
TEST_F(DocWatchTest, OnlyTheAfterNewAndAfterOpenSignalsAttach) {
    const host::UIDRef doc = Open();
    ListSubject()->DetachObserver(TestDocWatchObserver::last, host::IID_IDOCUMENTLIST, doctest::IID_ITESTDOCWATCHOBSERVER);
    for (uint32_t signal = 3594; signal <= 3610; ++signal) {
        if (signal == 3596 || signal == 3599) continue;
        Respond(signal);
        EXPECT_FALSE(Attached()) << signal;
    }
    Respond(3599);
    EXPECT_TRUE(Attached());
    (void)doc;
}

// AutoDetach is called after each close and keeps the attachment while any document is still open.
// A second call, with the observer already detached, changes nothing.
TEST_F(DocWatchTest, DetachesOnlyWhenNoDocumentIsOpen) {
    const host::UIDRef first = Open();
    const host::UIDRef second = Open();
    TestDocWatchObserver::last->AutoDetach();
    EXPECT_TRUE(Attached()) << "two documents open";
    plugIn_.Host().CloseDocument(second);
    TestDocWatchObserver::last->AutoDetach();
    EXPECT_TRUE(Attached()) << "one document still open";
    plugIn_.Host().CloseDocument(first);
    TestDocWatchObserver::last->AutoDetach();
    EXPECT_FALSE(Attached());
    TestDocWatchObserver::last->AutoDetach();
    EXPECT_FALSE(Attached()) << "detaching twice is harmless";
}

// With the observer detached by hand, AutoAttach does nothing while two documents are open, and
// attaches once only one remains.
TEST_F(DocWatchTest, DoesNotAttachWhileMoreThanOneDocumentIsOpen) {
    const host::UIDRef first = Open();
    const host::UIDRef second = Open();
    ListSubject()->DetachObserver(TestDocWatchObserver::last, host::IID_IDOCUMENTLIST, doctest::IID_ITESTDOCWATCHOBSERVER);
    TestDocWatchObserver::last->AutoAttach();
    EXPECT_FALSE(Attached());
    plugIn_.Host().CloseDocument(second);
    TestDocWatchObserver::last->AutoAttach();
    EXPECT_TRUE(Attached());
    (void)first;
}

}  // namespace
