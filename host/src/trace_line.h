// One trace line put together from text and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class TraceLine {
public:
    TraceLine& operator<<(std::string_view part) {
        text_.append(part);
        return *this;
    }
    TraceLine& operator<<(int64_t number) {
        text_ += std::to_string(number);
        return *this;
    }
    std::string_view Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace host
