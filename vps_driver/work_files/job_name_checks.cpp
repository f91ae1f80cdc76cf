/*
 * Checks a base job name before a job runs. Its bytes are tested one by one against a refused set,
 * and the length of the job file name that the merge plug-in composes from it is asked for by
 * message and measured.
 */
#include "work_files/job_name_checks.h"

#include <cstring>
#include <string_view>

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "messages/outbound_messages.h"

namespace vespren {

bool CheckJobNameCharacters(const uint8_t* name, uint8_t* detail) {
    static constexpr std::string_view kRefused = " !\"%&'*./:<>?\\^|~";
    // Bytes 128 and up pass, because the cast compares them unsigned. The first refused byte
    // becomes a one-character PString in `detail`.
    for (const char c : PStrView(name)) {
        if (static_cast<uint8_t>(c) >= 32 && kRefused.find(c) == std::string_view::npos) continue;
        if (detail != nullptr) {
            detail[0] = 1;
            detail[1] = static_cast<uint8_t>(c);
        }
        return false;
    }
    return true;
}

bool CheckJobNameLength(const uint8_t* name, int32_t number, int32_t limit, uint8_t* detail) {
    uint8_t kind[kPStringFieldSize] = {};
    uint8_t first[kPStringFieldSize] = {};
    uint8_t last[kPStringFieldSize] = {};
    uint8_t composed[kPStringFieldSize] = {};
    PStrFromCStr(kind, "VPS");
    // The same number is sent as both first and last.
    PStrFromLong(number, first);
    PStrCopy(last, first);
    PStrCopy(composed, name);
    // Whatever the answer, the copy is read back: without one it still holds
    // the base name, which is then measured itself.
    SendComposeJobName(kind, first, last, composed);

    host::PMString composedText;
    PStringToPMString(composedText, composed);
    if (static_cast<int64_t>(composedText.CharCount()) <= limit) return true;
    if (detail != nullptr) {
        const int32_t nameBytes = name != nullptr ? name[0] : 0;
        // Example: a 20-byte name composed to 140 bytes, with a limit of 128, gives "8". The test
        // counts characters, while the detail counts bytes.
        PStrFromLong(nameBytes + limit - composed[0], detail);
    }
    return false;
}

}  // namespace vespren
