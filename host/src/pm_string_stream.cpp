// The stream form of PMString, for plug-ins' persistent data.
#include "host/pm_stream.h"
#include "host/pm_string.h"

namespace host {

void PMString::ReadWrite(IPMStream* stream) {
    if (stream == nullptr) return;
    // The count of UTF-16 units goes first, then each unit as two little-endian bytes.
    int32_t count = static_cast<int32_t>(text_.size());
    stream->XferInt32(count);
    if (stream->IsReading()) {
        text_.clear();
        const int64_t remaining = stream->BytesRemaining();
        // A count above half the bytes left cannot be read, so it is refused before resizing; a
        // stream that cannot tell (-1) skips this bound.
        if (!stream->IsGood() || count < 0 || (remaining >= 0 && count > remaining / 2)) return;
        text_.resize(static_cast<size_t>(count));
    }
    for (char16_t& unit : text_) {
        uint8_t bytes[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
        if (stream->XferByte(bytes, 2) != 2) {
            if (stream->IsReading()) text_.clear();
            return;
        }
        unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    }
}

}  // namespace host
