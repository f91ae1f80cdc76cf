// The imposition script's reply as the launcher hands it over: a text of a
// given length whose first and last characters wrap a JSON object. The reader
// keeps to the bytes it is given (no terminator follows them here), never
// reads the wrapping characters, and stops the job only for a "Result" of -1.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "imposition/imposition_call.h"

namespace {

using vespren::ImpositionReply;

// The reply in a block of exactly its size, so a read past it is caught.
ImpositionReply Read(const std::string& text) {
    const std::unique_ptr<char[]> bytes(new char[text.size()]);
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
    return vespren::ReadImpositionReply(bytes.get(), static_cast<int32_t>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    const ImpositionReply reply = Read(text);
    // Names may be written with escapes; an integer -1 has one spelling only.
    if (reply == ImpositionReply::kStop) FUZZ_CHECK(text.find("-1") != std::string::npos, text);
    if (size >= 1) {
        std::string rewrapped = text;
        rewrapped.front() = rewrapped.front() == '(' ? '[' : '(';
        rewrapped.back() = rewrapped.back() == ')' ? ']' : ')';
        FUZZ_CHECK(Read(rewrapped) == reply, text);
    }
    return 0;
}
