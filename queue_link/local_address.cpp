/*
 * Picks the dotted IPv4 text to announce, from the interface list or, failing that, the host name
 * lookup; each source is the test function when one is set, else the system call.
 */
#include "local_address.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::function<std::vector<InterfaceAddress>()> gInterfaceList;
std::function<std::string()> gHostNameAddress;

std::string DottedText(const uint8_t* bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

std::vector<InterfaceAddress> SystemInterfaces() {
    std::vector<InterfaceAddress> found;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return found;
    // Owning the list frees it on every path out of the loop.
    const std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress address;
        // Every entry is kept, also those without an IPv4 address; their ipv4 stays false, so
        // FirstReachableIPv4 passes over them.
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            address.ipv4 = true;
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            std::memcpy(address.bytes.data(), &in->sin_addr, 4);
        }
        found.push_back(std::move(address));
    }
    return found;
}

std::string SystemHostNameAddress() {
    char name[256] = "";
    // One byte is held back and the buffer starts zeroed, so a name cut to fit still ends in a
    // terminator.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    const hostent* entry = gethostbyname(name);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr)
        return {};
    return DottedText(reinterpret_cast<const uint8_t*>(entry->h_addr_list[0]));
}

}  // namespace

std::string FirstReachableIPv4(const std::vector<InterfaceAddress>& interfaces) {
    for (const InterfaceAddress& address : interfaces)
        if (address.up && !address.loopback && address.ipv4) return DottedText(address.bytes.data());
    return {};
}

std::string LocalIPv4Text() {
    std::string text =
        FirstReachableIPv4(gInterfaceList ? gInterfaceList() : SystemInterfaces());
    if (text.empty()) text = gHostNameAddress ? gHostNameAddress() : SystemHostNameAddress();
    // Without either source the loopback address is answered, so the result is never empty.
    if (text.empty()) text = "127.0.0.1";
    return text;
}

void SetInterfaceListForTesting(std::function<std::vector<InterfaceAddress>()> list) {
    gInterfaceList = std::move(list);
}

void SetHostNameAddressForTesting(std::function<std::string()> lookUp) { gHostNameAddress = std::move(lookUp); }
