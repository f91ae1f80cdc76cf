// The host's document files: the examples read, write back to the same text
// and read again; malformed files are refused with a reason.
#include <gtest/gtest.h>

#include <cstdlib>

#include "document_test_support.h"
#include "host/document.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/link_manager.h"
#include "host/page_list.h"
#include "support/temp_folder.h"

namespace {

using doctest::ReadFile;

// Runs once for each example file name; the name is looked up under the examples folder.
class ExampleFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleFileTest, OpensAndWritesBackTheSameText) {
    // A fresh host for each test, so the count below sees only this test's two documents.
    vdptest::TestHost h({});
    const std::string path = doctest::ExamplePath(GetParam());
    const host::UIDRef doc = h->OpenDocument(path);
    ASSERT_FALSE(doc.IsNil());
    const std::string text = h->DocumentText(doc);
    // The writer must reproduce the example byte for byte, so the examples are kept in the
    // writer's own layout and spacing.
    EXPECT_EQ(text, ReadFile(path));

    // Saved and opened again, the document still writes the same text.
    vdptest::TempFolder folder;
    ASSERT_TRUE(h->SaveDocumentCopy(doc, folder / "copy.json"));
    // The copy is opened beside the first document, so both stay open and the count below is 2.
    const host::UIDRef again = h->OpenDocument(folder / "copy.json");
    ASSERT_FALSE(again.IsNil());
    EXPECT_EQ(h->DocumentText(again), text);
    EXPECT_EQ(h->OpenDocumentCount(), 2);

    // An independent reader sees the same JSON value in both files.
    const std::string check = "python3 -c \"import json,sys; sys.exit(json.load(open(sys.argv[1])) != "
                              "json.load(open(sys.argv[2])))\" '" +
                              path + "' '" + (folder / "copy.json") + "'";
    // The check runs only when python3 with its json module is present; the command exits 0 when
    // both files parse to equal values, since sys.exit(False) gives status 0.
    if (std::system("python3 -c 'import json' 2>/dev/null") == 0) {
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFileTest, ::testing::Values("postcard.json", "letter.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string file = info.param;
                             // Test names use the file name up to its first dot, so
                             // "postcard.json" becomes "postcard".
                             return file.substr(0, file.find('.'));
                         });

TEST(DocumentFileTest, ObjectsWithoutIdsAreNumberedAfterTheHighestId) {
    doctest::DocumentHostTest t;
    // The first frame has no id and the second has 90; an object without an id is numbered above
    // the highest id, so the first frame gets more than 90 while the children keep the file's
    // order.
    const host::UIDRef doc = t.New(doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0, 0, 10, 10]},
                                                                 {"id": 90, "class": "frame", "bounds": [0, 0, 5, 5]}])"));
    ASSERT_FALSE(doc.IsNil());
    auto layer = doctest::Query<host::IHierarchy>(doc.GetDataBase(), host::UID{31}, host::IID_IHIERARCHY);
    ASSERT_EQ(layer->GetChildCount(), 2);
    // Index 0 is the frame without an id, listed first in the file, so its number shows the reader
    // skipped past 90.
    EXPECT_GT(layer->GetChildUID(0).Get(), 90u);
    EXPECT_EQ(layer->GetChildUID(1).Get(), 90u);
    const std::string text = t.Host().DocumentText(doc);
    // Reading the written text again and writing it gives the same text, so numbers handed out
    // once stay put.
    EXPECT_EQ(t.Host().DocumentText(t.New(text)), text);
}

TEST(DocumentFileTest, TextColumnIdsStayTheSameThroughSaveAndReload) {
    doctest::DocumentHostTest t;
    // The column's id lies just above every other id: the first objects the
    // reader numbers itself (the swatches) must not take it.
    const host::UIDRef doc = t.New(doctest::SimpleDocument(
        R"([{"class": "frame", "bounds": [0, 0, 10, 10]},
            {"id": 40, "class": "text", "bounds": [0, 0, 9, 9], "column": 42, "story": {"id": 41, "text": "x"}}])"));
    ASSERT_FALSE(doc.IsNil());
    const std::string text = t.Host().DocumentText(doc);
    // The column keeps 42 in the written text instead of being renumbered.
    EXPECT_NE(text.find("\"column\": 42"), std::string::npos) << text;
    EXPECT_EQ(t.Host().DocumentText(t.New(text)), text);
}

TEST(DocumentFileTest, CoordinatesReadBackExactly) {
    doctest::DocumentHostTest t;
    // Numbers that a fast, inexact parse reads one unit in the last place off.
    const char* const given[] = {"493.43543543543541", "1238.8249400479617", "9478.1816693944347", "78273.258064516136"};
    const host::UIDRef doc = t.New(doctest::SimpleDocument(std::string(R"([{"class": "frame", "bounds": [)") + given[0] +
                                                           ", " + given[1] + ", " + given[2] + ", " + given[3] + "]}]"));
    ASSERT_FALSE(doc.IsNil());
    // Written once, read again and written again, the text must not change, which also catches a
    // number that drifts on each pass.
    const std::string text = t.Host().DocumentText(doc);
    const host::UIDRef again = t.New(text);
    ASSERT_FALSE(again.IsNil());
    EXPECT_EQ(t.Host().DocumentText(again), text);
    // The written numbers are the very numbers given (the C library's exact reading).
    size_t at = text.find("\"bounds\": [493");
    ASSERT_NE(at, std::string::npos) << text;
    // The first frame's bounds are found by their first number, 493; this steps past the bracket
    // to it, and each strtod then stops at the comma.
    const char* p = text.c_str() + text.find('[', at) + 1;
    for (const char* number : given) {
        char* end = nullptr;
        // Compared as doubles, not as text, so any spelling that reads back to the same value
        // passes.
        EXPECT_EQ(std::strtod(p, &end), std::strtod(number, nullptr)) << number;
        p = end + 2;  // ", "
    }
}

TEST(DocumentFileTest, ZerosAndTinyNumbersReadAsZero) {
    doctest::DocumentHostTest t;
    // 0e300 and -0 are zero, 1e-400 lies below the smallest double and reads as zero, and 2.5E+1
    // is 25; negative zero is written plainly as 0.
    const host::UIDRef doc = t.New(doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0e300, -0, 1e-400, 2.5E+1]}])"));
    ASSERT_FALSE(doc.IsNil());
    EXPECT_NE(t.Host().DocumentText(doc).find("\"bounds\": [0, 0, 0, 25]"), std::string::npos) << t.Host().DocumentText(doc);
}

TEST(DocumentFileTest, EachSpreadLayerKeepsItsOwnItems) {
    doctest::DocumentHostTest t;
    // Spread layer 31 names layer B and comes first, 30 names A: items must stay with the spread
    // layer that lists them, whatever the ids or order.
    const host::UIDRef doc = t.New(
        R"({"format": "vdphost document", "version": 1, "pageSize": [10, 10],
            "layers": [{"id": 10, "name": "A"}, {"id": 11, "name": "B"}],
            "spreads": [{"pages": [{}], "layers": [{"id": 31, "layer": "B", "items": [{"id": 50, "class": "frame", "bounds": [0,0,1,1]}]},
                                                   {"id": 30, "layer": "A", "items": [{"id": 51, "class": "frame", "bounds": [0,0,2,2]}]}]}]})");
    ASSERT_FALSE(doc.IsNil());
    auto a = doctest::Query<host::IHierarchy>(doc.GetDataBase(), host::UID{30}, host::IID_IHIERARCHY);
    auto b = doctest::Query<host::IHierarchy>(doc.GetDataBase(), host::UID{31}, host::IID_IHIERARCHY);
    ASSERT_EQ(a->GetChildCount(), 1);
    ASSERT_EQ(b->GetChildCount(), 1);
    EXPECT_EQ(a->GetChildUID(0).Get(), 51u);
    EXPECT_EQ(b->GetChildUID(0).Get(), 50u);
}

TEST(DocumentFileTest, NestingWithinTheLimitIsRead) {
    doctest::DocumentHostTest t;
    std::string group = R"({"class": "frame", "bounds": [0,0,1,1]})";
    // Each group wraps the previous one in an object and an array, so 60 groups nest about 120
    // JSON levels, under the 256 that the NestedTooDeep case exceeds.
    for (int i = 0; i < 60; ++i) group = R"({"class": "group", "items": [)" + group + "]}";
    // A nil reference would mean the reader refused the file.
    EXPECT_FALSE(t.New(doctest::SimpleDocument("[" + group + "]")).IsNil());
}

TEST(DocumentFileTest, RelativeLinksAreRelativeToTheDocumentsFolder) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("postcard.json"));
    host::InterfacePtr<host::ILinkManager> links(doc, host::IID_ILINKMANAGER);
    ASSERT_TRUE(links);
    host::UIDList found;
    // Object 35 in the postcard example has one link; found receives that link's UID, which then
    // fetches its resource.
    links->QueryLinksByObjectUID(host::UID{35}, &found);
    ASSERT_EQ(found.Length(), 1);
    host::InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(found.At(0)));
    ASSERT_TRUE(resource);
    // Name 0 is the path as the file writes it; name 1 is resolved against the folder of the
    // document file.
    EXPECT_EQ(resource->GetName(0).GetUTF8String(), "customer.jpg");
    EXPECT_EQ(resource->GetName(1).GetUTF8String(), doctest::ExamplePath("photos/customer.jpg"));
}

// One malformed file: name labels the test and its printout, text is fed to the reader, and reason
// must appear in the last trace message.
struct BadFile {
    const char* name;
    std::string text;
    const char* reason;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Each BadFile is one run, named by its name field through the generator below.
class BadFileTest : public ::testing::TestWithParam<BadFile> {};

// A one-spread document with layer "A"; `spread` goes into the spread,
// `root` into the document, `page` into its page.
std::string Spread(const std::string& spread, const std::string& root = "", const std::string& page = "") {
    // root is pasted right before "pageSize", so any fields it holds must end with a comma; page
    // goes inside the object of the only page.
    return R"({"format": "vdphost document", "version": 1, )" + root + R"( "pageSize": [10, 10],
              "layers": [{"name": "A"}], "spreads": [{"pages": [{)" + page + "}], " + spread + "}]}";
}

// `depth` arrays inside each other, in an item's plug-in data.
std::string Nested(size_t depth) {
    // The arrays sit under a "deep" key of a document with no other content; the case with 200000
    // levels expects the depth message rather than any other refusal.
    std::string text = R"({"format": "vdphost document", "version": 1, "deep": )";
    text.append(depth, '[');
    text.append(depth, ']');
    return text + "}";
}

TEST_P(BadFileTest, IsRefusedWithAReason) {
    doctest::DocumentHostTest t;
    // A refused file yields a nil reference and leaves no document open.
    EXPECT_TRUE(t.New(GetParam().text).IsNil());
    EXPECT_EQ(t.Host().OpenDocumentCount(), 0);
    const auto& trace = t.Host().Trace();
    ASSERT_FALSE(trace.empty());
    // Only the last trace message is searched, so the reason must be the final thing reported.
    EXPECT_NE(trace.back().text.find(GetParam().reason), std::string::npos) << trace.back().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    ::testing::Values(
        BadFile{"NotJson", "{", "offset"},
        BadFile{"WrongFormat", R"({"format": "x", "version": 1})", "\"format\""},
        BadFile{"UnknownSwatch", doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0,0,1,1], "fill": "Gold"}])"),
                "unknown swatch"},
        BadFile{"UnknownClass", doctest::SimpleDocument(R"([{"class": "oval", "bounds": [0,0,1,1]}])"),
                "unknown item class"},
        BadFile{"ShortBounds", doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0,0,1]}])"), "four numbers"},
        BadFile{"AnchorWithoutInline",
                doctest::SimpleDocument(R"([{"class": "text", "bounds": [0,0,9,9], "story": {"text": "a\uFFFC"}}])"),
                "one inline frame per anchor"},
        BadFile{"UnknownLayer",
                R"({"format": "vdphost document", "version": 1, "pageSize": [10, 10], "layers": [{"name": "A"}],
                    "spreads": [{"pages": [{}], "layers": [{"layer": "B", "items": []}]}]})",
                "unknown layer"},
        BadFile{"UnknownMaster",
                R"({"format": "vdphost document", "version": 1, "pageSize": [10, 10], "layers": [{"name": "A"}],
                    "spreads": [{"pages": [{"master": "B-Master"}]}]})",
                "unknown master spread"},
        BadFile{"ALayerEntryThatIsANumber", Spread(R"("layers": [7])"), "must be an object"},
        BadFile{"ALayerEntryThatIsAString", Spread(R"("layers": ["Background"])"), "must be an object"},
        BadFile{"ALayerEntryWithoutAName", Spread(R"("layers": [{"layer": 3}])"), "\"layer\" must name a layer"},
        BadFile{"ASpreadNamingALayerTwice", Spread(R"("layers": [{"layer": "A"}, {"layer": "A"}])"), "twice"},
        BadFile{"TwoLayersOfOneName",
                R"({"format": "vdphost document", "version": 1, "pageSize": [10, 10],
                    "layers": [{"name": "A"}, {"name": "A"}], "spreads": [{"pages": [{}]}]})",
                "two layers are named \"A\""},
        BadFile{"AnIdTheCounterCannotPass", doctest::SimpleDocument(R"([{"id": 4294967295, "class": "frame", "bounds": [0,0,1,1]}])"),
                "\"id\" must be a whole number"},
        BadFile{"NoRoomToNumberObjectsWithoutIds",
                doctest::SimpleDocument(R"([{"id": 2147483647, "class": "frame", "bounds": [0,0,1,1]},
                                            {"class": "frame", "bounds": [0,0,2,2]}])"),
                "no room to number"},
        BadFile{"AnIdOfTheWrongType", doctest::SimpleDocument(R"([{"id": "9", "class": "frame", "bounds": [0,0,1,1]}])"),
                "\"id\" must be a whole number"},
        BadFile{"ANameThatIsNoString", Spread(R"("layers": [])", R"("name": 5,)"), "\"name\" must be a string"},
        BadFile{"AFlagThatIsNoBoolean",
                R"({"format": "vdphost document", "version": 1, "pageSize": [10, 10],
                    "layers": [{"name": "A", "visible": "yes"}], "spreads": [{"pages": [{}]}]})",
                "\"visible\" must be true or false"},
        BadFile{"AnIndexBeyondAnInteger",
                doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0,0,1,1],
                                             "content": {"class": "placed", "bounds": [0,0,1,1], "index": 1e300}}])"),
                "\"index\" must be a whole number"},
        BadFile{"AMasterPageBeyondAnInteger", Spread(R"("layers": [])", "", R"("masterPage": -3e12)"),
                "\"masterPage\" must be a whole number"},
        BadFile{"OverriddenThatIsNoList", Spread(R"("layers": [])", "", R"("overridden": 4)"), "\"overridden\""},
        BadFile{"SwatchesThatAreNoList", Spread(R"("layers": [])", R"("swatches": "Black",)"), "\"swatches\""},
        BadFile{"AnInlineThatIsNoObject",
                doctest::SimpleDocument(R"([{"class": "text", "bounds": [0,0,9,9], "story": {"text": "a\uFFFC", "inlines": [3]}}])"),
                "an inline must be an object"},
        BadFile{"NestedTooDeep", Nested(200000), "nested deeper than 256 levels"},
        BadFile{"AnEscapedLoneSurrogate", Spread(R"("layers": [])", R"("name": "a\uDC00b",)"), "not valid UTF-8"},
        BadFile{"ANumberBeyondADouble", doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0,0,1,1e400]}])"),
                "Number too big"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
