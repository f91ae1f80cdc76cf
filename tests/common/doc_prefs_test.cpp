// Per-document preferences: defaults, the stored form and damaged data.
#include <gtest/gtest.h>

#include <algorithm>

#include "document_fixture.h"
#include "host/pm_stream.h"
#include "support/temp_folder.h"

namespace {

using doctest::BlockOf;
using doctest::BytesOf;
using host::InterfacePtr;

// Each test gets a fresh host from DocumentClassesPlugIn and one new document with an empty item
// list.
class DocPrefsTest : public ::testing::Test {
protected:
    DocPrefsTest() : doc_(plugIn_.Host().NewDocument(doctest::DocumentWith("[]"))) {}
    // Asks the document ref each time, so after doc_ is reopened it finds the new document's
    // instance.
    InterfacePtr<IDocPrefs> Prefs() { return InterfacePtr<IDocPrefs>(doc_, doctest::IID_ITESTDOCPREFS); }
    std::vector<uint8_t> Written() {
        InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
        Prefs()->ReadWrite(out.get(), host::ImplementationID{});
        return out->Data();
    }
    void Read(std::vector<uint8_t> stored) {
        InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReading(std::move(stored)));
        Prefs()->ReadWrite(in.get(), host::ImplementationID{});
    }
    // value1 0, value2 1, then the size and the blob.
    static std::vector<uint8_t> Stored(std::vector<uint8_t> sizeAndBlob) {
        // Example: Stored({0xFF, 0xFF, 0xFF, 0xFF}) gives 00 00 01 00 FF FF FF FF. That is two
        // little-endian 16-bit values, then the size.
        std::vector<uint8_t> bytes(4 + sizeAndBlob.size(), 0);
        bytes[2] = 1;
        std::copy(sizeAndBlob.begin(), sizeAndBlob.end(), bytes.begin() + 4);
        return bytes;
    }

    doctest::DocumentClassesPlugIn plugIn_;
    host::UIDRef doc_;
};

// A fresh document has value1 0, value2 1 and no blob, which is stored as size -1.
TEST_F(DocPrefsTest, DefaultsAndTheirStoredForm) {
    ASSERT_TRUE(Prefs());
    EXPECT_EQ(Prefs()->GetValue1(), 0);
    EXPECT_EQ(Prefs()->GetValue2(), 1);
    EXPECT_EQ(Prefs()->GetData(), nullptr);
    EXPECT_EQ(Written(), Stored({0xFF, 0xFF, 0xFF, 0xFF}));
}

// The temporary block from BlockOf is freed at the end of the SetData statement. The bytes read
// back after the document is saved to a file, closed and reopened must therefore be the
// preferences' own copy.
TEST_F(DocPrefsTest, TheBlobTravelsWithTheDocument) {
    Prefs()->SetData(BlockOf({5, 6, 7}).get());
    vdptest::TempFolder folder;
    ASSERT_TRUE(plugIn_.Host().SaveDocument(doc_, folder / "prefs.json"));
    plugIn_.Host().CloseDocument(doc_);
    doc_ = plugIn_.Host().OpenDocument(folder / "prefs.json");
    BlockOwner copy(Prefs()->GetData());
    EXPECT_EQ(BytesOf(copy.get()), (std::vector<uint8_t>{5, 6, 7}));
}

// Every damaged form must leave no blob and write size -1. The final read checks that a sound
// record after them still loads both values and the blob.
TEST_F(DocPrefsTest, SizeMinusOneAndDamagedSizesReadAsNoBlob) {
    const std::vector<std::vector<uint8_t>> stored = {
        Stored({0xFF, 0xFF, 0xFF, 0xFF}),     // -1: no blob
        Stored({0xFE, 0xFF, 0xFF, 0xFF, 1}),  // -2
        Stored({50, 0, 0, 0, 1, 2}),          // more than the stream holds
        Stored({1, 0}),                       // the size cut short
    };
    for (const auto& bytes : stored) {
        Prefs()->SetData(BlockOf({1, 2}).get());
        Read(bytes);
        EXPECT_EQ(Prefs()->GetData(), nullptr);
        EXPECT_EQ(Written(), Stored({0xFF, 0xFF, 0xFF, 0xFF}));
    }
    // The bytes are value1 3, value2 4, size 2, then 8 and 9.
    Read({3, 0, 4, 0, 2, 0, 0, 0, 8, 9});
    EXPECT_EQ(Prefs()->GetValue1(), 3);
    EXPECT_EQ(Prefs()->GetValue2(), 4);
    BlockOwner copy(Prefs()->GetData());
    EXPECT_EQ(BytesOf(copy.get()), (std::vector<uint8_t>{8, 9}));
}

// After the failed copy, the concrete PluginDocPrefs must hold size -1, not the block's 3, so its
// stored form agrees with having no blob.
TEST_F(DocPrefsTest, AFailedCopyLeavesNoBlobAndSizeMinusOne) {
    BlockOwner block = BlockOf({1, 2, 3});
    plugIn_.Memory()->FailAllocation(1);
    Prefs()->SetData(block.get());
    EXPECT_EQ(static_cast<PluginDocPrefs*>(Prefs().get())->Size(), -1);
    EXPECT_EQ(Written(), Stored({0xFF, 0xFF, 0xFF, 0xFF}));
    plugIn_.Memory()->FailAllocation(1);
    Read(Stored({2, 0, 0, 0, 7, 8}));
    EXPECT_EQ(Prefs()->GetData(), nullptr);
}

// The workspace database's DirtyCount must stay the same when value2 is set to the value it
// already holds, and rise by one when value1 changes.
TEST_F(DocPrefsTest, ValuesChangeInsideTheWorkspacesTransaction) {
    host::InterfacePtr<host::IWorkspace> workspace(
        static_cast<host::IWorkspace*>(host::GetExecutionContextSession()->QueryWorkspace()));
    host::IDataBase* db = workspace->GetDataBase();
    const int32_t dirty = db->DirtyCount();
    Prefs()->SetValue2(1);
    EXPECT_EQ(db->DirtyCount(), dirty) << "an unchanged value marks nothing";
    Prefs()->SetValue1(5);
    EXPECT_EQ(Prefs()->GetValue1(), 5);
    EXPECT_EQ(db->DirtyCount(), dirty + 1);
}

}  // namespace
