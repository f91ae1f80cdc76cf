// A bound on how deep an XML text nests, found before any parser sees it: the
// XML library parses elements recursively, so a file of nothing but opening
// tags would exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

// No file the plug-ins read (settings, command files) needs more than a few levels.
inline constexpr size_t kXmlNestingLimit = 256;

// True when no element of `text` lies more than `limit` elements deep. Tags
// are counted as the parser finds them (quoted attribute values, comments,
// CDATA, declarations and end tags are stepped over); malformed text is
// counted as far as it goes.
bool XmlNestingWithin(std::string_view text, size_t limit = kXmlNestingLimit);
