/*
 * Appends a reason in parentheses to a length-prefixed string, from either given words or the C
 * library's text for an error number.
 */
#include "job/system_reason.h"

#include <cstring>
#include <string>

#include "common/file_layer.h"
#include "common/pstring.h"
#include "common/text_conversion.h"

namespace vespren {

void AppendSystemReason(uint8_t* text, int osError) {
    if (osError > 0) AppendReason(text, std::strerror(osError));
}

void AppendReason(uint8_t* text, std::string_view words) {
    if (text == nullptr || words.empty()) return;
    const std::string reason = " (" + std::string(words) + ")";
    // A reason that does not fit is dropped whole, never cut, so the message keeps its full text.
    const size_t room = kPStringMaxLength - text[0];
    if (reason.size() > room) return;  // the message itself comes first
    std::memcpy(text + 1 + text[0], reason.data(), reason.size());
    text[0] = static_cast<uint8_t>(text[0] + reason.size());
}

}  // namespace vespren
