// The base job name's checks: refused characters, and the length of the job
// file name the merge plug-in composes (538) from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/module_records.h"
#include "common/pstring.h"
#include "common/registration.h"
#include "host/session.h"
#include "work_files/job_name_checks.h"
#include "kvn/module_interface.h"
#include "plugin_resources.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace {

// One row: the name, whether it passes, and the refused character written to detail, empty when
// the name is allowed.
struct CharacterCase {
    std::string name;
    bool allowed;
    std::string detail;  // the refused character
};

// The character check accepts or refuses each name and names the first refused character; the loop
// after the table covers each refused character alone.
TEST(CheckJobNameCharactersTest, Table) {
    const CharacterCase cases[] = {
        {"my job", false, " "},
        {"my_job", true, ""},
        {"a.b", false, "."},
        {"\xC3\xA9\xE2\x82\xAC\xFF\x80", true, ""},  // bytes above 127 are allowed
        {"", true, ""},
        {"#-_+=()[]{}@$,;", true, ""},
        {"ab\x1f", false, "\x1f"},
        {"\x7f", true, ""},
        {"ok:then?", false, ":"},  // the first refused one
    };
    for (const CharacterCase& c : cases) {
        // Names go into length-prefixed buffers of kPStringFieldSize; detail starts zeroed, so an
        // allowed name leaves it empty.
        uint8_t name[kPStringFieldSize] = {};
        PStrFromCStr(name, c.name.c_str());
        uint8_t detail[kPStringFieldSize] = {};
        EXPECT_EQ(vespren::CheckJobNameCharacters(name, detail), c.allowed) << c.name;
        EXPECT_EQ(PStrView(detail), c.detail) << c.name;
        // A null detail is accepted and gives the same verdict.
        EXPECT_EQ(vespren::CheckJobNameCharacters(name, nullptr), c.allowed) << c.name;
    }
    // Each character here is refused when it stands alone between 'a' and 'b'.
    for (const char refused : std::string(" !\"%&'*./:<>?\\^|~")) {
        // Built by hand as a length byte of 3 followed by the three bytes.
        const uint8_t name[] = {3, 'a', static_cast<uint8_t>(refused), 'b'};
        uint8_t detail[kPStringFieldSize] = {};
        EXPECT_FALSE(vespren::CheckJobNameCharacters(name, detail)) << refused;
        EXPECT_EQ(PStrView(detail), std::string(1, refused));
    }
}

// The merge plug-in's side of 538: it records the four strings and answers
// with the composed name the test sets (none: the copy stays untouched).
struct ComposeLog {
    std::string kind, first, last, name;
    std::string answer;
    int calls = 0;
};
// A function-local static lets FakeMerge, which the host constructs, and the test share one log
// without passing a pointer; Start resets it.
ComposeLog& Log() {
    static ComposeLog log;
    return log;
}

class FakeMerge final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    // Every opcode gets status 0, but only 538 with parameters is recorded. The four pointers are
    // length-prefixed strings, and the fourth, the name, doubles as the output.
    void Execute(ParameterBlock* block) override {
        block->status = 0;
        if (block->opcode != 538 || block->params == nullptr) return;
        auto* const* p = block->params->pointers;
        ComposeLog& log = Log();
        ++log.calls;
        log.kind = PStrView(static_cast<uint8_t*>(p[0]));
        log.first = PStrView(static_cast<uint8_t*>(p[1]));
        log.last = PStrView(static_cast<uint8_t*>(p[2]));
        log.name = PStrView(static_cast<uint8_t*>(p[3]));
        // An empty answer leaves p[3] holding the base name, which the check then measures.
        if (!log.answer.empty()) PStrFromCStr(static_cast<uint8_t*>(p[3]), log.answer.c_str());
    }
};

class CheckJobNameLengthTest : public ::testing::Test {
protected:
    // The fake is registered in each call but joins the host's in-process plug-ins only when
    // withMerge is true.
    void Start(bool withMerge) {
        Log() = ComposeLog{};
        merge_.Implementation<FakeMerge>(0x7E6A01).AddIn(
            host::kSessionBoss, {host::InterfaceBinding{host::PMIID{0x1B9B08}, host::ImplementationID{0x7E6A01}}});
        vdptest::TestHostOptions options{.plugIns = {vdptest::kMemoryPlugIn},
                                         .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}};
        if (withMerge) options.inProcessPlugIns.push_back(&merge_);
        host_ = std::make_unique<vdptest::TestHost>(options);
    }
    // Released here so each test's host is gone before the fixture and merge_ are destroyed.
    void TearDown() override { host_.reset(); }

    vdptest::FakePlugIn merge_{"FakeMerge"};
    std::unique_ptr<vdptest::TestHost> host_;
};

struct LengthCase {
    const char* label;
    std::string base;
    std::string composed;  // what 538 answers
    // The fake's answer to 538, which is the length the check measures.
    bool fits;
    // The margin the check writes when the name does not fit, empty otherwise.
    std::string detail;
};

TEST_F(CheckJobNameLengthTest, MeasuresTheComposedName) {
    Start(true);
    const LengthCase cases[] = {
        {"Short", "Catalog", "Catalog_1-24.vps", true, ""},
        {"Exactly128", "Catalog", std::string(128, 'c'), true, ""},
        {"129", "Catalog", std::string(129, 'c'), false, "6"},  // 7 + 128 - 129
        // 10 + 128 - 140.
        {"Composed140", "0123456789", std::string(140, 'x'), false, "-2"},
        // Characters, not bytes: 100 two-byte characters fit.
        {"CountsCharacters", "Caf\xC3\xA9", [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += "\xC3\xA9";
             return s;
         }(),
         true, ""},
    };
    for (const LengthCase& c : cases) {
        Log().answer = c.composed;
        uint8_t name[kPStringFieldSize] = {};
        PStrFromCStr(name, c.base.c_str());
        uint8_t detail[kPStringFieldSize] = {};
        // detail is base length + limit − composed length, for example 10 + 128 − 140 = −2. The
        // limit is 128, as Exactly128 fits and 129 does not, and the CountsCharacters case shows
        // it is counted in characters.
        EXPECT_EQ(vespren::CheckJobNameLength(name, 23, vespren::kJobFileNameLimit, detail), c.fits) << c.label;
        EXPECT_EQ(PStrView(detail), c.detail) << c.label;
        // Each call must ask for kind "VPS" with 23 as both first and last record.
        EXPECT_EQ(Log().kind, "VPS");
        EXPECT_EQ(Log().first, "23");
        EXPECT_EQ(Log().last, "23");
        EXPECT_EQ(Log().name, c.base);
        EXPECT_EQ(PStrView(name), c.base) << "the caller's name stays";
    }
}

// The base name itself is measured when no fake is loaded or when it answers with nothing. A
// 130-character name gives 128.
TEST_F(CheckJobNameLengthTest, WithoutAnAnswerTheBaseNameIsMeasured) {
    for (bool withMerge : {true, false}) {
        // Reset first so each pass builds a new host; Start clears the log as well.
        host_.reset();
        Start(withMerge);
        uint8_t name[kPStringFieldSize] = {};
        PStrFromCStr(name, std::string(130, 'n').c_str());
        uint8_t detail[kPStringFieldSize] = {};
        EXPECT_FALSE(vespren::CheckJobNameLength(name, 1, vespren::kJobFileNameLimit, detail));
        EXPECT_EQ(PStrView(detail), "128");  // 130 + 128 - 130
        PStrFromCStr(name, "Catalog");
        EXPECT_TRUE(vespren::CheckJobNameLength(name, 1, vespren::kJobFileNameLimit, nullptr));
        // One 538 per check when the fake is loaded, none otherwise.
        EXPECT_EQ(Log().calls, withMerge ? 2 : 0);
    }
}

}  // namespace
