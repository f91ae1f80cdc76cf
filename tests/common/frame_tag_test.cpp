// Tag data on page items and the command that sets it.
#include <gtest/gtest.h>

#include <algorithm>

#include "document_fixture.h"
#include "host/cmd_utils.h"
#include "host/pm_stream.h"
#include "support/temp_folder.h"

namespace {

using doctest::BlockOf;
using doctest::BytesOf;
using host::InterfacePtr;
using host::PMString;
using host::UID;
using host::UIDRef;

class FrameTagTest : public ::testing::Test {
protected:
    // Each test starts from a new document with frames 40 and 41 and the text item 42.
    FrameTagTest()
        : doc_(plugIn_.Host().NewDocument(doctest::DocumentWith(R"([
              {"id": 40, "class": "frame", "bounds": [0, 0, 10, 10]},
              {"id": 41, "class": "frame", "bounds": [0, 0, 10, 10]},
              {"id": 42, "class": "text", "bounds": [0, 0, 10, 10]}])"))) {}
    InterfacePtr<IFrameTagData> Tag(uint32_t uid) {
        return InterfacePtr<IFrameTagData>(UIDRef(doc_.GetDataBase(), UID{uid}), doctest::IID_ITESTFRAMETAGDATA);
    }
    // Serializes an item's tag through the same ReadWrite that Read uses; the stream's direction
    // decides whether it writes or reads.
    std::vector<uint8_t> Written(uint32_t uid) {
        InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
        static_cast<PluginFrameTagDataPersist*>(Tag(uid).get())->ReadWrite(out.get(), host::ImplementationID{});
        return out->Data();
    }
    void Read(uint32_t uid, std::vector<uint8_t> stored) {
        InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReading(std::move(stored)));
        static_cast<PluginFrameTagDataPersist*>(Tag(uid).get())->ReadWrite(in.get(), host::ImplementationID{});
    }
    // The stored form of value 0 and four empty parts, then `size` and `blob`.
    static std::vector<uint8_t> Stored(std::vector<uint8_t> sizeAndBlob) {
        // The first 20 bytes are zero, 4 for the value and 16 for the four empty parts, and the
        // size field and blob bytes follow at offset 20.
        std::vector<uint8_t> bytes(20 + sizeAndBlob.size(), 0);
        std::copy(sizeAndBlob.begin(), sizeAndBlob.end(), bytes.begin() + 20);
        return bytes;
    }
    // Fills the command's own tag data and also gives it a label, so the tests can check that the
    // label is not passed on to the items.
    host::ErrorCode SetData(std::vector<uint32_t> items) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(doctest::kTestFrameTagSetDataCmdBoss));
        InterfacePtr<IFrameTagData> data(command.get(), doctest::IID_ITESTFRAMETAGDATA);
        data->SetAll(PMString("a"), PMString("b"), PMString("c"), PMString("d"), &kValue, BlockOf({1, 2, 3}).release());
        data->SetLabel(PMString("not copied"));
        host::UIDList list(doc_.GetDataBase());
        for (uint32_t uid : items) list.Append(UID{uid});
        command->SetItemList(list);
        return host::CmdUtils::ProcessCommand(command.get());
    }
    // Static so that the pointer given to SetAll stays valid for as long as the command can read
    // it.
    static constexpr int32_t kValue = 7;

    doctest::DocumentClassesPlugIn plugIn_;
    UIDRef doc_;
};

TEST_F(FrameTagTest, ANewTagHasTheEmptyTagText) {
    // A tag's text is its four parts joined by "_" inside angle brackets: four empty parts give
    // "<___>", and "a", "b", "c", "d" give "<a_b_c_d>".
    EXPECT_EQ(Tag(40)->GetTagText().GetUTF8String(), "<___>");
    EXPECT_EQ(Tag(40)->GetDataSize(), 0);
    EXPECT_EQ(Tag(40)->CopyData(), nullptr);
}

TEST_F(FrameTagTest, SetDataCommandGivesEveryItemItsOwnEqualCopy) {
    ASSERT_EQ(SetData({40, 41, 42}), host::kSuccess);
    for (uint32_t uid : {40u, 41u, 42u}) {
        EXPECT_EQ(Tag(uid)->GetTagText().GetUTF8String(), "<a_b_c_d>");
        EXPECT_EQ(*Tag(uid)->GetValuePtr(), 7);
        EXPECT_EQ(BytesOf(Tag(uid)->GetData()), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_TRUE(Tag(uid)->GetLabel().empty());
    }
    // Unequal pointers with equal bytes show that each item got its own block rather than a shared
    // one.
    EXPECT_NE(Tag(40)->GetData(), Tag(41)->GetData());
    EXPECT_NE(Tag(41)->GetData(), Tag(42)->GetData());

    // The model change goes to the first item with the tag data as protocol,
    // and the whole database hears of it.
    const std::string notice = "model change of class " + std::to_string(doctest::kTestFrameTagSetDataCmdBoss.Get()) +
                               " protocol " + std::to_string(doctest::IID_ITESTFRAMETAGDATA.Get()) + " on UID 40";
    // Counts exactly one model-change notice on UID 40 and one broadcast, however many items the
    // command covered.
    int notices = 0, broadcasts = 0;
    for (const host::TraceRecord& r : plugIn_.Host().Trace()) {
        notices += r.category == "notify" && r.text == notice;
        broadcasts += r.category == "notify" && r.text.rfind("broadcast of class", 0) == 0;
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(broadcasts, 1);
}

TEST_F(FrameTagTest, ACopyThatCannotBeHadFailsTheCommandAndChangesNoItem) {
    // This first command gives item 41 a known state, so that a failed command can be seen to
    // leave it alone.
    ASSERT_EQ(SetData({41}), host::kSuccess);
    // Each item's copy is the command's only allocation: the second item's fails.
    for (int32_t failing : {1, 2}) {
        SCOPED_TRACE(failing);
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(doctest::kTestFrameTagSetDataCmdBoss));
        InterfacePtr<IFrameTagData> data(command.get(), doctest::IID_ITESTFRAMETAGDATA);
        data->SetAll(PMString("x"), PMString(), PMString(), PMString(), &kValue, BlockOf({9, 9}).release());
        host::UIDList list(doc_.GetDataBase());
        for (uint32_t uid : {40u, 41u}) list.Append(UID{uid});
        command->SetItemList(list);
        // Failing allocation 1 or 2 means the first or the second item's copy fails; either way
        // neither item may change. The failure is switched off before the checks so they can
        // allocate.
        plugIn_.Memory()->FailAllocation(failing);
        EXPECT_NE(host::CmdUtils::ProcessCommand(command.get()), host::kSuccess);
        plugIn_.Memory()->FailAllocation(0);
        EXPECT_EQ(Tag(40)->GetTagText().GetUTF8String(), "<___>");
        EXPECT_EQ(Tag(40)->GetData(), nullptr);
        EXPECT_EQ(Tag(41)->GetTagText().GetUTF8String(), "<a_b_c_d>");
        EXPECT_EQ(BytesOf(Tag(41)->GetData()), (std::vector<uint8_t>{1, 2, 3}));
    }
}

// After a save and reopen, the parts, value and blob are back but the label set on 40 is not, and
// item 42, never named by the command, still has the empty tag.
TEST_F(FrameTagTest, TagsSurviveSavingAndReopeningWithoutTheirLabel) {
    ASSERT_EQ(SetData({40, 41}), host::kSuccess);
    Tag(40)->SetLabel(PMString("a label"));
    vdptest::TempFolder folder;
    ASSERT_TRUE(plugIn_.Host().SaveDocument(doc_, folder / "tagged.json"));
    ASSERT_TRUE(plugIn_.Host().CloseDocument(doc_));
    doc_ = plugIn_.Host().OpenDocument(folder / "tagged.json");
    ASSERT_FALSE(doc_.IsNil());
    for (uint32_t uid : {40u, 41u}) {
        EXPECT_EQ(Tag(uid)->GetTagText().GetUTF8String(), "<a_b_c_d>");
        EXPECT_EQ(*Tag(uid)->GetValuePtr(), 7);
        EXPECT_EQ(BytesOf(Tag(uid)->GetData()), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_TRUE(Tag(uid)->GetLabel().empty());
    }
    EXPECT_EQ(Tag(42)->GetTagText().GetUTF8String(), "<___>") << "an item the command did not name";
}

TEST_F(FrameTagTest, AnEmptyItemListFailsWithGlobalErrorOne) {
    // An empty item list fails the command with 1 and also sets the global error code to 1.
    EXPECT_EQ(SetData({}), 1);
    EXPECT_EQ(host::ErrorUtils::PMGetGlobalErrorCode(), 1);
}

// Setting any field to the value it already holds must leave DirtyCount as it was, while one real
// change (part 4 to "z") raises it by exactly 1.
TEST_F(FrameTagTest, PersistentSettersWithTheStoredValueLeaveTheDocumentClean) {
    ASSERT_EQ(SetData({40}), host::kSuccess);
    const int32_t dirty = doc_.GetDataBase()->DirtyCount();
    InterfacePtr<IFrameTagData> tag = Tag(40);
    tag->SetPart1(PMString("a"));
    tag->SetValue(7);
    tag->SetAll(tag->GetPart1(), tag->GetPart2(), tag->GetPart3(), tag->GetPart4(), tag->GetValuePtr(), tag->GetData());
    EXPECT_EQ(doc_.GetDataBase()->DirtyCount(), dirty);
    tag->SetPart4(PMString("z"));
    EXPECT_EQ(doc_.GetDataBase()->DirtyCount(), dirty + 1);
}

TEST_F(FrameTagTest, SettingNoBlobLeavesSizeZeroAndWritesNoBytes) {
    InterfacePtr<IFrameTagData> tag = Tag(40);
    tag->SetData(BlockOf({9, 9, 9, 9}).release());
    ASSERT_EQ(tag->GetDataSize(), 4);
    tag->SetData(nullptr);
    EXPECT_EQ(tag->GetDataSize(), 0);
    // With no blob, the stored form ends in a size of 0 with no blob bytes after it.
    EXPECT_EQ(Written(40), Stored({0, 0, 0, 0}));
}

TEST_F(FrameTagTest, ReadingReplacesABlobByOneOfExactlyTheStoredSize) {
    Tag(40)->SetData(BlockOf({1, 2, 3, 4, 5, 6}).release());
    // Stored size 2 followed by 0xA, 0xB replaces the 6-byte block with a 2-byte one, not with the
    // first 2 bytes of the old block.
    Read(40, Stored({2, 0, 0, 0, 0xA, 0xB}));
    EXPECT_EQ(Tag(40)->GetDataSize(), 2);
    EXPECT_EQ(BytesOf(Tag(40)->GetData()), (std::vector<uint8_t>{0xA, 0xB}));
}

TEST_F(FrameTagTest, DamagedStoredDataGivesNoBlobAndNoCrash) {
    const std::vector<std::vector<uint8_t>> damaged = {
        Stored({0xFB, 0xFF, 0xFF, 0xFF, 1, 2}),  // -5
        Stored({100, 0, 0, 0, 1, 2, 3}),         // more than the stream holds
        Stored({0xFF, 0xFF, 0xFF, 0x7F}),        // 2^31 - 1
        Stored({2, 0}),                          // the size itself cut short
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},    // a part longer than the stream
    };
    // Each damaged form is read over an existing 1-byte blob, which must be dropped, leaving no
    // blob and size 0.
    for (const auto& stored : damaged) {
        Tag(40)->SetData(BlockOf({1}).release());
        Read(40, stored);
        EXPECT_EQ(Tag(40)->GetData(), nullptr);
        EXPECT_EQ(Tag(40)->GetDataSize(), 0);
    }
    Tag(40)->SetData(BlockOf({1}).release());
    // The stored form here is valid, so only the failed allocation of the 2-byte block can explain
    // the missing blob.
    plugIn_.Memory()->FailAllocation(1);
    Read(40, Stored({2, 0, 0, 0, 7, 8}));
    EXPECT_EQ(Tag(40)->GetData(), nullptr) << "a block that cannot be had gives no blob";
}

}  // namespace
