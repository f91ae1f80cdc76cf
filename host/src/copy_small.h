// Copies of a few bytes, as fixed-size moves the compiler makes in place: the
// host's streams and its trace copy numbers and short words by the thousand
// per job, and a call to the library's copy cost more than the bytes.
#pragma once

#include <cstddef>
#include <cstring>

namespace host {

// Copies `n` bytes: up to 16 as two overlapping words (or three single bytes
// below four), more through memcpy.
inline void CopySmall(void* to, const void* from, size_t n) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (n > 16) {
        std::memcpy(out, in, n);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n != 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

}  // namespace host
