// Numbered messages: each deliverable keeps a table of string keys, index 1
// first, whose texts live in its string table and reach the user translated.
#pragma once

#include <cstdint>
#include <span>

// The deliverable's message keys: element 0 holds the key of message 1.
// Defined by each deliverable that shows numbered messages (Vespren, Plenwise).
std::span<const char* const> MessageTableKeys();

// Stores the translated text of message `index` in `output` (256 bytes) as a
// PString of at most 255 bytes, cut on a character boundary; empty for an
// index outside the table. A null output is left alone. Returns `output`.
uint8_t* GetMessageText(uint8_t* output, int32_t index);
