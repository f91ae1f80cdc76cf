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

class ExampleFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleFileTest, OpensAndWritesBackTheSameText) {
    vdptest::TestHost h({});
    const std::string path = doctest::ExamplePath(GetParam());
    const host::UIDRef doc = h->OpenDocument(path);
    ASSERT_FALSE(doc.IsNil());
    const std::string text = h->DocumentText(doc);
    EXPECT_EQ(text, ReadFile(path));

    // Saved and opened again, the document still writes the same text.
    vdptest::TempFolder folder;
    ASSERT_TRUE(h->SaveDocumentCopy(doc, folder / "copy.json"));
    const host::UIDRef again = h->OpenDocument(folder / "copy.json");
    ASSERT_FALSE(again.IsNil());
    EXPECT_EQ(h->DocumentText(again), text);
    EXPECT_EQ(h->OpenDocumentCount(), 2);

    // An independent reader sees the same JSON value in both files.
    const std::string check = "python3 -c \"import json,sys; sys.exit(json.load(open(sys.argv[1])) != "
                              "json.load(open(sys.argv[2])))\" '" +
                              path + "' '" + (folder / "copy.json") + "'";
    if (std::system("python3 -c 'import json' 2>/dev/null") == 0) {
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFileTest, ::testing::Values("postcard.json", "letter.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

TEST(DocumentFileTest, ObjectsWithoutIdsAreNumberedAfterTheHighestId) {
    doctest::DocumentHostTest t;
    const host::UIDRef doc = t.New(doctest::SimpleDocument(R"([{"class": "frame", "bounds": [0, 0, 10, 10]},
                                                                 {"id": 90, "class": "frame", "bounds": [0, 0, 5, 5]}])"));
    ASSERT_FALSE(doc.IsNil());
    auto layer = doctest::Query<host::IHierarchy>(doc.GetDataBase(), host::UID{31}, host::IID_IHIERARCHY);
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_GT(layer->GetChildUID(0).Get(), 90u);
    EXPECT_EQ(layer->GetChildUID(1).Get(), 90u);
    const std::string text = t.Host().DocumentText(doc);
    EXPECT_EQ(t.Host().DocumentText(t.New(text)), text);
}

TEST(DocumentFileTest, RelativeLinksAreRelativeToTheDocumentsFolder) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("postcard.json"));
    host::InterfacePtr<host::ILinkManager> links(doc, host::IID_ILINKMANAGER);
    ASSERT_TRUE(links);
    host::UIDList found;
    links->QueryLinksByObjectUID(host::UID{35}, &found);
    ASSERT_EQ(found.Length(), 1);
    host::InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(found.At(0)));
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetName(0).GetUTF8String(), "customer.jpg");
    EXPECT_EQ(resource->GetName(1).GetUTF8String(), doctest::ExamplePath("photos/customer.jpg"));
}

struct BadFile {
    const char* name;
    std::string text;
    const char* reason;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, IsRefusedWithAReason) {
    doctest::DocumentHostTest t;
    EXPECT_TRUE(t.New(GetParam().text).IsNil());
    EXPECT_EQ(t.Host().OpenDocumentCount(), 0);
    const auto& trace = t.Host().Trace();
    ASSERT_FALSE(trace.empty());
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
                "unknown master spread"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
