// Registration with the merge plug-in: the version check, the 305 record, and
// the text each failure shows and sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_fixture.h"
#include "driver_registration.h"

namespace {

using vesprentest::DriverTest;
using vesprentest::kDriverName;

const std::string kNotRunning = "Error adding the Vespren VPS driver. Tallowgrain Pro may not be running.";
const std::string kTooOld = "This version of the Vespren VPS driver works only with Tallowgrain Pro 5.12 and above.";

// major and minor are the version the merge plug-in reports, addResult is what it answers to the
// add request, result is RegisterDriver's expected return, sends305 says whether the add record
// goes out, and text is the failure message expected.
struct RegistrationCase {
    const char* name;
    uint32_t major;
    uint32_t minor;
    int32_t addResult;
    int16_t result;
    bool sends305;
    std::string text;  // empty: no message
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class DriverRegistrationTest : public DriverTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(DriverRegistrationTest, ChecksTheVersionThenAddsTheDriver) {
    const RegistrationCase& c = GetParam();
    Merge().SetVersion(c.major, c.minor);
    Merge().SetAddDriverResult(c.addResult);
    // Records left by the fixture's own start-up are dropped, so only this call's records are
    // counted.
    Merge().ClearRecords();
    char name[264];
    EXPECT_STREQ(vespren::DriverNameText(name, sizeof name), kDriverName);

    EXPECT_EQ(vespren::RegisterDriver(name, vespren::kDriverRegistrationValue, 0), c.result);

    // The version is asked for exactly once, whether or not it passes.
    EXPECT_EQ(Merge().VersionChecks(), 1);
    const std::vector<kvn::DriverRegistration> added = Merge().Registrations();
    ASSERT_EQ(added.size(), c.sends305 ? 1u : 0u);
    if (c.sends305) {
        EXPECT_EQ(added[0].name, kDriverName);
        EXPECT_EQ(added[0].value, 11003);
        EXPECT_EQ(added[0].extra, 0);
        EXPECT_EQ(added[0].senderCode, 0x41514D68);
    }
    // The version request 401 always comes first; 305 follows only when the version passes, and
    // 1214 carries the failure text when there is one.
    std::vector<int32_t> opcodes{401};
    if (c.sends305) opcodes.push_back(305);
    if (!c.text.empty()) opcodes.push_back(1214);
    EXPECT_EQ(ReceivedOpcodes(), opcodes);
    // Before the first job the driver counts as interactive: the text is
    // shown and sent.
    const std::vector<std::string> expected = c.text.empty() ? std::vector<std::string>{} : std::vector{c.text};
    EXPECT_EQ(ModalAlerts(), expected);
    EXPECT_EQ(Merge().DriverTexts(), expected);
}

// 5.12 is the lowest version that passes; below it the result is -1050 and nothing is added. A
// refused add returns its code as a 16-bit value, so 0x1FFFF keeps its low 16 bits 0xFFFF and
// reads -1. An add answered with -1050 shows the too-old text, and -1708 shows the not-running
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRegistrationTest,
    ::testing::Values(
        RegistrationCase{"At512", 5, 12, 0, 0, true, ""}, RegistrationCase{"At600", 6, 0, 0, 0, true, ""},
        RegistrationCase{"At511", 5, 11, 0, -1050, false, kTooOld},
        RegistrationCase{"At420", 4, 20, 0, -1050, false, kTooOld},
        RegistrationCase{"Refused7", 5, 12, 7, 7, true,
                         "Error adding the Vespren VPS driver. Tallowgrain Pro reported error code: 7"},
        RegistrationCase{"RefusedLow16", 5, 12, 0x1FFFF, -1, true,
                         "Error adding the Vespren VPS driver. Tallowgrain Pro reported error code: -1"},
        RegistrationCase{"RefusedAsTooOld", 5, 12, -1050, -1050, true, kTooOld},
        RegistrationCase{"RefusedUndelivered", 5, 12, -1708, -1708, true, kNotRunning}),
    [](const ::testing::TestParamInfo<RegistrationCase>& info) { return std::string(info.param.name); });

// The fixture runs without the merge plug-in, so nothing answers the driver's requests.
class WithoutMergeTest : public DriverTest {
protected:
    bool WithMerge() const override { return false; }
};

TEST_F(WithoutMergeTest, TheMergePlugInMayNotBeRunning) {
    char name[264];
    // With nothing to answer, the add fails with -1708 and the not-running text is the only alert.
    EXPECT_EQ(vespren::RegisterDriver(vespren::DriverNameText(name, sizeof name), 11003, 0), -1708);
    EXPECT_EQ(ModalAlerts(), std::vector<std::string>{kNotRunning});
}

TEST_F(WithoutMergeTest, TheIdleTaskTriesOnce) {
    // A single alert after 3000 idle ticks shows that the idle task makes one attempt and then
    // stops.
    Host().RunIdle(3000);
    EXPECT_EQ(ModalAlerts(), std::vector<std::string>{kNotRunning});
}

// A name longer than the record holds is cut to 131 bytes on a character
// boundary, so it ends before the sender code.
class LongNameTest : public DriverTest {};

// 200 bytes of é are 100 two-byte characters. A 131-byte cut would end in the first byte of the
// 66th é, so 65 whole characters, 130 bytes, remain.
TEST_F(LongNameTest, ALongNameEndsBeforeTheSenderCode) {
    std::string longName;
    while (longName.size() < 200) longName += "\xC3\xA9";
    Merge().ClearRecords();
    vespren::RegisterDriver(longName.c_str(), 11003, 0);
    const auto added = Merge().Registrations();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, longName.substr(0, 130));
    EXPECT_EQ(added[0].senderCode, 0x41514D68);
}

}  // namespace
