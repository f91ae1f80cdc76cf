// The host's PostScript text: numbers as "%.4f" rounds them (trailing zeros
// and a bare point dropped, whole numbers as integers, beyond a billion
// clamped, anything not finite "0"), and the stream that writes them, whose
// pieces must come out whole and in order wherever its buffer fills.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "../../host/src/export/ps_stream.h"

namespace {

using host::exp::PSNumber;
using host::exp::PSStream;

// What the number must read, made the slow way: printf's own rounding.
std::string PrintfNumber(double v) {
    if (!std::isfinite(v)) return "0";
    v = std::clamp(v, -1e9, 1e9);
    char text[64];
    if (v == std::trunc(v)) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
        return text;
    }
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s(text);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class PSNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PSNumberTest, ReadsAsPrintfRoundsIt) {
    EXPECT_EQ(PSNumber(GetParam().value), GetParam().text);
    EXPECT_EQ(PSNumber(GetParam().value), PrintfNumber(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PSNumberTest,
    ::testing::Values(NumberCase{"Zero", 0.0, "0"}, NumberCase{"NegativeZero", -0.0, "0"},
                      NumberCase{"SmallWhole", 288, "288"}, NumberCase{"NegativeWhole", -9, "-9"},
                      NumberCase{"FourDigitsWhole", 9999, "9999"}, NumberCase{"FiveDigitsWhole", 10000, "10000"},
                      NumberCase{"NegativeFourDigits", -1234, "-1234"}, NumberCase{"Billion", 1e9, "1000000000"},
                      NumberCase{"BeyondABillion", 3.5e12, "1000000000"},
                      NumberCase{"BelowMinusABillion", -1e300, "-1000000000"},
                      NumberCase{"Infinity", std::numeric_limits<double>::infinity(), "0"},
                      NumberCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "0"},
                      NumberCase{"Tenth", 0.1, "0.1"}, NumberCase{"Half", 0.5, "0.5"},
                      NumberCase{"NegativeHalf", -0.5, "-0.5"}, NumberCase{"TrailingZerosDropped", 12.5000, "12.5"},
                      // Exact binary ties round to the even digit, as printf does.
                      NumberCase{"TieToEvenDown", 0.03125, "0.0312"}, NumberCase{"TieToEvenUp", 0.09375, "0.0938"},
                      NumberCase{"NegativeTie", -0.03125, "-0.0312"},
                      // Not ties: the nearest double lies to one side.
                      NumberCase{"JustBelowHalfAUnit", 0.00005, "0.0001"}, NumberCase{"RoundsAwayToZero", 0.00004, "0"},
                      NumberCase{"NegativeRoundsToZero", -0.00004, "0"}, NumberCase{"Subnormal", 5e-324, "0"},
                      NumberCase{"RoundsUpToWhole", 2.99999, "3"}, NumberCase{"NegativeUpToWhole", -0.99996, "-1"},
                      NumberCase{"LargeWithPlaces", 999999999.9999, "999999999.9999"},
                      NumberCase{"LargeRoundsToABillion", 999999999.99996, "1000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PSNumberSweepTest, EveryValueReadsAsPrintfRoundsIt) {
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> page(-2000, 2000), unit(-1, 1), wide(-2e9, 2e9);
    std::uniform_int_distribution<int64_t> tenThousandths(-20'000'000, 20'000'000);
    int mismatches = 0;
    const auto check = [&](double v) {
        if (PSNumber(v) != PrintfNumber(v) && ++mismatches <= 10)
            ADD_FAILURE() << "value " << v << ": " << PSNumber(v) << " against " << PrintfNumber(v);
    };
    for (int i = 0; i < 40'000; ++i) {
        check(page(random));
        check(unit(random));
        check(wide(random));
        // Halfway between two ten-thousandths, and the doubles on either side.
        const double half = (static_cast<double>(tenThousandths(random)) + 0.5) / 10000;
        check(half);
        check(std::nextafter(half, 1e300));
        check(std::nextafter(half, -1e300));
        // Exact binary fractions, among them the ties.
        check(std::ldexp(static_cast<double>(tenThousandths(random)), -static_cast<int>(random() % 24)));
    }
    EXPECT_EQ(mismatches, 0);
}

// A stream on a file of its own, read back whole.
class StreamFile {
public:
    StreamFile() : file_(std::tmpfile()) {}
    ~StreamFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    bool Open(PSStream& out) { return file_ != nullptr && out.Open(::dup(fileno(file_))); }
    std::string Contents() {
        std::string bytes;
        std::rewind(file_);
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) bytes.append(chunk, n);
        return bytes;
    }

private:
    std::FILE* file_;
};

// The stream's buffer, which the pieces below are made to straddle.
constexpr size_t kStreamBuffer = 64 * 1024;

TEST(PSStreamTest, NumbersAndPathsComeOutWholeWhereverTheBufferFills) {
    const double values[] = {7, -1234, 0.5, -0.03125, 999999999.9999, -1e9, 123.4567};
    const host::PMRect rect(-9.5, 18, 1234, 270.25);
    std::string expected;
    for (size_t room = 0; room <= 200; ++room) {
        PSStream out;
        StreamFile file;
        ASSERT_TRUE(file.Open(out));
        const std::string filler(kStreamBuffer - room, 'x');
        out.Write(filler);
        std::string want = filler;
        for (const double v : values) {
            out.Number(v);
            out.Write(" ");
            want += PSNumber(v) + " ";
        }
        host::exp::WriteRectPath(out, rect, " fill");
        want += "newpath -9.5 18 moveto 1234 18 lineto 1234 270.25 lineto -9.5 270.25 lineto closepath fill\n";
        out.Line("done");
        want += "done\n";
        ASSERT_TRUE(out.Close());
        ASSERT_EQ(file.Contents(), want) << "with " << room << " bytes of room left";
    }
}

TEST(PSStreamTest, ALineEndIsAddedOnlyWhereTheLastByteEndedNone) {
    PSStream out;
    StreamFile file;
    ASSERT_TRUE(file.Open(out));
    out.EndLine();  // nothing written yet: a line starts here
    const std::string fullLine = std::string(kStreamBuffer - 1, 'a') + "\n";
    out.Write(fullLine);  // fills the buffer to its last byte
    out.EndLine();
    const std::string large = std::string(kStreamBuffer + 10, 'b') + "\n";
    out.Write(large);  // written past the buffer, ending a line
    out.EndLine();
    const std::string largeOpen(kStreamBuffer + 10, 'c');
    out.Write(largeOpen);  // written past the buffer, ending none
    out.EndLine();
    out.Write("d");
    out.EndLine();
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(file.Contents(), fullLine + large + largeOpen + "\n" + "d\n");
}

// A literal made the slow way, byte by byte.
std::string SlowLiteral(const std::string& latin1) {
    std::string text = "(";
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            text += '\\';
            text += ch;
        } else if (c < 0x20 || c > 0x7E) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            text += octal;
        } else {
            text += ch;
        }
    }
    return text + ")";
}

TEST(PSStreamTest, LiteralsEscapeEachByteThatNeedsItWhereverItStands) {
    // Every byte that needs escaping, and its plain neighbours, at every
    // place of short and long literals, in the stream (where the buffer
    // fills inside the literal and where it does not) and as a string.
    const unsigned char bytes[] = {0x00, 0x1F, 0x20, 0x27, '(', ')', 0x2A, '\\', 0x5B, 0x5D, 0x7E, 0x7F, 0x80, 0xFF};
    for (size_t length = 1; length <= 17; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const unsigned char b : bytes) {
                std::string latin1(length, 'a');
                latin1[at] = static_cast<char>(b);
                const std::string want = SlowLiteral(latin1);
                ASSERT_EQ(host::exp::PSString(latin1), want) << "byte " << int{b} << " at " << at << " of " << length;
                for (const size_t room : {length + 1, length + 2, size_t{4096}}) {
                    PSStream out;
                    StreamFile file;
                    ASSERT_TRUE(file.Open(out));
                    const std::string filler(kStreamBuffer - std::min(room, kStreamBuffer), 'x');
                    out.Write(filler);
                    out.String(latin1);
                    ASSERT_TRUE(out.Close());
                    ASSERT_EQ(file.Contents(), filler + want)
                        << "byte " << int{b} << " at " << at << " of " << length << ", " << room << " bytes of room";
                }
            }
        }
    }
}

TEST(PSStreamTest, AStreamThatCannotWriteDropsEverythingAndReportsIt) {
    PSStream out;
    EXPECT_FALSE(out.Open(-1));
    out.Number(12);
    out.Line("text");
    host::exp::WriteRectPath(out, host::PMRect(0, 0, 1, 1));
    EXPECT_FALSE(out.Close());
}

}  // namespace
