#include "common/xml_nesting.h"

#include <cctype>

namespace {

// Position just past `end` searched from `from`, or the text's size.
size_t PastMarker(std::string_view text, size_t from, std::string_view end) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

bool StartsAt(std::string_view text, size_t at, std::string_view what) {
    return text.substr(at, what.size()) == what;
}

// From just past "<name", the position past the tag's ">" and whether it
// closed itself ("/>"). An attribute value in quotes may hold ">" and "/".
size_t PastStartTag(std::string_view text, size_t i, bool& selfClosing) {
    selfClosing = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '>') return i + 1;
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '>') {
            selfClosing = true;
            return i + 2;
        }
        if (c == '=') {
            ++i;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const size_t close = text.find(text[i], i + 1);
                if (close == std::string_view::npos) return text.size();
                i = close + 1;
            }
            continue;
        }
        ++i;
    }
    return i;
}

}  // namespace

bool XmlNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (StartsAt(text, i, "<!--")) {
            i = PastMarker(text, i + 4, "-->");
        } else if (StartsAt(text, i, "<![CDATA[")) {
            i = PastMarker(text, i + 9, "]]>");
        } else if (StartsAt(text, i, "<?")) {
            i = PastMarker(text, i + 2, "?>");
        } else if (StartsAt(text, i, "<!")) {
            i = PastMarker(text, i + 2, ">");
        } else if (StartsAt(text, i, "</")) {
            if (depth > 0) --depth;
            i = PastMarker(text, i + 2, ">");
        } else {
            bool selfClosing = false;
            i = PastStartTag(text, i + 1, selfClosing);
            if (!selfClosing && ++depth > limit) return false;
        }
    }
    return true;
}
