// UTF-16 to UTF-8 for names that come out of a folder listing: the twin of
// UTF8ToWide, with characters beyond U+FFFF taken from their surrogate pairs.
#pragma once

#include <string>
#include <string_view>

// False (out unspecified) for an unpaired surrogate.
bool WideToUTF8(std::u16string_view wide, std::string& out);
