// A bound on how deep an XML text nests, found before any parser sees it: the
// XML library parses elements recursively, so a file of nothing but opening
// tags would exhaust the stack.
//
// The check reads the text exactly as the library's parser does (TinyXML
// 2.6): where each node ends, which bytes a character or a reference spans
// in the encoding the parser uses, where a malformed tag makes the parser
// stop. A check that read tags some other way could be led to count a deep
// run of tags as the inside of a quote or a declaration that the parser has
// long left, and pass it on. It runs in time linear in the text.
#pragma once

#include <cstddef>
#include <string_view>

// No file the plug-ins read (settings, command files) needs more than a few levels.
inline constexpr size_t kXmlNestingLimit = 256;

// The encoding the parser is given: a text parsed without one is read byte by
// byte until a byte-order mark or its first declaration says otherwise.
enum class XmlReadEncoding { kDetect, kUtf8, kLegacy };

// The deepest element nesting the parser reaches in `text` (0 for a text
// without elements), counting the elements it has begun when it stops at a
// fault. The parser is assumed to see `text` followed by zero bytes. Stops
// counting once the depth exceeds `stopAbove`.
size_t XmlNestingDepth(std::string_view text, XmlReadEncoding encoding, size_t stopAbove);

// True when the parser, given `text` and `encoding`, nests no element more
// than `limit` deep.
bool XmlNestingWithin(std::string_view text, XmlReadEncoding encoding, size_t limit = kXmlNestingLimit);
