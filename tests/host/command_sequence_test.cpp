// Command sequences: a roll-back puts the document back exactly as it was,
// host objects and plug-in data alike; a failing command leaves nothing.
#include <gtest/gtest.h>

#include "document_test_support.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/link_manager.h"
#include "host/page_list.h"
#include "host/page_item_utils.h"
#include "host/pm_stream.h"
#include "host/script_args.h"
#include "support/fake_plugin.h"

namespace {

using host::InterfacePtr;
using host::UID;

// A plug-in's persistent number on frames; it marks itself dirty before it
// changes, as persistent plug-in data must.
constexpr host::PMIID IID_ICOUNTER{0x7E6001};
constexpr uint32_t kCounterImpl = 0x7E6101;

class ICounter : public host::IPMUnknown {
public:
    virtual int32_t Get() const = 0;
    virtual void Set(int32_t value) = 0;
};

class Counter final : public host::CPMUnknown<ICounter> {
public:
    using CPMUnknown::CPMUnknown;
    int32_t Get() const override { return value_; }
    void Set(int32_t value) override {
        if (host::IDataBase* db = host::GetDataBase(this)) db->PreDirty(this, host::ImplementationID{}, 1);
        value_ = value;
    }
    void ReadWrite(host::IPMStream* stream, host::ImplementationID) { stream->XferInt32(value_); }

private:
    int32_t value_ = 0;
};

class CommandSequenceTest : public ::testing::Test {
protected:
    CommandSequenceTest() {
        plugIn_.Implementation<Counter>(kCounterImpl, true);
        plugIn_.AddIn(host::kFrameItemBoss, {{IID_ICOUNTER, host::ImplementationID{kCounterImpl}}});
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn_}});
        doc_ = (*host_)->OpenDocument(doctest::ExamplePath("letter.json"));
        db_ = doc_.GetDataBase();
    }
    std::string Text() { return (*host_)->DocumentText(doc_); }
    host::ErrorCode Run(host::ClassID cls, std::vector<UID> items, const std::function<void(host::ICommand*)>& setup = {}) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
        host::UIDList list(db_);
        for (UID uid : items) list.Append(uid);
        command->SetItemList(list);
        if (setup) setup(command.get());
        const host::ErrorCode result = host::CmdUtils::ProcessCommand(command.get());
        made_ = *command->GetItemList();
        return result;
    }
    // A spread of one page after the others; its UID.
    UID NewSpread() {
        EXPECT_EQ(Run(host::kNewSpreadCmdBoss, {},
                      [&](host::ICommand* c) {
                          InterfacePtr<host::INewSpreadCmdData>(c, host::IID_INEWSPREADCMDDATA)
                              ->Set(doc_, 1, -1, false, 1, 0, 0, 0, 0, 0);
                      }),
                  host::kSuccess);
        return made_.At(0);
    }
    // Copies the items of spread 40 onto `spread` (made_: the copies).
    host::ErrorCode DuplicateOnto(UID spread) {
        return Run(host::kDuplicateSpreadItemsCmdBoss, {}, [&](host::ICommand* c) {
            InterfacePtr<host::ISpreadPairData>(c, host::IID_ISPREADPAIRDATA)
                ->Set(host::UIDRef(db_, UID{40}), host::UIDRef(db_, spread));
        });
    }
    void SetCounter(UID frame, int32_t value) {
        InterfacePtr<ICounter> counter(host::UIDRef(db_, frame), IID_ICOUNTER);
        ASSERT_TRUE(counter);
        counter->Set(value);
    }
    // What a merge and an optimiser pass do to a document, in one go.
    void ChangeEverything() {
        const host::PMString name("_Tallowgrain_");
        ASSERT_EQ(Run(host::kNewLayerCmdBoss, {},
                      [&](host::ICommand* c) {
                          InterfacePtr<host::INewLayerCmdData>(c, host::IID_INEWLAYERCMDDATA)
                              ->Set(doc_, &name, true, false, true, false, false, true, true);
                      }),
                  0);
        const UID layer = made_.At(0);
        ASSERT_EQ(Run(host::kNewSpreadCmdBoss, {},
                      [&](host::ICommand* c) {
                          InterfacePtr<host::INewSpreadCmdData>(c, host::IID_INEWSPREADCMDDATA)
                              ->Set(doc_, 1, -1, false, 1, 0, 0, 0, 0, 0);
                          InterfacePtr<host::IIntData>(c, host::IID_INEWSPREADMASTERDATA)->Set(0);
                      }),
                  0);
        ASSERT_EQ(Run(host::kMoveToLayerCmdBoss, {UID{50}, UID{53}},
                      [&](host::ICommand* c) {
                          InterfacePtr<host::IUIDData>(c, host::IID_IUIDDATA)->Set(host::UIDRef(db_, layer));
                      }),
                  0);
        ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{70}}), 0);
        ASSERT_EQ(Run(host::kSetItemStateCmdBoss, {UID{54}},
                      [&](host::ICommand* c) { InterfacePtr<host::IBoolData>(c, host::IID_IBOOLDATA)->Set(true); }),
                  0);
        auto masters = InterfacePtr<host::IMasterPageUtils>(
            static_cast<host::IMasterPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IMASTERPAGEUTILS)));
        InterfacePtr<host::ICommand> override(masters->CreateOverrideMasterItemsCmd(host::UIDList(host::UIDRef(db_, UID{41})), 0, 14));
        ASSERT_EQ(host::CmdUtils::ProcessCommand(override.get()), 0);
        InterfacePtr<host::ILayerList> layers(doc_, host::IID_ILAYERLIST);
        InterfacePtr<host::IDocumentLayer>(layers->QueryLayer(0))->SetLocked(true);
        auto links = InterfacePtr<host::ILinkUtils>(
            static_cast<host::ILinkUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILINKUTILS)));
        ASSERT_EQ(links->RelinkLinks(host::UIDList(host::UIDRef(db_, UID{32})), host::URI{"file:///temp/"}, 0), 0);
        SetCounter(UID{54}, 7);
    }

    vdptest::FakePlugIn plugIn_;
    std::unique_ptr<vdptest::TestHost> host_;
    host::UIDRef doc_;
    host::IDataBase* db_ = nullptr;
    host::UIDList made_;
};

TEST_F(CommandSequenceTest, RollingBackAnAbortableSequenceRestoresTheDocumentExactly) {
    SetCounter(UID{54}, 3);
    const std::string before = Text();
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_NE(sequence, nullptr);
    ChangeEverything();
    ASSERT_NE(Text(), before);
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(InterfacePtr<ICounter>(host::UIDRef(db_, UID{54}), IID_ICOUNTER)->Get(), 3);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
    EXPECT_EQ(host::CmdUtils::SequenceDepth(), 0);

    // The restored document goes on working, and a second pass rolls back too.
    sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ChangeEverything();
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(Text(), before);
}

// The page an item is on is kept between queries too.
TEST_F(CommandSequenceTest, TheOwnerPageFollowsEveryChangeAndRollBack) {
    InterfacePtr<host::IOwnerPageUtils> owner(
        static_cast<host::IOwnerPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IOWNERPAGEUTILS)));
    InterfacePtr<host::IHierarchy> text(host::UIDRef(db_, UID{70}), host::IID_IHIERARCHY);
    ASSERT_TRUE(owner && text);
    const UID page = owner->GetOwnerPageUID(text.get());
    ASSERT_TRUE(page.IsValid());
    EXPECT_EQ(owner->GetOwnerPageUID(text.get()), page);
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ChangeEverything();  // deletes the text frame
    EXPECT_EQ(owner->GetOwnerPageUID(text.get()), host::kInvalidUID);
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
    EXPECT_EQ(owner->GetOwnerPageUID(text.get()), page);
}

// The page list is kept between queries: each change and each roll-back
// must show in the next answer.
TEST_F(CommandSequenceTest, ThePageListFollowsEveryChangeAndRollBack) {
    InterfacePtr<host::IPageList> pages(doc_, host::IID_IPAGELIST);
    ASSERT_TRUE(pages);
    const int32_t count = pages->GetPageCount();
    const UID last = pages->GetNthPageUID(count - 1);
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ChangeEverything();
    ASSERT_EQ(pages->GetPageCount(), count + 1);
    const UID added = pages->GetNthPageUID(count);
    EXPECT_EQ(pages->GetPageIndex(added), count);
    EXPECT_EQ(pages->GetNthPageUID(count - 1), last);
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
    EXPECT_EQ(pages->GetPageCount(), count);
    EXPECT_EQ(pages->GetPageIndex(added), -1);
    EXPECT_EQ(pages->GetNthPageUID(count), UID{});
    EXPECT_FALSE(db_->IsValidUID(added));

    // Outside any sequence: a spread added, then deleted.
    ASSERT_EQ(Run(host::kNewSpreadCmdBoss, {},
                  [&](host::ICommand* c) {
                      InterfacePtr<host::INewSpreadCmdData>(c, host::IID_INEWSPREADCMDDATA)
                          ->Set(doc_, 1, -1, false, 2, 0, 0, 0, 0, 0);
                  }),
              host::kSuccess);
    const UID spread = made_.At(0);
    EXPECT_EQ(pages->GetPageCount(), count + 2);
    ASSERT_EQ(Run(host::kDeleteSpreadCmdBoss, {spread}), host::kSuccess);
    EXPECT_EQ(pages->GetPageCount(), count);
    EXPECT_EQ(pages->GetNthPageUID(count - 1), last);
}

TEST_F(CommandSequenceTest, AnInnerSequenceHandsItsChangesToTheOuterOne) {
    const std::string before = Text();
    host::ICommandSequence* outer = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{50}}), 0);
    const std::string afterFirst = Text();
    host::ICommandSequence* inner = host::CmdUtils::BeginAbortableCmdSeq();
    inner->SetName(host::PMString("0x11b800kPLNWptimizeSequenceStringKey", true));
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{53}}), 0);
    SetCounter(UID{74}, 9);
    host::CmdUtils::RollBackCommandSequence(inner);
    EXPECT_EQ(Text(), afterFirst) << "the inner roll-back undoes only its own changes";
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{53}}), 0);
    host::CmdUtils::EndCommandSequence(inner);
    host::CmdUtils::RollBackCommandSequence(outer);
    host::CmdUtils::EndCommandSequence(outer);
    EXPECT_EQ(Text(), before);
}

// Objects made in a sequence go with its roll-back, also when an inner
// sequence changed or deleted them and handed its changes down: the outer
// sequence's "there was none" is older and wins.
TEST_F(CommandSequenceTest, ObjectsMadeInNestedSequencesGoWithTheirRollBacks) {
    const std::string before = Text();
    host::ICommandSequence* outer = host::CmdUtils::BeginAbortableCmdSeq();
    const UID first = NewSpread();
    const std::string withFirst = Text();
    host::ICommandSequence* inner = host::CmdUtils::BeginAbortableCmdSeq();
    const UID rolledBack = NewSpread();
    host::CmdUtils::RollBackCommandSequence(inner);
    EXPECT_EQ(Text(), withFirst);
    EXPECT_FALSE(db_->IsValidUID(rolledBack));
    ASSERT_EQ(Run(host::kDeleteSpreadCmdBoss, {first}), host::kSuccess);
    const UID second = NewSpread();
    host::CmdUtils::EndCommandSequence(inner);
    EXPECT_FALSE(db_->IsValidUID(first));
    EXPECT_TRUE(db_->IsValidUID(second));
    host::CmdUtils::RollBackCommandSequence(outer);
    host::CmdUtils::EndCommandSequence(outer);
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(db_->IsValidUID(first));
    EXPECT_FALSE(db_->IsValidUID(second));
}

// A copy carries its original's plug-in data as the live objects hold it:
// never changed (as stored), changed, and changed then taken back by a
// roll-back while the object stayed alive.
TEST_F(CommandSequenceTest, ACopyCarriesThePluginDataItsOriginalHoldsNow) {
    const auto copiedCounter = [&] {
        EXPECT_EQ(DuplicateOnto(NewSpread()), host::kSuccess);
        // The copies of text 50 and group 53; the group's first child copies frame 54.
        EXPECT_EQ(made_.Length(), 2);
        const UID frame = InterfacePtr<host::IHierarchy>(host::UIDRef(db_, made_.At(1)), host::IID_IHIERARCHY)->GetChildUID(0);
        return InterfacePtr<ICounter>(host::UIDRef(db_, frame), IID_ICOUNTER)->Get();
    };
    EXPECT_EQ(copiedCounter(), 0);
    SetCounter(UID{54}, 3);
    EXPECT_EQ(copiedCounter(), 3);
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    SetCounter(UID{54}, 9);
    EXPECT_EQ(copiedCounter(), 9);
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(InterfacePtr<ICounter>(host::UIDRef(db_, UID{54}), IID_ICOUNTER)->Get(), 3);
    EXPECT_EQ(copiedCounter(), 3);
}

// Copies put in front on a spread that was there before the sequence, with
// their links added to the document's list: each list remembers the append,
// not a copy of itself, and a roll-back takes it back exactly, also when the
// same lists changed again afterwards (a copy deleted or sent back, the
// spread deleted) or the appends came from an inner sequence.
TEST_F(CommandSequenceTest, CopiesPutOnAnExistingSpreadAreTakenBackExactly) {
    const UID target = NewSpread();
    const auto duplicate = [&] {
        EXPECT_EQ(DuplicateOnto(target), host::kSuccess);
        EXPECT_EQ(made_.Length(), 2);
        return made_;
    };
    struct Case {
        const char* name;
        std::function<void(const host::UIDList& copies)> then;
        bool inInnerSequence = false;
    };
    const Case cases[] = {
        {"copies only", [](const host::UIDList&) {}},
        {"a copy deleted", [&](const host::UIDList& copies) { EXPECT_EQ(Run(host::kDeleteCmdBoss, {copies.At(0)}), 0); }},
        {"a copy sent back", [&](const host::UIDList& copies) { EXPECT_EQ(Run(host::kSendBackwardCmdBoss, {copies.At(1)}), 0); }},
        {"copied twice, the first copy sent back",
         [&](const host::UIDList& copies) {
             duplicate();
             EXPECT_EQ(Run(host::kSendBackwardCmdBoss, {copies.At(1)}), 0);
         }},
        {"the spread deleted", [&](const host::UIDList&) { EXPECT_EQ(Run(host::kDeleteSpreadCmdBoss, {target}), 0); }},
        {"in an inner sequence", [](const host::UIDList&) {}, true},
    };
    const std::string before = Text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::ICommandSequence* outer = host::CmdUtils::BeginAbortableCmdSeq();
        SetCounter(UID{54}, 5);
        const std::string inOuter = Text();
        host::ICommandSequence* inner = c.inInnerSequence ? host::CmdUtils::BeginAbortableCmdSeq() : nullptr;
        const host::UIDList copies = duplicate();
        c.then(copies);
        EXPECT_NE(Text(), inOuter);
        if (inner != nullptr) {
            EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(inner), 0);
            EXPECT_EQ(host::CmdUtils::EndCommandSequence(inner), 0);
            EXPECT_EQ(Text(), inOuter) << "the inner roll-back takes back its appends only";
            duplicate();
        }
        EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(outer), 0);
        EXPECT_EQ(host::CmdUtils::EndCommandSequence(outer), 0);
        EXPECT_EQ(Text(), before);
    }
}

// Taking back a sequence that was not begun as abortable is a plug-in's
// fault: it fails and the document keeps every change.
TEST_F(CommandSequenceTest, RollingBackASequenceThatIsNotAbortableFails) {
    const std::string before = Text();
    host::ICommandSequence* sequence = host::CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_FALSE(sequence->IsAbortable());
    ChangeEverything();
    const std::string changed = Text();
    ASSERT_NE(changed, before);
    EXPECT_NE(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    EXPECT_EQ(Text(), changed);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
    EXPECT_EQ(Text(), changed);
}

// A job merges and rolls back batch after batch: the bosses of the objects
// each batch made must go with them, or memory grows with every record.
TEST_F(CommandSequenceTest, RollingBackReleasesTheBossesOfTheObjectsItTookBack) {
    std::vector<int32_t> live;
    for (int32_t batch = 0; batch < 4; ++batch) {
        host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
        ChangeEverything();
        // Reach every object once, as the page pass does.
        for (uint32_t uid = 1; uid < 1000; ++uid)
            if (db_->IsValidUID(UID{uid})) InterfacePtr<host::IPMUnknown>(db_->Instantiate(UID{uid}, host::IID_IPMUNKNOWN));
        ASSERT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
        ASSERT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
        live.push_back((*host_)->LiveBossCount());
    }
    EXPECT_EQ(live.back(), live.front()) << "flat in the number of batches";
}

// A deleted object's boss goes at once when nobody holds it, and once the
// last holder lets go otherwise; a roll-back brings the object back with the
// plug-in data it had.
TEST_F(CommandSequenceTest, DeletingAnObjectReleasesItsBoss) {
    SetCounter(UID{54}, 3);
    const int32_t withFrame = (*host_)->LiveBossCount();
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{54}}), 0);
    EXPECT_EQ((*host_)->LiveBossCount(), withFrame - 1);
    ASSERT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(InterfacePtr<ICounter>(host::UIDRef(db_, UID{54}), IID_ICOUNTER)->Get(), 3);

    // Changed inside the sequence, then deleted: the roll-back brings back
    // the data as it was before the change.
    sequence = host::CmdUtils::BeginAbortableCmdSeq();
    SetCounter(UID{54}, 8);
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{54}}), 0);
    ASSERT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(InterfacePtr<ICounter>(host::UIDRef(db_, UID{54}), IID_ICOUNTER)->Get(), 3);

    InterfacePtr<ICounter> held(host::UIDRef(db_, UID{54}), IID_ICOUNTER);
    const int32_t holding = (*host_)->LiveBossCount();
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{54}}), 0);
    EXPECT_EQ((*host_)->LiveBossCount(), holding) << "a held boss stays";
    held.reset();
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{53}}), 0);
    EXPECT_LE((*host_)->LiveBossCount(), holding - 1) << "and goes once it is free";
}

TEST_F(CommandSequenceTest, AFailingCommandLeavesNothingBehind) {
    const std::string before = Text();
    // The group can move back, its first member cannot: neither moves.
    EXPECT_EQ(Run(host::kSendBackwardCmdBoss, {UID{53}, UID{54}}), 1);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(host::CmdUtils::ProcessCommand(nullptr), 1);
    EXPECT_EQ(host::CmdUtils::SequenceDepth(), 0);
}

// One sequence changes two documents, the second one's first change coming
// between two of the first one's and outside any command: the sequence's
// journals grow by the second document's while the first one's is in use,
// and a roll-back still takes both back exactly.
TEST_F(CommandSequenceTest, ASequenceThatChangesTwoDocumentsTakesBothBack) {
    const host::UIDRef other = (*host_)->OpenDocument(doctest::ExamplePath("postcard.json"));
    ASSERT_NE(other.GetDataBase(), nullptr);
    const std::string before = Text();
    const std::string otherBefore = (*host_)->DocumentText(other);
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    SetCounter(UID{54}, 3);
    InterfacePtr<ICounter> otherCounter(host::UIDRef(other.GetDataBase(), UID{30}), IID_ICOUNTER);
    ASSERT_TRUE(otherCounter);
    otherCounter->Set(4);
    SetCounter(UID{54}, 5);
    EXPECT_EQ(DuplicateOnto(NewSpread()), host::kSuccess);
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), host::kSuccess);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), host::kSuccess);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ((*host_)->DocumentText(other), otherBefore);
    EXPECT_EQ(InterfacePtr<ICounter>(host::UIDRef(db_, UID{54}), IID_ICOUNTER)->Get(), 0);
    EXPECT_EQ(otherCounter->Get(), 0);
}

TEST_F(CommandSequenceTest, ClosingADocumentInsideASequenceForgetsItsJournal) {
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{50}}), 0);
    EXPECT_TRUE((*host_)->CloseDocument(doc_));
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), 0);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), 0);
}

}  // namespace
