// The address the heartbeat announces for this server instance.
#pragma once

#include <string>

// The local host's first IPv4 address in dotted decimal, or empty when the
// host name cannot be looked up.
std::string LocalIPv4Text();
