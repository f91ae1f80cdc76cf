/*
 * Writes the text of a message-table key, after its Translate step, into a caller's Pascal-string
 * buffer; index 1 reads the first key, and an index out of range or a null key leaves it empty.
 */
#include "common/message_table.h"

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "host/pm_string.h"

uint8_t* GetMessageText(uint8_t* output, int32_t index) {
    if (output == nullptr) return output;
    output[0] = 0;
    const std::span<const char* const> keys = MessageTableKeys();
    if (index <= 0 || static_cast<size_t>(index) > keys.size() || keys[index - 1] == nullptr) return output;
    host::PMString text(keys[index - 1], true);
    text.Translate();
    PMStringToPString(text, output, static_cast<int32_t>(kPStringFieldSize));
    return output;
}
