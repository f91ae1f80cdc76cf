// The address the heartbeat announces for this server instance.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One address of a network interface, as the system lists it.
struct InterfaceAddress {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool ipv4 = false;
    std::array<uint8_t, 4> bytes{};  // network order; meaningful for IPv4 only
};

// The engine must reach this instance at the address it is told, so the first
// IPv4 address of an interface that is up and not a loopback comes first; then
// the host name's address (on many systems a loopback one); then "127.0.0.1".
std::string LocalIPv4Text();

// The rule alone: the first up, non-loopback IPv4 address of `interfaces` in
// dotted decimal, or empty.
std::string FirstReachableIPv4(const std::vector<InterfaceAddress>& interfaces);

// Test seams: what the system would list, and what the host name resolves to
// (empty when it does not). An empty function restores the system's.
void SetInterfaceListForTesting(std::function<std::vector<InterfaceAddress>()> list);
void SetHostNameAddressForTesting(std::function<std::string()> lookUp);
