// One trace line put together on the stack: the host traces a few lines per
// exported page, and the trace takes the text as it is.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace host {

class TraceLine {
public:
    TraceLine& operator<<(std::string_view part) {
        const size_t n = std::min(part.size(), sizeof text_ - size_);
        std::copy_n(part.data(), n, text_ + size_);
        size_ += n;
        return *this;
    }
    TraceLine& operator<<(int64_t number) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        return *this << std::string_view(digits, static_cast<size_t>(end - digits));
    }
    std::string_view Text() const { return std::string_view(text_, size_); }

private:
    char text_[160];
    size_t size_ = 0;
};

}  // namespace host
