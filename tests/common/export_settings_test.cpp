// Export settings written into the workspace's EPS and PDF preferences, in
// the order and with the values the host receives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/export_settings.h"
#include "document_fixture.h"
#include "host/export_prefs.h"

namespace {

using host::PrefValue;

// Fixture that reaches the EPS and PDF export preferences and the flattener style list through the
// session's workspace, and reads back each setter log, which holds every value the code under test
// set, in call order.
class ExportSettingsTest : public ::testing::Test {
protected:
    host::InterfacePtr<host::IPMUnknown> Workspace() {
        return host::InterfacePtr<host::IPMUnknown>(host::GetExecutionContextSession()->QueryWorkspace());
    }
    std::vector<PrefValue> EPSLog() {
        // Each call queries the interface afresh, so the log returned is a copy taken at that
        // moment; a log read before an apply does not show the later values.
        return host::InterfacePtr<host::IEPSExportPrefs>(Workspace().get(), host::IID_IEPSEXPORTPREFS)->GetSetterLog();
    }
    std::vector<PrefValue> PDFLog() {
        return host::InterfacePtr<host::IPDFExportPrefs>(Workspace().get(), host::IID_IPDFEXPORTPREFS)->GetSetterLog();
    }
    // Adds a named style to the workspace's flattener list; the returned UIDRef is what a later
    // lookup by the same name is expected to give.
    host::UIDRef AddStyle(const char* name) {
        host::InterfacePtr<host::IFlattenerStyleList> styles(Workspace().get(), host::IID_IFLATTENERSTYLELIST);
        return styles->AddStyle(host::PMString(name));
    }
    // Builds a Pascal-string field of kPStringFieldSize bytes, zero-filled before the text goes
    // in, in the form ApplyPageExportPrefs and FindFlattenerPreset take style names.
    static std::array<uint8_t, kPStringFieldSize> Name(const char* text) {
        std::array<uint8_t, kPStringFieldSize> name{};
        PStrFromCStr(name.data(), text);
        return name;
    }

    doctest::DocumentClassesPlugIn plugIn_;
};

// The expected log has 16 values: index 14 is the UID of style "X" and index 15 is the page range,
// where zero-based pages {0, 2} become "+1+3", each page plus one and prefixed with "+".
TEST_F(ExportSettingsTest, EPSForTwoPagesSetsEveryValueInOrder) {
    const host::UIDRef style = AddStyle("X");
    const int32_t pages[] = {0, 2};
    // "VPS Element OPI" 3: both flags; EPS settings 1 and 2.
    ApplyPageExportPrefs(pages, false, false, 0, 0, 0, 0, 1, 1, 1, 2, Name("X").data());
    const std::vector<PrefValue> expected = {4,   16,  29, 0.0, 0.0, 0.0, 0.0,         31,
                                             45,  46,  48, 25,  20,  12,  style.GetUID(), std::string("+1+3")};
    EXPECT_EQ(EPSLog(), expected);
    host::InterfacePtr<host::IEPSExportPrefs> prefs(Workspace().get(), host::IID_IEPSEXPORTPREFS);
    EXPECT_EQ(prefs->GetPageRange().GetUTF8String(), "+1+3");
    EXPECT_EQ(prefs->GetFlattenerStyle(), style.GetUID());
}

// The pages run from 1 to 10 digits once shifted by one; the shift is done in 64 bits so that
// 2147483646 + 1 is formed without risk, and the expected text ends in "+2147483647".
TEST_F(ExportSettingsTest, ARangeOfManyPagesNamesEveryPage) {
    // More pages than the range text's own room: the long case takes its own.
    std::vector<int32_t> pages;
    std::string expected;
    for (int32_t page : {0, 9, 99, 999, 9999, 99999, 999999, 9999999, 99999999, 999999999, 2147483646}) {
        pages.push_back(page);
        expected += "+" + std::to_string(int64_t{page} + 1);
    }
    ApplyPageExportPrefs(pages, false, false, 0, 0, 0, 0, 0, 0, 0, 0, Name("").data());
    host::InterfacePtr<host::IEPSExportPrefs> prefs(Workspace().get(), host::IID_IEPSEXPORTPREFS);
    EXPECT_EQ(prefs->GetPageRange().GetUTF8String(), expected);
}

// Bleeds are 16.16 fixed-point: a raw 1 must reach the PDF log as 1/65536 of a point rather than
// rounding to zero, and with that nonzero bleed index 5 of the PDF log is 1, where OPITest sees 2
// for zero bleeds.
TEST_F(ExportSettingsTest, ABleedOfOneSixteenSixteenUnitIsNotZero) {
    ExportOptions& options = JobExportOptions();
    // JobExportOptions returns one shared object that outlives the test, so it is reset here and
    // again at the end to keep other tests from inheriting these bleeds.
    options = ExportOptions{};
    options.pdf = true;
    options.bleedTop = options.bleedLeft = options.bleedBottom = options.bleedRight = 1;
    ApplyExportOptions(4, true);
    const double bleed = 1.0 / 65536;
    const std::vector<PrefValue> expected = {1, bleed, bleed, bleed, bleed, 1, 2, 2, 2, 2};
    EXPECT_EQ(PDFLog(), expected);

    options.pdf = false;
    // 9 * 65536 is 9.0 points in 16.16; the EPS log holds it at index 3, and page 4 turns into the
    // range "+5" at index 15.
    options.bleedTop = options.bleedLeft = options.bleedBottom = options.bleedRight = 9 * 65536;
    ApplyExportOptions(4, true);
    const std::vector<PrefValue> log = EPSLog();
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(log[2], PrefValue(27));
    EXPECT_EQ(log[3], PrefValue(9.0));
    EXPECT_EQ(log[7], PrefValue(30));
    EXPECT_EQ(log[15], PrefValue(std::string("+5")));
    options = ExportOptions{};
}

// "[High Resolution]" is found without ever being added, so the workspace's list starts with it;
// an unknown name and an empty name both give kInvalidUID, and that is what lands at index 14 of
// the EPS log.
TEST_F(ExportSettingsTest, UnknownOrEmptyFlattenerStylesGiveUIDZero) {
    AddStyle("X");
    EXPECT_EQ(FindFlattenerPreset(Name("Y").data()), host::kInvalidUID);
    EXPECT_EQ(FindFlattenerPreset(Name("").data()), host::kInvalidUID);
    EXPECT_NE(FindFlattenerPreset(Name("[High Resolution]").data()), host::kInvalidUID);
    const int32_t pages[] = {0};
    ApplyPageExportPrefs(pages, false, false, 0, 0, 0, 0, 0, 0, 0, 0, Name("Y").data());
    EXPECT_EQ(EPSLog()[14], PrefValue(host::kInvalidUID));
}

// Page after page of a pass the preset is looked up once, yet a job whose
// style name changes gets the preset of the new name.
TEST_F(ExportSettingsTest, APassKeepsItsPresetUntilTheNameChanges) {
    const host::UIDRef x = AddStyle("X");
    const host::UIDRef y = AddStyle("Y");
    ExportOptions& options = JobExportOptions();
    options = ExportOptions{};
    PStrFromCStr(options.flattenerStyle, "X");
    // One lookup object is handed to all three calls so that it lives across pages; the third
    // call, after the name changes to "Y", must yield Y's UID and not the one kept for "X".
    FlattenerPresetLookup flattener(nullptr);
    ApplyExportOptions(0, false, flattener);
    EXPECT_EQ(EPSLog()[14], PrefValue(x.GetUID()));
    ApplyExportOptions(1, false, flattener);
    EXPECT_EQ(EPSLog()[14], PrefValue(x.GetUID()));
    PStrFromCStr(options.flattenerStyle, "Y");
    ApplyExportOptions(2, false, flattener);
    EXPECT_EQ(EPSLog()[14], PrefValue(y.GetUID()));
    options = ExportOptions{};
}

// One OPI setting with the three EPS log values expected at indices 9 to 11 and the three PDF log
// values at indices 7 to 9.
struct OPICase {
    int vpsElementOpi;
    std::array<int32_t, 3> eps;  // omit EPS, omit PDF, omit bitmaps
    std::array<int32_t, 3> pdf;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const OPICase& c, std::ostream* os) { *os << "OPI setting " << c.vpsElementOpi; }

// Derives from ExportSettingsTest so that each parameter gets the same workspace helpers.
class OPITest : public ExportSettingsTest, public ::testing::WithParamInterface<OPICase> {};

TEST_P(OPITest, FlagsFollowTheOPISetting) {
    const int opi = GetParam().vpsElementOpi;
    // flagA is set for settings 2 and 3 and flagB only for 3, so the three cases cover the flag
    // pairs (0,0), (1,0) and (1,1).
    const int16_t flagA = opi == 2 || opi == 3;
    const int16_t flagB = opi == 3;
    const int32_t pages[] = {0};
    ApplyPageExportPrefs(pages, false, false, 0, 0, 0, 0, flagA, flagB, 0, 0, Name("").data());
    const std::vector<PrefValue> eps = EPSLog();
    EXPECT_EQ((std::array<PrefValue, 3>{eps[9], eps[10], eps[11]}),
              (std::array<PrefValue, 3>{GetParam().eps[0], GetParam().eps[1], GetParam().eps[2]}));
    // The same call with its first boolean true writes to the PDF preferences instead, which is
    // why the PDF log is read after it.
    ApplyPageExportPrefs(pages, true, false, 0, 0, 0, 0, flagA, flagB, 0, 0, Name("").data());
    const std::vector<PrefValue> pdf = PDFLog();
    EXPECT_EQ((std::array<PrefValue, 3>{pdf[7], pdf[8], pdf[9]}),
              (std::array<PrefValue, 3>{GetParam().pdf[0], GetParam().pdf[1], GetParam().pdf[2]}));
    EXPECT_EQ(pdf[5], PrefValue(2)) << "zero bleeds";
}

INSTANTIATE_TEST_SUITE_P(Cases, OPITest,
                         ::testing::Values(OPICase{1, {47, 49, 26}, {2, 2, 2}}, OPICase{2, {47, 48, 25}, {2, 1, 1}},
                                           OPICase{3, {46, 48, 25}, {1, 1, 1}}),
                         [](const ::testing::TestParamInfo<OPICase>& info) {
                             // Test names must be plain identifiers, so each case is named after
                             // its setting, for example "Opi2".
                             return "Opi" + std::to_string(info.param.vpsElementOpi);
                         });

struct FixedCase {
    const char* name;
    double points;
    std::optional<int32_t> fixed;  // nothing: refused
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class PointsToFixedTest : public ::testing::TestWithParam<FixedCase> {};

// 16.16 holds from -32,768 points to just under 32,768: a value beyond is
// refused rather than wrapped into another length.
TEST_P(PointsToFixedTest, HoldsWhatFitsAndRefusesTheRest) {
    EXPECT_EQ(PointsToFixed(GetParam().points), GetParam().fixed);
}

// Worked values: 612 points is 612 * 65536 = 40108032; 32767 + 65535/65536 is exactly 2147483647;
// -32768 is -2147483648; half a unit rounds up to 1, yet 32767 + 65535.5/65536 rounds to
// 2147483648, which no longer fits and so is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointsToFixedTest,
    ::testing::Values(FixedCase{"Zero", 0, 0}, FixedCase{"HalfUnitRoundsUp", 0.5 / 65536, 1},
                      FixedCase{"LetterWidth", 612, 612 * 65536},
                      FixedCase{"LargestValue", 32767 + 65535.0 / 65536, INT32_MAX},
                      FixedCase{"Smallest", -32768, INT32_MIN},
                      FixedCase{"RoundsUpOutOfRange", 32767 + 65535.5 / 65536, std::nullopt},
                      FixedCase{"PageOf32768Points", 32768, std::nullopt},
                      FixedCase{"PageOf40000Points", 40000, std::nullopt},
                      FixedCase{"BelowTheSmallest", -32768.0001, std::nullopt},
                      FixedCase{"Infinite", std::numeric_limits<double>::infinity(), std::nullopt},
                      FixedCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), std::nullopt}),
    [](const ::testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

}  // namespace
