// Jolex's document-watch trio: attached while documents are made or opened,
// detached once the last one closed.
#include <gtest/gtest.h>

#include "common/registration.h"
#include "document_watch.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "host/object_model.h"
#include "host/pm_string.h"
#include "host/session.h"
#include "jolex_prefs.h"
#include "jolex_test_support.h"
#include "plugin_ids.h"
#include "plugin_resources.h"
#include "support/stub_signal.h"

namespace jolextest {
namespace {

// Each test gets a fresh host and one doc-watch responder; the observer is the same object seen
// through the Jolex observer interface, so Attached() checks exactly what Respond() attaches or
// detaches.
class DocumentWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Prefs() is reset first so settings left by an earlier test do not carry over into this
        // host.
        Prefs() = JolexPrefs{};
        // The host is built unstarted so that Jolex's plug-in object, with its resource table and
        // classes, is added before Startup runs.
        host_ = std::make_unique<vdptest::TestHost>(
            vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}, .startup = false});
        // Jolex's own resource table and classes, as the library hands them over.
        ASSERT_TRUE((*host_)->AddPlugInObject(ThisPlugInObject(jolex::Resources())));
        (*host_)->Startup();
        responder_.reset(host::CreateObjectAs<host::IResponder>(jolex::kJolexDocWatchBoss, host::IID_IRESPONDER));
        ASSERT_TRUE(responder_);
        observer_ = host::InterfacePtr<host::IObserver>(responder_.get(), jolex::IID_IJOLEXDOCWATCHOBSERVER);
        ASSERT_TRUE(observer_);
    }
    void TearDown() override {
        // Documents still open are closed and 3610 is sent with none left, which the tests show
        // detaches the observer; only then are observer, responder and host released, in that
        // order.
        for (const host::UIDRef& d : open_) (*host_)->CloseDocument(d);
        Respond(3610);
        observer_.reset();
        responder_.reset();
        host_.reset();
    }

    void Respond(uint32_t service) {
        vdptest::StubSignal signal(service);
        responder_->Respond(&signal);
    }
    // Asks the application's document list, as a subject, whether this observer is attached under
    // the document-list interface and the Jolex observer ID.
    bool Attached() {
        host::InterfacePtr<host::IApplication> app(
            static_cast<host::IApplication*>(host::GetExecutionContextSession()->QueryApplication()));
        host::InterfacePtr<host::IPMUnknown> list(app->QueryDocumentList());
        host::InterfacePtr<host::ISubject> subject(list.get(), host::IID_ISUBJECT);
        return subject->IsAttached(observer_.get(), host::IID_IDOCUMENTLIST, jolex::IID_IJOLEXDOCWATCHOBSERVER);
    }
    // The UIDRef is kept so CloseDocument and TearDown can close the document; a nil reference
    // fails the test at once.
    void OpenDocument() {
        open_.push_back((*host_)->NewDocument(ReadFile(std::string(VDP_SOURCE_DIR) + "/examples/postcard.json")));
        ASSERT_FALSE(open_.back().IsNil());
    }
    // Closes the most recently opened document; open_ must not be empty.
    void CloseDocument() {
        (*host_)->CloseDocument(open_.back());
        open_.pop_back();
    }

    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<host::IResponder> responder_;
    host::InterfacePtr<host::IObserver> observer_;
    std::vector<host::UIDRef> open_;
};

TEST_F(DocumentWatchTest, TheProviderNamesJolexAndTheSeventeenSignals) {
    host::InterfacePtr<host::IK2ServiceProvider> provider(responder_.get(), host::IID_IK2SERVICEPROVIDER);
    ASSERT_TRUE(provider);
    host::PMString name;
    provider->GetName(&name);
    EXPECT_EQ(name.GetUTF8String(), "Jolex DocWatch Responder Service");
    EXPECT_EQ(provider->GetDefaultServiceID(), host::ServiceID{3594});
    EXPECT_TRUE(provider->HasMultipleIDs());
    std::vector<host::ServiceID> ids;
    provider->GetServiceIDs(ids);
    ASSERT_EQ(ids.size(), 17u);
    for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(ids[i], host::ServiceID{3594 + i});
}

// None of these seven services attaches while no document is open; with one open, 3599 attaches,
// and 3596 and 3610 leave the single attachment in place.
TEST_F(DocumentWatchTest, AttachesAfterNewOrOpenAndOnlyThen) {
    for (uint32_t service : {3594u, 3595u, 3597u, 3598u, 3601u, 3608u, 3609u}) {
        Respond(service);
        EXPECT_FALSE(Attached()) << service;
    }
    OpenDocument();
    Respond(3599);
    EXPECT_TRUE(Attached());
    // Attaching again keeps the one attachment.
    Respond(3596);
    EXPECT_TRUE(Attached());
    Respond(3610);
    EXPECT_TRUE(Attached());
}

// After one document closes, 3596 attaches; 3610 keeps that while a document remains and detaches
// once none does, and 3599 then attaches again.
TEST_F(DocumentWatchTest, AfterCloseDetachesOnlyWhenNoDocumentIsOpen) {
    OpenDocument();
    OpenDocument();
    Respond(3610);
    EXPECT_FALSE(Attached());
    CloseDocument();
    Respond(3596);
    EXPECT_TRUE(Attached());
    Respond(3610);  // one document still open
    EXPECT_TRUE(Attached());
    CloseDocument();
    Respond(3610);
    EXPECT_FALSE(Attached());
    Respond(3599);
    EXPECT_TRUE(Attached());
}

// With two documents open, 3599 does not attach an observer that is not already attached.
TEST_F(DocumentWatchTest, TwoOpenDocumentsKeepAnUnattachedObserverOut) {
    OpenDocument();
    OpenDocument();
    Respond(3599);
    EXPECT_FALSE(Attached());
}

}  // namespace
}  // namespace jolextest
