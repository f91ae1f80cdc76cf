// The document model as plug-ins walk it: pages, spreads and masters,
// layers, the items on a page, geometry and stories.
#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's allocator counts for itself (its runtime's own entry point).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "../../host/src/documents/document_database.h"
#include "document_test_support.h"
#include "host/document.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/page_item.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/spread.h"
#include "host/text_model.h"

namespace {

using doctest::Query;
using host::InterfacePtr;
using host::UID;

// QueryUtils is given only an interface ID, so the caller names the interface type, and the result
// is cast to it before being wrapped.
template <class I>
InterfacePtr<I> Utils(host::PMIID iid) {
    return InterfacePtr<I>(static_cast<I*>(host::UtilsBoss::QueryUtils(iid)));
}

// The letter has pages 41 and 61, each on its own spread, and both use the first page of the only
// master spread.
TEST(DocumentModelTest, TheLetterHasTwoPagesOnSingleSpreadsWithTheirMaster) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("letter.json"));
    host::IDataBase* db = doc.GetDataBase();
    InterfacePtr<host::IDocument> document(doc, host::IID_IDOCUMENT);
    ASSERT_TRUE(document);
    host::PMString name;
    document->GetName(name);
    EXPECT_EQ(name.GetUTF8String(), "Letter.lyt");
    InterfacePtr<host::IPageSetupPrefs> setup(document->GetDocWorkSpace(), host::IID_IPAGESETUPPREFS);
    EXPECT_EQ(setup->GetPageSize(), (host::PMPoint{612, 792}));

    InterfacePtr<host::IPageList> pages(document.get(), host::IID_IPAGELIST);
    InterfacePtr<host::ISpreadList> spreads(document.get(), host::IID_ISPREADLIST);
    InterfacePtr<host::IMasterSpreadList> masters(document.get(), host::IID_IMASTERSPREADLIST);
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetNthPageUID(1), UID{61});
    EXPECT_EQ(pages->GetPageIndex(UID{61}), 1);
    // Page 21 lies on the master spread, so the page list reports -1 for it.
    EXPECT_EQ(pages->GetPageIndex(UID{21}), -1) << "master pages are not in the page list";
    EXPECT_EQ(spreads->GetSpreadCount(), 2);
    ASSERT_EQ(masters->GetMasterSpreadCount(), 1);

    for (UID page : {UID{41}, UID{61}}) {
        auto master = Query<host::IMasterPage>(db, page, host::IID_IMASTERPAGE);
        EXPECT_EQ(master->GetMasterSpreadUID(), masters->GetNthMasterSpreadUID(0));
        EXPECT_EQ(master->GetMasterPageIndex(), 0);
    }
    auto masterSpread = Query<host::ISpread>(db, masters->GetNthMasterSpreadUID(0), host::IID_ISPREAD);
    EXPECT_TRUE(masterSpread->IsMasterSpread());
    EXPECT_EQ(masterSpread->GetName().GetUTF8String(), "A-Master");
    host::UIDList onMaster(db);
    // With these flags, only the top-level items on the page are listed.
    masterSpread->GetItemsOnPage(0, &onMaster, false, false, true);
    EXPECT_EQ(onMaster.Items(), (std::vector<UID>{UID{30}, UID{33}}));

    auto page1 = Query<host::ISpread>(db, UID{40}, host::IID_ISPREAD);
    host::UIDList onPage(db);
    page1->GetItemsOnPage(0, &onPage, false, false, true);
    EXPECT_EQ(onPage.Items(), (std::vector<UID>{UID{50}, UID{53}}));
    host::UIDList deep(db);
    // With the flags changed to (true, false, false), the list also holds the page 41 itself and
    // the items below 50 and 53.
    page1->GetItemsOnPage(0, &deep, true, false, false);
    EXPECT_EQ(deep.Items(), (std::vector<UID>{UID{41}, UID{50}, UID{51}, UID{53}, UID{54}, UID{55}, UID{56}}));

    InterfacePtr<host::ILayerList> layers(document.get(), host::IID_ILAYERLIST);
    // FindByName returns the layer's index, here 1, or -1 when no layer has the name.
    EXPECT_EQ(layers->FindByName(host::PMString("Body")), 1);
    EXPECT_EQ(layers->FindByName(host::PMString("Nothing")), -1);
}

// A two-page spread (pages of 100 x 100 side by side) and where its items are.
struct PagePlacement {
    const char* name;
    const char* bounds;
    // 0 is the left page, with UID 21, and 1 is the right page, with UID 22.
    int page;  // position on the spread, -1: on no page
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const PagePlacement& c, std::ostream* os) { *os << c.name; }

class PagePlacementTest : public ::testing::TestWithParam<PagePlacement> {};

// The second page spans x 100 to 200 on the spread. Expected cases: [80, 160] has 20 points on the
// left page and 60 on the right, so it goes right. [90, 110] has its centre at 100, on the fold,
// and goes right. [10, 50] above the top edge still belongs to the left page.
TEST_P(PagePlacementTest, AnItemIsOnExactlyOnePageOrNone) {
    doctest::DocumentHostTest t;
    const std::string text = R"({"format": "vdphost document", "version": 1, "pageSize": [100, 100],
        "layers": [{"name": "L"}], "spreads": [{"id": 20, "pages": [{"id": 21}, {"id": 22}],
        "layers": [{"layer": "L", "items": [{"id": 40, "class": "frame", "bounds": )" +
                             std::string(GetParam().bounds) + "}]}]}]}";
    const host::UIDRef doc = t.New(text);
    ASSERT_FALSE(doc.IsNil());
    host::IDataBase* db = doc.GetDataBase();
    auto spread = Query<host::ISpread>(db, UID{20}, host::IID_ISPREAD);
    for (int position = 0; position < 2; ++position) {
        host::UIDList items(db);
        spread->GetItemsOnPage(position, &items, false, false, true);
        EXPECT_EQ(items.Contains(UID{40}), position == GetParam().page) << "page " << position;
    }
    auto owner = Utils<host::IOwnerPageUtils>(host::IID_IOWNERPAGEUTILS);
    auto hierarchy = Query<host::IHierarchy>(db, UID{40}, host::IID_IHIERARCHY);
    // The page UIDs are 21 and 22 in spread order, so 21 + page gives the owner's UID.
    EXPECT_EQ(owner->GetOwnerPageUID(hierarchy.get()), GetParam().page < 0 ? host::kInvalidUID : UID{21u + GetParam().page});
    host::UIDList withPasteboard(db);
    spread->GetItemsOnPage(0, &withPasteboard, false, true, true);
    // With the second flag set, position 0 also lists the items on the pasteboard. The item is
    // therefore listed when it is on page 0 or on no page, but not when it is on page 1.
    EXPECT_EQ(withPasteboard.Contains(UID{40}), GetParam().page <= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePlacementTest,
    ::testing::Values(PagePlacement{"InsideFirst", "[10, 10, 50, 50]", 0},
                      PagePlacement{"InsideSecond", "[110, 10, 150, 50]", 1},
                      PagePlacement{"StraddlingMostlyRight", "[80, 10, 160, 50]", 1},
                      PagePlacement{"CentreOnTheFold", "[90, 10, 110, 50]", 1},
                      PagePlacement{"CentreAboveFirstPage", "[10, -60, 50, 10]", 0},
                      PagePlacement{"Pasteboard", "[-80, 10, -10, 50]", -1}),
    [](const auto& info) { return info.param.name; });

TEST(DocumentModelTest, GeometryFollowsTheMatricesUpToTheSpread) {
    doctest::DocumentHostTest t;
    // A group moved by (100, 50) holding a frame scaled by 2 and a frame
    // rotated by 90 degrees about its origin.
    const host::UIDRef doc = t.New(doctest::SimpleDocument(R"([{"id": 40, "class": "group", "matrix": [1, 0, 0, 1, 100, 50],
        "items": [{"id": 41, "class": "frame", "bounds": [0, 0, 10, 20], "matrix": [2, 0, 0, 2, 0, 0]},
                  {"id": 42, "class": "frame", "bounds": [0, 0, 10, 20], "matrix": [0, 1, -1, 0, 0, 0]}]}])"));
    host::IDataBase* db = doc.GetDataBase();
    // UID 31 is the Front layer from SimpleDocument, and the matrices are combined from each item
    // up to it.
    auto layer = Query<host::IHierarchy>(db, UID{31}, host::IID_IHIERARCHY);
    struct Expected {
        UID item;
        host::PMRect inSpread;
    };
    // Item 41 is bounds 10 by 20, scaled by 2 to 20 by 40, then moved by (100, 50) to give
    // 100..120 and 50..90. Item 42's matrix maps (x, y) to (-y, x), so it spans -20..0 and 0..10,
    // or 80..100 and 50..60 after the move. Item 40 is the union of the two.
    for (const Expected& e : {Expected{UID{41}, {100, 50, 120, 90}}, Expected{UID{42}, {80, 50, 100, 60}},
                              Expected{UID{40}, {80, 50, 120, 90}}}) {
        auto geometry = Query<host::IGeometry>(db, e.item, host::IID_IGEOMETRY);
        host::PMMatrix m;
        host::InnerToArbitraryParentMatrix(&m, geometry.get(), layer.get());
        EXPECT_EQ(geometry->GetBoundingBox(m), e.inSpread) << e.item.Get();
    }
    auto scaled = Query<host::ITransformValues>(db, UID{41}, host::IID_ITRANSFORMVALUES);
    EXPECT_DOUBLE_EQ(scaled->GetScaleX(), 2);
    EXPECT_DOUBLE_EQ(scaled->GetScaleY(), 2);
    auto rotated = Query<host::ITransformValues>(db, UID{42}, host::IID_ITRANSFORMVALUES);
    // The matrix [0, 1, -1, 0] must read back as a 90-degree rotation, with its scale left at 1
    // rather than folded into the angle.
    EXPECT_DOUBLE_EQ(rotated->GetRotationAngle(), 90);
    EXPECT_DOUBLE_EQ(rotated->GetScaleY(), 1);
}

TEST(DocumentModelTest, AStoryListsItsInlineFramesInTextOrder) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("letter.json"));
    host::IDataBase* db = doc.GetDataBase();
    auto frame = Query<host::IHierarchy>(db, UID{70}, host::IID_IHIERARCHY);
    ASSERT_EQ(frame->GetChildCount(), 1);
    InterfacePtr<host::IHierarchy> column(frame->QueryChild(0));
    InterfacePtr<host::ITextColumn> text(column.get(), host::IID_ITEXTCOLUMN);
    InterfacePtr<host::ITextModel> model(text->QueryTextModel());
    const std::u16string story = u"Yours sincerely,\r\uFFFC\rJane Doe, \uFFFC Sales";
    // The model counts one more character than the visible text: the end-of-story character that
    // GetText returns last.
    EXPECT_EQ(model->TotalLength(), static_cast<int32_t>(story.size()) + 1);
    EXPECT_EQ(model->GetText(0, model->TotalLength()), story + host::kEndOfStoryChar);
    InterfacePtr<host::IOwnedItemStrand> strand(
        static_cast<host::IOwnedItemStrand*>(model->QueryStrand(host::kOwnedItemStrand, host::IID_IOWNEDITEMSTRAND)));
    std::vector<host::OwnedItem> owned;
    strand->CollectOwnedItems(0, model->TotalLength(), &owned);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0].uid, UID{73});
    // "Yours sincerely," takes indices 0 to 15 and the return is at 16, so the first U+FFFC anchor
    // is at 17. The return, "Jane Doe, " and the second anchor then take 18 to 29.
    EXPECT_EQ(owned[0].textIndex, 17);
    EXPECT_EQ(owned[1].uid, UID{77});
    EXPECT_EQ(owned[1].cls, host::kInlineBoss);
    owned.clear();
    // Starting at 18 skips the anchor at 17, so only the one at 29 is found.
    strand->CollectOwnedItems(18, 100, &owned);
    EXPECT_EQ(owned.size(), 1u);

    // An inline frame is held by the text frame that shows its story, and
    // lies on that frame's layer.
    auto anchors = Utils<host::IAnchorOwnerUtils>(host::IID_IANCHOROWNERUTILS);
    host::UIDRef owner;
    // GetOwner returns 1 and fills the owner for an anchored frame, and returns 0 for frame 70,
    // which is not anchored in any text.
    EXPECT_EQ(anchors->GetOwner(host::UIDRef(db, UID{74}), &owner), 1);
    EXPECT_EQ(owner, host::UIDRef(db, UID{70}));
    EXPECT_EQ(anchors->GetOwner(host::UIDRef(db, UID{70}), &owner), 0);
    auto inlineFrame = Query<host::IHierarchy>(db, UID{74}, host::IID_IHIERARCHY);
    EXPECT_EQ(inlineFrame->GetLayerUID(), UID{63});
    auto inlineObject = Query<host::IInlineObject>(db, UID{77}, host::IID_IINLINEOBJECT);
    EXPECT_EQ(inlineObject->GetTextIndex(), 29);
}

TEST(DocumentModelTest, UtilitiesTellFramesTextFramesAndGroupsApart) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("letter.json"));
    host::IDataBase* db = doc.GetDataBase();
    auto types = Utils<host::IPageItemTypeUtils>(host::IID_IPAGEITEMTYPEUTILS);
    struct Row {
        UID item;
        bool text, graphic, group;
    };
    for (const Row& r : {Row{UID{50}, true, false, false}, Row{UID{54}, false, true, false},
                         Row{UID{53}, false, false, true}, Row{UID{31}, false, false, false}}) {
        const host::UIDRef ref(db, r.item);
        EXPECT_EQ(types->IsTextFrame(ref), r.text) << r.item.Get();
        EXPECT_EQ(types->IsGraphicFrame(ref), r.graphic) << r.item.Get();
        EXPECT_EQ(types->IsGroup(ref), r.group) << r.item.Get();
    }
    auto layout = Utils<host::ILayoutUtils>(host::IID_ILAYOUTUTILS);
    // With the identity matrix, a page's bounds are its 612 x 792 size at the origin, while an
    // item that is not a page yields an empty rectangle.
    EXPECT_EQ(layout->GetPageBounds(host::UIDRef(db, UID{61}), host::PMMatrix{}, 1), (host::PMRect{0, 0, 612, 792}));
    EXPECT_TRUE(layout->GetPageBounds(host::UIDRef(db, UID{50}), host::PMMatrix{}, 1).IsEmpty());
    auto masters = Utils<host::IMasterPageUtils>(host::IID_IMASTERPAGEUTILS);
    // The master item 30 is shown on page 41, so the result is 0; item 50 gets a non-zero result.
    EXPECT_EQ(masters->IsMasterItemHidden(host::UIDRef(db, UID{30}), host::UIDRef(db, UID{41})), 0);
    EXPECT_NE(masters->IsMasterItemHidden(host::UIDRef(db, UID{50}), host::UIDRef(db, UID{41})), 0);
    auto content = Query<host::IPlacedContent>(db, UID{31}, host::IID_IPLACEDCONTENT);
    EXPECT_EQ(content->GetContentIndex(), 2);
}

// Heap bytes in use, as the allocator in charge counts them.
size_t HeapBytesInUse() {
#ifdef __SANITIZE_ADDRESS__
    // Under the address sanitizer its own allocator serves the heap, so its counter is read
    // instead of mallinfo2.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A merge job makes new objects (new UIDs) for every record and rolls them
// back: what the document keeps per object must follow the objects alive,
// not the highest UID it ever issued.
TEST(DocumentModelTest, ObjectsThatComeAndGoLeaveNoTableBehind) {
    doctest::DocumentHostTest t;
    const host::UIDRef doc = t.New(doctest::SimpleDocument("[]"));
    // AsDocument yields null when the database is not a document database, and the test then stops
    // before using it.
    host::doc::DocumentDatabase* db = host::doc::AsDocument(doc.GetDataBase());
    ASSERT_NE(db, nullptr);
    const UID layer{31};
    const auto comeAndGo = [&](int count) {
        for (int i = 0; i < count; ++i) {
            host::doc::ItemRecord item;
            item.parent = layer;
            item.bounds = host::PMRect(0, 0, 10, 10);
            const UID uid = db->Create(host::kFrameItemBoss, item);
            // An ASSERT inside the lambda returns only from the lambda, which ends the loop while
            // the test goes on.
            ASSERT_NE(db->BossOf(uid), nullptr);
            db->Remove(uid);
        }
    };
    // Running a first batch lets the tables reach their working size, so that growth is not
    // counted in the measurement.
    comeAndGo(1000);  // the tables at their working size
    const size_t before = HeapBytesInUse();
    comeAndGo(300000);
    const size_t after = HeapBytesInUse();
    // A table by UID would hold 300,000 more entries (several MB by now).
    EXPECT_LT(after, before + 256 * 1024) << "grew by " << (after - before) << " bytes";
}

}  // namespace
