// The driver registers with the merge plug-in's stand-in through the host,
// as the host program runs them: plug-in libraries, start-up, idle loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/session.h"
#include "kvn/merge_control.h"
#include "support/test_host.h"

namespace {

constexpr const char* kMergePlugIn = "KVN Merge.so";
const std::string kNotRunning = "Error adding the Vespren VPS driver. Tallowgrain Pro may not be running.";

// Only modal alerts count, so warnings raised during start-up do not disturb the comparison.
std::vector<std::string> ModalAlerts(host::Host& h) {
    std::vector<std::string> texts;
    for (const host::AlertRecord& a : h.Alerts())
        if (a.kind == host::CAlert::Kind::Modal) texts.push_back(a.text);
    return texts;
}

struct Case {
    const char* name;
    uint32_t major;
    uint32_t minor;
    int32_t addResult;
    bool registered;  // 305 was sent
    std::string text;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VesprenRegistrationTest : public ::testing::TestWithParam<Case> {};

TEST_P(VesprenRegistrationTest, OneAttemptPerRun) {
    const Case& c = GetParam();
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn, kMergePlugIn, vdptest::kVesprenPlugIn}});
    {
        host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(),
                                                        kvn::IID_IKVNMERGECONTROL);
        ASSERT_TRUE(merge);
        merge->SetVersion(c.major, c.minor);
        merge->SetAddDriverResult(c.addResult);
        // The idle run gives the driver its chance to register, and a repeated attempt would show
        // up as repeated opcodes below.
        h->RunIdle(5000);

        std::vector<int32_t> registration;
        for (const kvn::ReceivedRequest& r : merge->Received())
            if (r.opcode == 401 || r.opcode == 305) registration.push_back(r.opcode);
        const std::vector<int32_t> expectedOpcodes = c.registered ? std::vector<int32_t>{401, 305}
                                                                  : std::vector<int32_t>{401};
        EXPECT_EQ(registration, expectedOpcodes);
        const auto added = merge->Registrations();
        ASSERT_EQ(added.size(), c.registered ? 1u : 0u);
        if (c.registered) {
            EXPECT_EQ(added[0].name, "Vespren VPS");
            EXPECT_EQ(added[0].value, 11003);
            EXPECT_EQ(added[0].extra, 0);
            EXPECT_EQ(added[0].senderCode, 0x41514D68);
        }
        const auto expected = c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text};
        EXPECT_EQ(merge->DriverTexts(), expected);
        EXPECT_EQ(ModalAlerts(*h), expected);
    }
    h.Shutdown();
    EXPECT_TRUE(h->Audit().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VesprenRegistrationTest,
    ::testing::Values(
        Case{"At512", 5, 12, 0, true, ""},
        Case{"At511", 5, 11, 0, false,
             "This version of the Vespren VPS driver works only with Tallowgrain Pro 5.12 and above."},
        Case{"Refused", 5, 12, 7, true,
             "Error adding the Vespren VPS driver. Tallowgrain Pro reported error code: 7"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// With no merge plug-in loaded, the driver finds nothing to register with and reports it once as a
// modal alert.
TEST(VesprenRegistrationWithoutMergeTest, TheMergePlugInMayNotBeRunning) {
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn, vdptest::kVesprenPlugIn}});
    h->RunIdle(5000);
    EXPECT_EQ(ModalAlerts(*h), std::vector<std::string>{kNotRunning});
    h.Shutdown();
    EXPECT_TRUE(h->Audit().empty());
}

}  // namespace
