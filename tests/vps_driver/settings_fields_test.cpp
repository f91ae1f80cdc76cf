// The named settings: each name once, each field where the record declares
// it, and a shorter text leaves nothing of a longer one behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "settings/driver_settings.h"
#include "settings/settings_fields.h"

namespace {

using vespren::DriverSettings;
using vespren::SettingsField;
using vespren::SettingsWriteResult;

// Every name must enter the set once, and the lookup must return the table's own entry, compared
// by address; a name outside the table such as "vps" gives null.
TEST(SettingsFieldsTest, NamesAreUniqueAndFindable) {
    std::set<std::string> names;
    for (const SettingsField& field : vespren::SettingsFields()) {
        EXPECT_TRUE(names.insert(field.name).second) << field.name;
        EXPECT_EQ(vespren::FindSettingsField(field.name), &field);
    }
    EXPECT_EQ(vespren::FindSettingsField("vps"), nullptr);
}

TEST(SettingsFieldsTest, WritesLandOnTheDeclaredMembers) {
    auto record = std::make_unique<DriverSettings>();
    // Zeroing the whole record first means every later check sees only what the writes put there.
    std::memset(record.get(), 0, sizeof *record);
    auto* bytes = reinterpret_cast<uint8_t*>(record.get());
    EXPECT_EQ(vespren::WriteSettingsNumber(bytes, *vespren::FindSettingsField("destinationIndex"), 2),
              SettingsWriteResult::kWritten);
    EXPECT_EQ(vespren::WriteSettingsNumber(bytes, *vespren::FindSettingsField("impositionSwitch"), 0),
              SettingsWriteResult::kWritten);
    EXPECT_EQ(vespren::WriteSettingsText(bytes, *vespren::FindSettingsField("impositionTemplatePath"), "/t.pdf"),
              SettingsWriteResult::kWritten);
    // The writes went through raw bytes at each field's offset; reading the typed members back
    // proves those offsets match the struct's layout.
    EXPECT_EQ(record->vps.destinationIndex, 2);
    EXPECT_STREQ(record->pdf.impositionTemplatePath, "/t.pdf");
    // A value outside the field's range and text sent to a number field are both refused, and the
    // earlier 2 is left as it was.
    EXPECT_EQ(vespren::WriteSettingsNumber(bytes, *vespren::FindSettingsField("destinationIndex"), 4),
              SettingsWriteResult::kOutOfRange);
    EXPECT_EQ(vespren::WriteSettingsText(bytes, *vespren::FindSettingsField("destinationIndex"), "2"),
              SettingsWriteResult::kWrongType);
    EXPECT_EQ(record->vps.destinationIndex, 2);
}

TEST(SettingsFieldsTest, AShorterTextClearsTheRestOfItsField) {
    auto record = std::make_unique<DriverSettings>();
    std::memset(record.get(), 0, sizeof *record);
    auto* bytes = reinterpret_cast<uint8_t*>(record.get());
    const SettingsField& printer = *vespren::FindSettingsField("printerName");
    const SettingsField& folder = *vespren::FindSettingsField("destinationFolder");
    // Long texts first, then short ones over them, so any tail left by the long text would show.
    ASSERT_EQ(vespren::WriteSettingsText(bytes, printer, "Long printer name"), SettingsWriteResult::kWritten);
    ASSERT_EQ(vespren::WriteSettingsText(bytes, folder, "/a/long/folder"), SettingsWriteResult::kWritten);
    ASSERT_EQ(vespren::WriteSettingsText(bytes, printer, "P"), SettingsWriteResult::kWritten);
    ASSERT_EQ(vespren::WriteSettingsText(bytes, folder, "/b"), SettingsWriteResult::kWritten);
    EXPECT_EQ(vespren::ReadSettingsText(bytes, printer), "P");
    EXPECT_EQ(vespren::ReadSettingsText(bytes, folder), "/b");
    // "P" has its terminator at index 1 and "/b" at index 2; every byte from index 2 to the
    // field's end must be zero.
    for (size_t i = 2; i < printer.size; ++i) EXPECT_EQ(bytes[printer.offset + i], 0) << i;
    for (size_t i = 2; i < folder.size; ++i) EXPECT_EQ(bytes[folder.offset + i], 0) << i;
    // A path stored without its terminator ends at its field.
    std::memset(bytes + folder.offset, 'x', folder.size);
    // With the field filled by 'x' there is no terminator; the read stops at the field's size,
    // here exactly size characters, and goes no further into the record.
    EXPECT_EQ(vespren::ReadSettingsText(bytes, folder).size(), folder.size);
}

}  // namespace
