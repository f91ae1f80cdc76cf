// Bosses, interfaces and reference counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/object_model.h"
#include "host/session.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace {

using host::IPMUnknown;
using host::PMIID;

constexpr PMIID IID_ICOUNTER{0x7E0001};
constexpr PMIID IID_INAME{0x7E0002};
constexpr uint32_t kWidgetClass = 0x7E0100;

// Counts Counter and NameImpl objects constructed and not yet destroyed, so a test can see when a
// boss's last release takes its implementations with it.
int gLiveObjects = 0;

class ICounter : public IPMUnknown {
public:
    virtual int Next() = 0;
};
class IName : public IPMUnknown {
public:
    virtual const char* Name() const = 0;
};

class Counter final : public host::CPMUnknown<ICounter> {
public:
    explicit Counter(IPMUnknown* boss) : CPMUnknown(boss) { ++gLiveObjects; }
    ~Counter() override { --gLiveObjects; }
    // Returns 1 on the first call, then 2, 3 and so on, so a first answer of 1 shows a fresh
    // object.
    int Next() override { return ++n_; }

private:
    int n_ = 0;
};

class NameImpl final : public host::CPMUnknown<IName> {
public:
    explicit NameImpl(IPMUnknown* boss) : CPMUnknown(boss) { ++gLiveObjects; }
    ~NameImpl() override { --gLiveObjects; }
    const char* Name() const override { return "widget"; }
};

class ObjectModelTest : public ::testing::Test {
protected:
    // Registers two implementations and a class that binds ICOUNTER to the first and INAME to the
    // second, then starts a host with the plug-in in process. host_ is declared after plugIn_, so
    // it is destroyed first and the plug-in it points at outlives it.
    ObjectModelTest() {
        plugIn_.Implementation<Counter>(0x7E0201).Implementation<NameImpl>(0x7E0202);
        plugIn_.Class(kWidgetClass, {{IID_ICOUNTER, host::ImplementationID{0x7E0201}},
                                     {IID_INAME, host::ImplementationID{0x7E0202}}});
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn_}});
    }
    vdptest::FakePlugIn plugIn_;
    std::unique_ptr<vdptest::TestHost> host_;
};

TEST_F(ObjectModelTest, QueryForIPMUnknownGivesTheBossWithOneMoreReference) {
    auto* counter = host::CreateObjectAs<ICounter>(host::ClassID{kWidgetClass}, IID_ICOUNTER);
    ASSERT_NE(counter, nullptr);
    IPMUnknown* boss = counter->QueryInterface(host::IID_IPMUNKNOWN);
    ASSERT_NE(boss, nullptr);
    // The boss is a different object from the counter interface it was reached through.
    EXPECT_NE(static_cast<const void*>(boss), static_cast<const void*>(counter));
    EXPECT_EQ(boss->AddRef(), 3);  // the create, the query, this AddRef
    // These two releases undo the AddRef and the query, leaving only the create's reference.
    boss->Release();
    boss->Release();
    // Any other interface comes from the boss: the sibling implementation.
    host::InterfacePtr<IName> name(counter, IID_INAME);
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->Name(), "widget");
    // Two objects are alive, one per implementation on the same boss.
    EXPECT_EQ(gLiveObjects, 2);
    name.reset();
    // This releases the create's reference, the last one left.
    counter->Release();
    EXPECT_EQ(gLiveObjects, 0) << "the last release destroys the boss and every object on it";
}

// A class's bosses reuse the blocks of released ones: each new boss still
// starts with fresh objects, never those of the boss that had its block.
TEST_F(ObjectModelTest, ABossMadeAfterOneWasReleasedStartsFresh) {
    // Each round's four bosses may take blocks freed in the round before. Counter i is advanced i
    // more times after its first Next, so counter 3 ends at 4. A boss that inherited that state
    // would answer 5 instead of 1.
    for (int round = 0; round < 3; ++round) {
        std::vector<ICounter*> counters;
        for (int i = 0; i < 4; ++i) counters.push_back(host::CreateObjectAs<ICounter>(host::ClassID{kWidgetClass}, IID_ICOUNTER));
        for (size_t i = 0; i < counters.size(); ++i) {
            ASSERT_NE(counters[i], nullptr);
            EXPECT_EQ(counters[i]->Next(), 1) << round << " " << i;
            for (size_t more = 0; more < i; ++more) counters[i]->Next();
        }
        EXPECT_EQ(gLiveObjects, 4);
        for (ICounter* counter : counters) counter->Release();
        EXPECT_EQ(gLiveObjects, 0);
    }
}

// An unknown class and an unknown interface of a known class both give null and leave nothing
// alive for Audit to report.
TEST_F(ObjectModelTest, UnknownClassOrInterfaceGivesNull) {
    EXPECT_EQ(host::CreateObject(host::ClassID{0x7E0999}, IID_ICOUNTER), nullptr);
    EXPECT_EQ(host::CreateObject(host::ClassID{kWidgetClass}, PMIID{0x7E0999}), nullptr);
    EXPECT_EQ(gLiveObjects, 0);
    EXPECT_TRUE((*host_)->Audit().empty());
}

// A reference still held at Shutdown is reported once, naming the class ID in hex. Releasing it
// clears the report.
TEST_F(ObjectModelTest, AuditNamesAReferenceLeftBehind) {
    IPMUnknown* kept = host::CreateObject(host::ClassID{kWidgetClass}, IID_ICOUNTER);
    host_->Shutdown();
    const auto problems = (*host_)->Audit();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("0x7E0100"), std::string::npos) << problems[0];
    kept->Release();
    EXPECT_TRUE((*host_)->Audit().empty());
}

// Objects of entries made by MakeRegistrationEntry and by a plug-in's own
// registration share one boss: one implementation behind two interfaces is
// one object, and they all go in the reverse order of their making.
std::vector<std::string> gMade;

// Logs "+N" when built and "-N" when destroyed, so a test can read the order of both from gMade.
template <int N>
class Recorder final : public host::CPMUnknown<IName> {
public:
    explicit Recorder(IPMUnknown* boss) : CPMUnknown(boss) { gMade.push_back("+" + std::to_string(N)); }
    ~Recorder() override { gMade.push_back("-" + std::to_string(N)); }
    const char* Name() const override { return "recorder"; }
};

TEST(BossStorageTest, ObjectsShareOneBossAndGoInReverseOrder) {
    constexpr PMIID kA{0x7E0011}, kB{0x7E0012}, kC{0x7E0013}, kD{0x7E0014};
    constexpr uint32_t kMixedClass = 0x7E0110;
    const host::RegistrationEntry made1 = host::MakeRegistrationEntry<Recorder<1>>(host::ImplementationID{0x7E0211});
    const host::RegistrationEntry made3 = host::MakeRegistrationEntry<Recorder<3>>(host::ImplementationID{0x7E0213});
    vdptest::FakePlugIn plugIn;
    // Implementation 0x7E0211 is bound to both kA and kC, the case where two interfaces must share
    // one object.
    plugIn.Entry(made1).Implementation<Recorder<2>>(0x7E0212).Entry(made3);
    plugIn.Class(kMixedClass, {{kA, host::ImplementationID{0x7E0211}},
                               {kB, host::ImplementationID{0x7E0212}},
                               {kC, host::ImplementationID{0x7E0211}},
                               {kD, host::ImplementationID{0x7E0213}}});
    vdptest::TestHost host(vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn}});
    gMade.clear();
    // Creating through kD builds Recorder<3> first. The queries that follow add Recorder<2> for kB
    // and Recorder<1> for kA, and kC reuses Recorder<1>, giving "+3", "+2", "+1".
    auto* d = host::CreateObjectAs<IName>(host::ClassID{kMixedClass}, kD);
    ASSERT_NE(d, nullptr);
    host::InterfacePtr<IName> b(d, kB);
    host::InterfacePtr<IName> a(d, kA);
    host::InterfacePtr<IName> c(d, kC);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a.get(), c.get());
    EXPECT_STREQ(c->Name(), "recorder");
    a.reset();
    b.reset();
    c.reset();
    d->Release();
    // Destruction runs in reverse order of construction, whatever order the references were
    // dropped in.
    EXPECT_EQ(gMade, (std::vector<std::string>{"+3", "+2", "+1", "-1", "-2", "-3"}));
}

// Without a running host there is no execution-context session.
TEST(SessionTest, NoHostNoSession) { EXPECT_EQ(host::GetExecutionContextSession(), nullptr); }

}  // namespace

// A class of many interfaces (a page item has dozens): each is found, one
// the class names twice answers with its first binding, and an interface the
// class lacks gives null.
TEST(BossStorageTest, EveryInterfaceOfALargeClassIsFoundAndATwiceNamedOneAnswersWithTheFirst) {
    constexpr uint32_t kLargeClass = 0x7E0120;
    constexpr PMIID kTwice{0x7E3000};
    std::vector<host::InterfaceBinding> bindings;
    std::vector<PMIID> single;
    for (uint32_t i = 0; i < 40; ++i) {
        // IDs a fixed stride apart, so a table keyed by them must separate neighbours.
        single.push_back(PMIID{0x7E2000 + i * 64});
        bindings.push_back({single.back(), host::ImplementationID{0x7E0221}});
        // kTwice is bound first here, at row 20, to Recorder<2>. The later binding to Recorder<3>,
        // added after the loop, must be ignored.
        if (i == 20) bindings.push_back({kTwice, host::ImplementationID{0x7E0222}});
    }
    bindings.push_back({kTwice, host::ImplementationID{0x7E0223}});
    vdptest::FakePlugIn plugIn;
    plugIn.Implementation<Recorder<1>>(0x7E0221).Implementation<Recorder<2>>(0x7E0222).Implementation<Recorder<3>>(0x7E0223);
    plugIn.Class(kLargeClass, bindings);
    vdptest::TestHost host(vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn}});
    gMade.clear();
    // Creating through the first ID builds one Recorder<1>, which all 40 single IDs share.
    auto* first = host::CreateObjectAs<IName>(host::ClassID{kLargeClass}, single.front());
    ASSERT_NE(first, nullptr);
    for (PMIID iid : single) {
        host::InterfacePtr<IName> same(first, iid);
        EXPECT_EQ(same.get(), first) << "interface 0x" << std::hex << iid.Get() << ": one implementation, one object";
    }
    host::InterfacePtr<IName> twice(first, kTwice);
    EXPECT_TRUE(twice);
    // The ID one stride past the last binding and an ID between two neighbours are not bound, so
    // both give null.
    EXPECT_EQ(host::InterfacePtr<IName>(first, PMIID{0x7E2000 + 40 * 64}).get(), nullptr);
    EXPECT_EQ(host::InterfacePtr<IName>(first, PMIID{0x7E2001}).get(), nullptr);
    twice.reset();
    first->Release();
    // Recorder<3> is never built, because kTwice answers with its first binding. The two objects
    // go in reverse order of making.
    EXPECT_EQ(gMade, (std::vector<std::string>{"+1", "+2", "-2", "-1"}));
}
