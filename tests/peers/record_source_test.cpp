// The merge stand-in's CSV data source: a file is read a window of records at
// a time and gives the same values as the same text parsed whole.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "record_source.h"
#include "support/temp_folder.h"

namespace {

using kvn_merge::RecordSource;

// Records that cross window ends with quoted commas, quoted line ends,
// doubled quotes, CR LF and LF line ends and blank lines between them.
std::string SourceText(int32_t records) {
    std::string text = "\xEF\xBB\xBFName,City\r\n";
    for (int32_t i = 1; i <= records; ++i) {
        if (i % 7 == 0)
            text += "\"Person, " + std::to_string(i) + "\",\"Town\r\nline \"\"" + std::to_string(i) + "\"\"\"\r\n";
        else
            text += "Person " + std::to_string(i) + ",Town " + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
        if (i % 100 == 0) text += "\n";
    }
    return text;
}

// The text parsed whole into `parsed`, and written to a file in `folder` that
// `read` reads (when asked: the folder must outlive it).
void ParseAndRead(const vdptest::TempFolder& folder, const std::string& text, RecordSource& parsed,
                  RecordSource& read) {
    std::ofstream(folder / "data.csv", std::ios::binary) << text;
    std::string error;
    ASSERT_TRUE(kvn_merge::ParseRecordSource(text, parsed, error)) << error;
    ASSERT_TRUE(kvn_merge::ReadRecordSource(folder / "data.csv", read, error)) << error;
}

TEST(RecordSourceTest, AFileGivesWhatItsTextGivesAcrossWindows) {
    constexpr int32_t kRecords = 3 * kvn_merge::kWindowRecords + 5;
    const std::string text = SourceText(kRecords);
    vdptest::TempFolder folder;
    RecordSource parsed;
    RecordSource read;
    ASSERT_NO_FATAL_FAILURE(ParseAndRead(folder, text, parsed, read));
    EXPECT_EQ(read.fields, parsed.fields);
    ASSERT_EQ(read.Count(), kRecords);
    ASSERT_EQ(parsed.Count(), kRecords);
    EXPECT_TRUE(read.records.Empty()) << "the file's records stay in the file";
    // Forwards, then backwards across the windows, and outside the source.
    for (int32_t r = 0; r <= kRecords + 1; ++r) {
        EXPECT_EQ(read.Value(r, "Name"), parsed.Value(r, "Name")) << r;
        EXPECT_EQ(read.Value(r, "City"), parsed.Value(r, "City")) << r;
    }
    for (int32_t r = kRecords; r >= 1; r -= 97) EXPECT_EQ(read.Value(r, "City"), parsed.Value(r, "City")) << r;
    EXPECT_EQ(read.Value(7, "Name"), "Person, 7");
    EXPECT_EQ(read.Value(7, "City"), "Town\r\nline \"7\"");
    EXPECT_EQ(read.Value(kRecords, "Name"), "Person " + std::to_string(kRecords));
    EXPECT_LE(read.window.Size(), static_cast<size_t>(kvn_merge::kWindowRecords));
}

// Fields longer than a read of the file, so that runs of a field's characters
// end where a read ends and go on in the next one.
TEST(RecordSourceTest, FieldsLongerThanAReadKeepEveryCharacter) {
    std::string plain;
    std::string quoted;
    for (int32_t i = 0; i < 30000; ++i) {
        plain += "ab" + std::to_string(i % 10);
        quoted += i % 1000 == 0 ? std::string("\r\n,\"") : "xy" + std::to_string(i % 10);
    }
    std::string escaped;
    for (const char c : quoted) escaped += c == '"' ? std::string("\"\"") : std::string(1, c);
    const std::string text = "Name,Note\n" + plain + ",\"" + escaped + "\"\r\nshort,\"a\"\"b\"\ntail,end";
    vdptest::TempFolder folder;
    RecordSource parsed;
    RecordSource read;
    ASSERT_NO_FATAL_FAILURE(ParseAndRead(folder, text, parsed, read));
    for (const RecordSource* source : {&parsed, &read}) {
        ASSERT_EQ(source->Count(), 3);
        EXPECT_EQ(source->Value(1, "Name"), plain);
        EXPECT_EQ(source->Value(1, "Note"), quoted);
        EXPECT_EQ(source->Value(2, "Name"), "short");
        EXPECT_EQ(source->Value(2, "Note"), "a\"b");
        EXPECT_EQ(source->Value(3, "Note"), "end");
    }
}

TEST(RecordSourceTest, AFileFailsAsItsTextWould) {
    vdptest::TempFolder folder;
    RecordSource source;
    std::string error;
    std::ofstream(folder / "open.csv", std::ios::binary) << "Name\n\"never closed\n";
    EXPECT_FALSE(kvn_merge::ReadRecordSource(folder / "open.csv", source, error));
    EXPECT_EQ(error, "a quoted field is not closed");
    std::ofstream(folder / "empty.csv", std::ios::binary) << "\n\r\n";
    EXPECT_FALSE(kvn_merge::ReadRecordSource(folder / "empty.csv", source, error));
    EXPECT_EQ(error, "no header row");
    EXPECT_FALSE(kvn_merge::ReadRecordSource(folder / "missing.csv", source, error));
    EXPECT_EQ(error, "cannot read " + (folder / "missing.csv"));
}

}  // namespace

// A text's placeholders are found once and filled for record after record:
// each record gets its own values, a name the source lacks stays as it is
// and is counted each time, and text without a closing mark is left alone.
TEST(RecordSourceTest, PlaceholdersFoundOnceFillEveryRecord) {
    RecordSource source;
    std::string error;
    ASSERT_TRUE(kvn_merge::ParseRecordSource("Name,City\nAnna,Oslo\nBo,\n", source, error)) << error;
    struct Case {
        const char* text;
        const char* first;   // record 1
        const char* second;  // record 2
        int32_t missing;     // per record
    };
    const Case cases[] = {
        {"plain text", "plain text", "plain text", 0},
        {"", "", "", 0},
        {"Dear \xC2\xABName\xC2\xBB,", "Dear Anna,", "Dear Bo,", 0},
        {"\xC2\xABName\xC2\xBB\xC2\xAB" "City\xC2\xBB", "AnnaOslo", "Bo", 0},
        {"\xC2\xABStreet\xC2\xBB in \xC2\xAB" "City\xC2\xBB", "\xC2\xABStreet\xC2\xBB in Oslo",
         "\xC2\xABStreet\xC2\xBB in ", 1},
        {"open \xC2\xABName and no close", "open \xC2\xABName and no close", "open \xC2\xABName and no close", 0},
        {"\xC2\xABName\xC2\xBB then \xC2\xAB" "City", "Anna then \xC2\xAB" "City", "Bo then \xC2\xAB" "City", 0},
    };
    std::string into(80, 'x');
    for (const Case& c : cases) {
        const kvn_merge::Placeholders found = kvn_merge::FindPlaceholders(c.text, source);
        for (const auto& [record, expected] : {std::pair{1, c.first}, std::pair{2, c.second}}) {
            int32_t missing = 0;
            kvn_merge::FillPlaceholders(found, source, record, missing, into);
            EXPECT_EQ(into, expected) << c.text << " record " << record;
            EXPECT_EQ(missing, c.missing) << c.text << " record " << record;
            missing = 0;
            EXPECT_EQ(kvn_merge::FillPlaceholders(c.text, source, record, missing), expected) << c.text;
            EXPECT_EQ(missing, c.missing) << c.text;
        }
    }
}

// What a spreadsheet saves: text that is not UTF-8 is read as Windows-1252,
// in a file (across windows) as in a parsed text, and said; UTF-8 text, a
// byte-order mark included, stays as it is. A header name's blanks around
// it do not count.
TEST(RecordSourceTest, TextThatIsNotUtf8IsReadAsWindows1252) {
    struct Case {
        const char* name;
        std::string text;
        bool windows1252;
        const char* city;  // of record 1, in UTF-8
    };
    const Case cases[] = {
        {"Utf8", "Name, City \r\nJos\xC3\xA9,M\xC3\xA1laga\r\n", false, "M\xC3\xA1laga"},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBFName,City\nA,\xE2\x82\xAC 5\n", false, "\xE2\x82\xAC 5"},
        {"Latin1", "Name,\tCity\nJos\xE9,M\xE1laga\n", true, "M\xC3\xA1laga"},
        {"Windows1252Quotes", "Name ,City\n\"A\",\x93" "Caf\xE9\x94 \x80\n", true,
         "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC"},
        {"CutUtf8AtTheEnd", "Name,City\nA,B\xC3", true, "B\xC3\x83"},
        {"Overlong", "Name,City\nA,\xC0\xAF\n", true, "\xC3\x80\xC2\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vdptest::TempFolder folder;
        RecordSource parsed, read;
        ASSERT_NO_FATAL_FAILURE(ParseAndRead(folder, c.text, parsed, read));
        for (const RecordSource* source : {&parsed, &read}) {
            EXPECT_EQ(source->windows1252, c.windows1252);
            EXPECT_EQ(source->FieldIndex("City"), 1);
            EXPECT_EQ(source->Value(1, "City"), c.city);
        }
    }
    // Bytes past the first window are converted as well.
    std::string text = "Name,City\n";
    for (int32_t i = 0; i < kvn_merge::kWindowRecords + 3; ++i) text += "P" + std::to_string(i) + ",K\xF6ln\n";
    vdptest::TempFolder folder;
    RecordSource parsed, read;
    ASSERT_NO_FATAL_FAILURE(ParseAndRead(folder, text, parsed, read));
    EXPECT_EQ(read.Value(kvn_merge::kWindowRecords + 2, "City"), "K\xC3\xB6ln");
    EXPECT_EQ(parsed.Value(kvn_merge::kWindowRecords + 2, "City"), "K\xC3\xB6ln");
}
