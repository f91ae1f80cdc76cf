// Templates with numbered placeholders: a caret followed by a digit. Three
// expanders exist, each with its own rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "host/pm_string.h"

inline constexpr size_t kTemplateArgumentCount = 10;

// Expands a PString template into `output` (256 bytes) with the PString
// arguments for "^0" to "^9" (missing or null arguments expand to nothing).
// An argument or a kept caret pair that would take the result past 254
// characters ends the expansion; a plain character may still take it to 255.
// The output may be the template itself.
void ExpandTemplate(const uint8_t* templateText, uint8_t* output, std::span<const uint8_t* const> arguments);
void ExpandTemplate(const uint8_t* templateText, uint8_t* output, std::initializer_list<const uint8_t*> arguments);

// Replaces "^1" to "^3" in the message PString (in place, cut at 255) by the
// arguments. A caret and the character after it are consumed together; any
// other placeholder, or one whose argument is null, is dropped.
void SubstituteMessageParams(uint8_t* message, const uint8_t* argument1, const uint8_t* argument2 = nullptr,
                             const uint8_t* argument3 = nullptr);

// Fills the placeholders "^0" to "^3" of a host string: each non-null argument
// in turn takes the lowest-numbered placeholder still present in the text, so
// "^2 of ^1" with A and B gives "B of A". Only placeholders of the text itself
// are filled, never one that an inserted argument brought in (a folder path
// may hold "^1"). Placeholders left without an argument stay.
void SubstitutePMStringParams(host::PMString& text, const host::PMString* argument0,
                              const host::PMString* argument1 = nullptr, const host::PMString* argument2 = nullptr,
                              const host::PMString* argument3 = nullptr);
