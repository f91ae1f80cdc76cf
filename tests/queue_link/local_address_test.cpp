// The address the heartbeat announces: an interface the engine can reach
// comes before the host name's address, which on many systems is a loopback.
#include <gtest/gtest.h>

#include "local_address.h"

namespace {

// V4 and V6 differ in the fourth field, which is true here and false in V6. Only V4 carries
// address bytes.
InterfaceAddress V4(const char* name, bool up, bool loopback, std::array<uint8_t, 4> bytes) {
    return InterfaceAddress{name, up, loopback, true, bytes};
}
InterfaceAddress V6(const char* name) { return InterfaceAddress{name, true, false, false, {}}; }

class LocalAddressTest : public ::testing::Test {
protected:
    // Both hooks are cleared after each test, so a fake list or host name cannot reach the next
    // test.
    void TearDown() override {
        SetInterfaceListForTesting({});
        SetHostNameAddressForTesting({});
    }
    void Interfaces(std::vector<InterfaceAddress> list) {
        // The list is captured by value, so the lambda keeps its own copy after this call returns.
        SetInterfaceListForTesting([list] { return list; });
    }
};

TEST_F(LocalAddressTest, TheFirstUpNonLoopbackIPv4AddressWins) {
    Interfaces({V4("lo", true, true, {127, 0, 0, 1}), V4("eth0", false, false, {10, 0, 0, 9}), V6("eth1"),
                V4("eth1", true, false, {192, 168, 7, 20}), V4("eth2", true, false, {10, 1, 2, 3})});
    SetHostNameAddressForTesting([] { return std::string("127.0.1.1"); });
    EXPECT_EQ(LocalIPv4Text(), "192.168.7.20");
}

TEST_F(LocalAddressTest, OnlyLoopbacksFallBackToTheHostName) {
    Interfaces({V4("lo", true, true, {127, 0, 0, 1})});
    SetHostNameAddressForTesting([] { return std::string("127.0.1.1"); });
    // Only a loopback interface is up, so the host-name address is answered even though it is
    // itself a loopback.
    EXPECT_EQ(LocalIPv4Text(), "127.0.1.1");
}

TEST_F(LocalAddressTest, NothingAtAllGivesTheLoopbackAddress) {
    Interfaces({});
    SetHostNameAddressForTesting([] { return std::string(); });
    // With no interfaces and an empty host name, the answer falls back to 127.0.0.1.
    EXPECT_EQ(LocalIPv4Text(), "127.0.0.1");
}

TEST_F(LocalAddressTest, BytesAbove127PrintAsUnsigned) {
    // 200 and 255 would print as negative numbers if they were treated as signed chars. This calls
    // FirstReachableIPv4 on the list directly, with no hooks involved.
    EXPECT_EQ(FirstReachableIPv4({V4("eth0", true, false, {200, 255, 0, 128})}), "200.255.0.128");
}

TEST_F(LocalAddressTest, TheSystemsListGivesADottedAddress) {
    // Uses the real system lookups. The trailing %c must match nothing, so sscanf returns 4 only
    // when the text is exactly four dotted numbers.
    const std::string text = LocalIPv4Text();
    int a, b, c, d;
    char rest;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest), 4) << text;
}

}  // namespace
