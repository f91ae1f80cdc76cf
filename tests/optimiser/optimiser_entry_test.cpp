// Plenwise's module entry: what each opcode answers and what an optimise
// request copies, whatever its mode.
#include <gtest/gtest.h>

#include "common/export_settings.h"
#include "common/pstring.h"
#include "plenwise_fixture.h"
#include "run/run_state.h"

namespace {

using plenwise::RunState;

// Entry tests run against the fixture's started host, with Plenwise's module reached through Send.
class OptimiserEntryTest : public plenwisetest::PlenwiseTest {
protected:
    // A 571 with the given mode on the test's document.
    struct Request : MessageRecords {
        // Fills the 571 parameter record with values the tests read back. The four longs after the
        // mode become 65536, 131072, 196608 and 262144, so each copied bleed field shows which
        // slot it came from. Pointer 0 is the document and pointer 1 is the abort byte.
        explicit Request(int32_t mode, const host::UIDRef* document, uint8_t* abortByte) : MessageRecords(571) {
            params.bytes[0] = 1;
            params.bytes[1] = 0;
            params.shorts[0] = -2;  // [20]
            params.shorts[1] = 7;   // [22]
            params.longs[0] = mode;
            for (int i = 0; i < 4; ++i) params.longs[1 + i] = (i + 1) * 65536;
            params.pointers[0] = const_cast<host::UIDRef*>(document);
            params.pointers[1] = abortByte;
        }
    };
};

// Mode 0 copies the settings and answers 0 even with no document. The expected bleedTop of 65536
// and bleedRight of 4 × 65536 show the first and fourth bleed slots landing in top and right.
TEST_F(OptimiserEntryTest, ModeZeroCopiesTheSettingsAndAnswersZero) {
    Request r(0, nullptr, nullptr);
    PStrFromCStr(r.params.strings[0], "[High Resolution]");
    Send(r.block);
    EXPECT_EQ(r.block.status, 0);
    EXPECT_EQ(r.reply.result, 0);
    const ExportOptions& o = JobExportOptions();
    EXPECT_EQ(o.bleedTop, 65536);
    EXPECT_EQ(o.bleedRight, 4 * 65536);
    EXPECT_EQ(o.epsSetting1, -2) << "sign-extended";
    EXPECT_EQ(o.epsSetting2, 7);
    EXPECT_EQ(RunState().exportPrefsFlag, 1);
    EXPECT_EQ(PStrView(o.flattenerStyle), "[High Resolution]");

    // The second request leaves strings[0] empty, so the flattener style set by the first request
    // must survive.
    Request again(0, nullptr, nullptr);
    Send(again.block);
    EXPECT_EQ(PStrView(o.flattenerStyle), "[High Resolution]") << "an empty name keeps the last one";
}

// Resetting the run state has to restore the medium-resolution style and a 500 idle interval.
TEST_F(OptimiserEntryTest, StartUpGivesTheMediumResolutionStyle) {
    plenwise::ResetRunState();
    EXPECT_EQ(PStrView(JobExportOptions().flattenerStyle), "[Medium Resolution]");
    EXPECT_EQ(plenwise::OptimiserIdleInterval(), 500u);
}

// Each malformed 571 still gets status 0 but a -1 result. A request without a document, or with a
// default UIDRef, copies nothing, so bleedTop keeps the zero SetUp gave it. Without a reply record
// only the status can be checked.
TEST_F(OptimiserEntryTest, ARequestWithoutRecordsOrDocumentAnswersMinusOneAndTouchesNothing) {
    MessageRecords noParams(571);
    noParams.block.params = nullptr;
    Send(noParams.block);
    EXPECT_EQ(noParams.block.status, 0);
    EXPECT_EQ(noParams.reply.result, -1);

    Request noDocument(1, nullptr, nullptr);
    Send(noDocument.block);
    EXPECT_EQ(noDocument.reply.result, -1);
    EXPECT_EQ(JobExportOptions().bleedTop, 0) << "nothing copied";

    const host::UIDRef nothing;
    Request nilDocument(1, &nothing, nullptr);
    Send(nilDocument.block);
    EXPECT_EQ(nilDocument.reply.result, -1);

    MessageRecords noReply(571);
    noReply.block.reply = nullptr;
    Send(noReply.block);
    EXPECT_EQ(noReply.block.status, 0);
}

// When withParams is false the case clears the parameter record before sending.
struct OpcodeCase {
    const char* name;
    int32_t opcode;
    bool withParams;
    int32_t status;
    int32_t result;
};

void PrintTo(const OpcodeCase& c, std::ostream* os) { *os << c.name; }

class OpcodeTest : public OptimiserEntryTest, public ::testing::WithParamInterface<OpcodeCase> {};

TEST_P(OpcodeTest, AnswersAsTheEntryPromises) {
    MessageRecords m(GetParam().opcode);
    // The reply is preset to 77, so a case expecting 77 proves the entry left the reply untouched.
    m.reply.result = 77;
    if (!GetParam().withParams) m.block.params = nullptr;
    Send(m.block);
    EXPECT_EQ(m.block.status, GetParam().status);
    EXPECT_EQ(m.reply.result, GetParam().result);
}

// 574 answers 1 whether or not a parameter record is present, 578 is accepted without touching the
// reply, and 575 is refused with status -1.
INSTANTIATE_TEST_SUITE_P(Opcodes, OpcodeTest,
                         ::testing::Values(OpcodeCase{"ReadBackWithoutParamRecord", 574, false, 0, 1},
                                           OpcodeCase{"ReadBackWithoutItem", 574, true, 0, 1},
                                           OpcodeCase{"AcceptedOpcodeDoesNothing", 578, true, 0, 77},
                                           OpcodeCase{"PictureQueryIsNotPlenwises", 575, true, -1, 77}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 574 with no reply record must still report status 0.
TEST_F(OptimiserEntryTest, AReadBackWithoutReplyRecordWritesNothing) {
    MessageRecords m(574);
    m.block.reply = nullptr;
    Send(m.block);
    EXPECT_EQ(m.block.status, 0);
}

}  // namespace
