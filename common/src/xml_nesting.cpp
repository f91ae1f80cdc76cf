#include "common/xml_nesting.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A position the parser has given up at (its null pointer): nothing after it is read.
constexpr size_t kStop = SIZE_MAX;

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The parser takes every byte from 127 up as a letter of some script.
bool IsNameStart(unsigned char c) { return c >= 127 || IsAsciiAlpha(c) || c == '_'; }
bool IsNameByte(unsigned char c) {
    return c >= 127 || IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == ':';
}
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Bytes of one character starting with `lead` when the parser reads UTF-8.
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 1;
}

enum class NodeKind { kDeclaration, kComment, kCData, kUnknown, kElement };

class ParserReading {
public:
    ParserReading(std::string_view text, XmlReadEncoding encoding, size_t stopAbove)
        : text_(text), encoding_(encoding), stopAbove_(stopAbove) {}

    size_t Run() {
        if (At(0) == 0) return 0;
        if (encoding_ == XmlReadEncoding::kDetect && Byte(0) == 0xef && Byte(1) == 0xbb && Byte(2) == 0xbf)
            encoding_ = XmlReadEncoding::kUtf8;
        size_t p = SkipSpace(0);
        while (p != kStop && At(p) != 0) {
            NodeKind kind;
            if (!Identify(p, kind)) break;
            std::string declaredEncoding;
            p = kind == NodeKind::kDeclaration ? Declaration(p, &declaredEncoding) : Node(kind, p);
            if (deepest_ > stopAbove_) break;
            // The document's first declaration names how the rest is read.
            if (kind == NodeKind::kDeclaration && encoding_ == XmlReadEncoding::kDetect)
                encoding_ = DeclaredEncoding(declaredEncoding);
            p = SkipSpace(p);
        }
        return deepest_;
    }

private:
    // The text as the parser sees it: zero bytes behind its end.
    char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    unsigned char Byte(size_t i) const { return static_cast<unsigned char>(At(i)); }
    bool Utf8() const { return encoding_ == XmlReadEncoding::kUtf8; }

    static XmlReadEncoding DeclaredEncoding(const std::string& name) {
        if (name.empty()) return XmlReadEncoding::kUtf8;
        const std::string_view view(name);
        for (std::string_view utf8 : {"utf-8", "utf8"}) {
            if (view.size() < utf8.size()) continue;
            bool same = true;
            for (size_t i = 0; i < utf8.size() && same; ++i) same = Lower(static_cast<unsigned char>(view[i])) == utf8[i];
            if (same) return XmlReadEncoding::kUtf8;
        }
        return XmlReadEncoding::kLegacy;
    }

    // Past blanks (and, in UTF-8, byte-order marks); kStop at the end.
    size_t SkipSpace(size_t p) const {
        if (p == kStop || At(p) == 0) return kStop;
        for (;;) {
            if (Utf8() && Byte(p) == 0xef &&
                ((Byte(p + 1) == 0xbb && Byte(p + 2) == 0xbf) || (Byte(p + 1) == 0xbf && Byte(p + 2) == 0xbe) ||
                 (Byte(p + 1) == 0xbf && Byte(p + 2) == 0xbf))) {
                p += 3;
                continue;
            }
            if (At(p) != 0 && IsSpace(Byte(p))) {
                ++p;
                continue;
            }
            return p;
        }
    }

    // Whether `tag` starts at p (ASCII letters in either case when asked).
    bool Equal(size_t p, std::string_view tag, bool ignoreCase = false) const {
        if (p == kStop || At(p) == 0) return false;
        for (size_t i = 0; i < tag.size(); ++i) {
            const unsigned char c = Byte(p + i);
            if (c == 0) return false;
            if (ignoreCase ? Lower(c) != Lower(static_cast<unsigned char>(tag[i])) : c != static_cast<unsigned char>(tag[i]))
                return false;
        }
        return true;
    }

    // Past a name; kStop when none starts at p.
    size_t Name(size_t p, std::string_view* name) const {
        if (At(p) == 0 || !IsNameStart(Byte(p))) return kStop;
        const size_t start = p;
        while (At(p) != 0 && IsNameByte(Byte(p))) ++p;
        if (name != nullptr) *name = text_.substr(start, p - start);
        return p;
    }

    // The first ';' at or after `from`, or kStop when a zero byte comes first;
    // asked with ever later positions, so the search never goes back.
    size_t NextSemicolon(size_t from) {
        // Nothing between the last search's start and where it ended.
        if (semicolonFrom_ != kStop && from >= semicolonFrom_ && from <= searchEnd_) return semicolon_;
        semicolonFrom_ = from;
        size_t q = from;
        while (At(q) != 0 && At(q) != ';') ++q;
        semicolon_ = At(q) == ';' ? q : kStop;
        searchEnd_ = q;
        return semicolon_;
    }

    // Past one character at p, as the parser steps through text and quoted
    // values: a UTF-8 sequence by its lead byte, a numeric reference up to
    // the next ';' wherever that is. kStop when the parser gives up there.
    // `decoded`, when given, receives the character in single-byte reading.
    size_t Character(size_t p, std::string* decoded) {
        const size_t length = Utf8() ? Utf8Length(Byte(p)) : 1;
        if (length > 1) return p + length;
        if (At(p) != '&') {
            if (decoded != nullptr) *decoded += At(p);
            return p + 1;
        }
        if (At(p + 1) == '#' && At(p + 2) != 0) {
            const bool hex = At(p + 2) == 'x';
            if (hex && At(p + 3) == 0) return kStop;
            const size_t semicolon = NextSemicolon(p + (hex ? 3 : 2));
            if (semicolon == kStop) return kStop;
            uint64_t code = 0;
            uint32_t scale = 1;
            for (size_t q = semicolon - 1; At(q) != (hex ? 'x' : '#'); --q) {
                const unsigned char c = Byte(q);
                uint32_t digit = 0;
                if (IsAsciiDigit(c))
                    digit = c - '0';
                else if (hex && IsHexDigit(c))
                    digit = Lower(c) - 'a' + 10;
                else
                    return kStop;
                code += scale * digit;
                scale *= hex ? 16 : 10;
            }
            if (decoded != nullptr) *decoded += static_cast<char>(code);
            return semicolon + 1;
        }
        static constexpr struct {
            std::string_view text;
            char value;
        } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& named : kNamed) {
            if (Equal(p, named.text)) {
                if (decoded != nullptr) *decoded += named.value;
                return p + named.text.size();
            }
        }
        if (decoded != nullptr) *decoded += '&';
        return p + 1;
    }

    // Text up to and past `end`; kStop when it is not found or nothing follows it.
    size_t Text(size_t p, std::string_view end, std::string* decoded = nullptr) {
        while (p != kStop && At(p) != 0 && !Equal(p, end)) p = Character(p, decoded);
        if (p != kStop && At(p) != 0) p += end.size();
        return p != kStop && At(p) != 0 ? p : kStop;
    }

    // One attribute, name = value, from p; kStop when the parser gives up.
    size_t Attribute(size_t p, std::string_view* name, std::string* decoded = nullptr) {
        p = SkipSpace(p);
        if (p == kStop) return kStop;
        p = Name(p, name);
        if (p == kStop || At(p) == 0) return kStop;
        p = SkipSpace(p);
        if (p == kStop || At(p) != '=') return kStop;
        p = SkipSpace(p + 1);
        if (p == kStop) return kStop;
        if (At(p) == '"' || At(p) == '\'') return Text(p + 1, At(p) == '"' ? "\"" : "'", decoded);
        // A value without quotes runs to a blank, '/' or '>'; a quote inside it is a fault.
        while (At(p) != 0 && !IsSpace(Byte(p)) && At(p) != '/' && At(p) != '>') {
            if (At(p) == '"' || At(p) == '\'') return kStop;
            if (decoded != nullptr) *decoded += At(p);
            ++p;
        }
        return p;
    }

    bool Identify(size_t& p, NodeKind& kind) const {
        p = SkipSpace(p);
        if (p == kStop || At(p) != '<') return false;
        if (Equal(p, "<?xml", true))
            kind = NodeKind::kDeclaration;
        else if (Equal(p, "<!--"))
            kind = NodeKind::kComment;
        else if (Equal(p, "<![CDATA["))
            kind = NodeKind::kCData;
        else if (Equal(p, "<!"))
            kind = NodeKind::kUnknown;
        else if (At(p + 1) != 0 && IsNameStart(Byte(p + 1)))
            kind = NodeKind::kElement;
        else
            kind = NodeKind::kUnknown;
        return true;
    }

    // "<?xml": its version, encoding and standalone values are read as
    // attributes (quotes may hold '>'); anything else up to a blank or '>'.
    size_t Declaration(size_t p, std::string* encoding) {
        p += 5;
        while (p != kStop && At(p) != 0) {
            if (At(p) == '>') return p + 1;
            p = SkipSpace(p);
            if (Equal(p, "version", true) || Equal(p, "standalone", true)) {
                p = Attribute(p, nullptr);
            } else if (Equal(p, "encoding", true)) {
                encoding->clear();
                p = Attribute(p, nullptr, encoding);
            } else {
                while (p != kStop && At(p) != 0 && At(p) != '>' && !IsSpace(Byte(p))) ++p;
            }
        }
        return kStop;
    }

    // Any node but an element; its end, kStop, or the text's end.
    size_t Node(NodeKind kind, size_t p) {
        switch (kind) {
            case NodeKind::kComment: {
                p += 4;
                while (At(p) != 0 && !Equal(p, "-->")) ++p;
                return At(p) != 0 ? p + 3 : p;
            }
            case NodeKind::kCData: {
                p += 9;
                while (At(p) != 0 && !Equal(p, "]]>")) ++p;
                return Text(p, "]]>");
            }
            case NodeKind::kUnknown: {
                ++p;
                while (At(p) != 0 && At(p) != '>') ++p;
                return At(p) == '>' ? p + 1 : p;
            }
            case NodeKind::kDeclaration: {
                std::string unused;
                return Declaration(p, &unused);
            }
            case NodeKind::kElement:
                return Elements(p);
        }
        return kStop;
    }

    // An element at p and all it holds, without recursion: `open` holds the
    // names of the elements begun and not yet ended.
    size_t Elements(size_t p) {
        std::vector<std::string_view> open;
        std::unordered_set<std::string_view> attributes;
        // Begins the element at p ('<'): past its start tag, and whether it holds content.
        auto startTag = [&](size_t at, bool& holdsContent) -> size_t {
            open.emplace_back();
            if (open.size() > deepest_) deepest_ = open.size();
            at = SkipSpace(at + 1);
            at = Name(at, &open.back());
            if (at == kStop || At(at) == 0) return kStop;
            // A set grown large by one element is not swept for every later one.
            if (attributes.bucket_count() > 64)
                attributes = {};
            else
                attributes.clear();
            for (;;) {
                at = SkipSpace(at);
                if (at == kStop) return kStop;
                if (At(at) == '/') {
                    if (At(at + 1) != '>') return kStop;
                    holdsContent = false;
                    return at + 2;
                }
                if (At(at) == '>') {
                    holdsContent = true;
                    return at + 1;
                }
                std::string_view name;
                at = Attribute(at, &name);
                if (at == kStop || At(at) == 0) return kStop;
                if (!attributes.insert(name).second) return kStop;  // the same attribute twice
            }
        };

        bool holdsContent = false;
        p = startTag(p, holdsContent);
        if (p == kStop) return kStop;
        if (!holdsContent) return p;
        // Inside the innermost open element, at p.
        for (;;) {
            if (deepest_ > stopAbove_) return kStop;
            p = SkipSpace(p);
            if (p == kStop) return kStop;
            if (At(p) != '<') {
                p = Text(p, "<");
                if (p == kStop) return kStop;
                --p;
                continue;
            }
            if (Equal(p, "</")) {
                std::string endTag = "</";
                endTag += open.back();
                if (!Equal(p, endTag)) return kStop;
                p = SkipSpace(p + endTag.size());
                if (p == kStop || At(p) != '>') return kStop;
                ++p;
                open.pop_back();
                if (open.empty()) return p;
                continue;
            }
            NodeKind kind = NodeKind::kUnknown;
            Identify(p, kind);
            if (kind != NodeKind::kElement) {
                p = Node(kind, p);
                continue;
            }
            p = startTag(p, holdsContent);
            if (p == kStop) return kStop;
            if (!holdsContent) open.pop_back();
        }
    }

    std::string_view text_;
    XmlReadEncoding encoding_;
    size_t stopAbove_;
    size_t deepest_ = 0;
    size_t semicolonFrom_ = kStop;
    size_t semicolon_ = kStop;
    size_t searchEnd_ = 0;
};

}  // namespace

size_t XmlNestingDepth(std::string_view text, XmlReadEncoding encoding, size_t stopAbove) {
    return ParserReading(text, encoding, stopAbove).Run();
}

bool XmlNestingWithin(std::string_view text, XmlReadEncoding encoding, size_t limit) {
    return XmlNestingDepth(text, encoding, limit) <= limit;
}
