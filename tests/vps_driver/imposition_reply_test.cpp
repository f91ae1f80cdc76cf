// The imposition script's reply and the request, without a script: the reply's
// wrapping characters, its bounds (the bytes given, never a terminator) and
// which "Result" stops the job; the request's members with a long copy path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/pstring.h"
#include "host/pm_string.h"
#include "imposition/imposition_call.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"

namespace {

using vespren::ImpositionReply;

struct ReplyCase {
    std::string name;
    std::string text;
    int32_t length;  // as the launcher reports it
    ImpositionReply expected;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class ImpositionReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ImpositionReplyTest, ReadsOnlyTheWrappedBytes) {
    const ReplyCase& c = GetParam();
    // No terminator behind the reply: the reader must keep to the length.
    std::string bytes = c.text;
    bytes.push_back('}');
    EXPECT_EQ(vespren::ReadImpositionReply(bytes.data(), c.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ImpositionReplyTest,
    ::testing::Values(ReplyCase{"Stop", "({\"Result\":-1})", 15, ImpositionReply::kStop},
                      ReplyCase{"GoOn", "({\"Result\":0})", 14, ImpositionReply::kGoOn},
                      ReplyCase{"NoResult", "({})", 4, ImpositionReply::kGoOn},
                      ReplyCase{"ResultAsText", "({\"Result\":\"-1\"})", 17, ImpositionReply::kGoOn},
                      ReplyCase{"ResultAsFraction", "({\"Result\":-1.5})", 17, ImpositionReply::kGoOn},
                      ReplyCase{"ResultAsDouble", "({\"Result\":-1.0})", 17, ImpositionReply::kGoOn},
                      ReplyCase{"AnArray", "([-1])", 6, ImpositionReply::kGoOn},
                      ReplyCase{"OneByte", "x", 1, ImpositionReply::kUnparsable},
                      ReplyCase{"TwoBytes", "()", 2, ImpositionReply::kUnparsable},
                      ReplyCase{"LengthShorterThanTheText", "({\"Result\":-1})", 10, ImpositionReply::kUnparsable},
                      ReplyCase{"BareJson", "{\"Result\":-1}", 13, ImpositionReply::kUnparsable}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(ImpositionRequestTest, ALongCopyPathIsCutOnACharacterAtItsField) {
    vespren::DefaultPrefs();
    PStrFromCStr(vespren::Job().jobName, "Job \"A\"");
    std::strcpy(vespren::Settings().pdf.impositionTemplatePath, "/t/x.pdf");
    // 1,022 bytes and a two-byte character: the character does not fit.
    const std::string longPath = "/" + std::string(1021, 'p') + "\xC3\xA9" + "tail";
    host::PMString request;
    vespren::BuildImpositionJson(host::PMString(longPath), vespren::kImpositionCommand, nullptr, &request);
    EXPECT_EQ(request.GetUTF8String(),
              "{\"JSONID\":\"KVNTGIMPOSE\",\"Version\":100,\"BaseJobName\":\"Job \\\"A\\\"\","
              "\"PDFImpositionTemplatePath\":\"/" + std::string(1021, 'p') +
                  "\",\"PDFImpositionTemplatePathOriginal\":\"/t/x.pdf\",\"PageSetsPerJob\":\"All\","
                  "\"Command\":\"kPDFAdjustSettings\",\"Result\":0}");
    vespren::Job().jobName[0] = 0;
}

TEST(ImpositionRequestTest, ATemplatePathWithoutTerminatorEndsAtItsField) {
    vespren::DefaultPrefs();
    std::memset(vespren::Settings().pdf.impositionTemplatePath, 'q', vespren::kPathFieldSize);
    EXPECT_EQ(vespren::ImpositionTemplatePath(), std::string(vespren::kPathFieldSize, 'q'));
    vespren::DefaultPrefs();
}

}  // namespace
