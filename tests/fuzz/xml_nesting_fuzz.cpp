// The XML nesting check against the parser it guards, in each of the three
// ways the plug-ins have the parser read: whenever the check lets a text
// through, the parser's tree must be exactly as deep as the check found it
// (elements begun before a fault included). A text the check refuses is not
// parsed: it may be deep enough to exhaust the stack.
#include <tinyxml.h>

#include <algorithm>
#include <utility>

#include "common/xml_nesting.h"
#include "fuzz_support.h"

namespace {

size_t TreeDepth(const TiXmlNode* node) {
    size_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->ToElement() != nullptr) deepest = std::max(deepest, 1 + TreeDepth(child));
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    std::string padded = text;
    padded.append(4, '\0');
    for (const auto& [encoding, read] : {std::pair{TIXML_ENCODING_UNKNOWN, XmlReadEncoding::kDetect},
                                         std::pair{TIXML_ENCODING_UTF8, XmlReadEncoding::kUtf8},
                                         std::pair{TIXML_ENCODING_LEGACY, XmlReadEncoding::kLegacy}}) {
        const size_t depth = XmlNestingDepth(text, read, kXmlNestingLimit);
        FUZZ_CHECK(XmlNestingWithin(text, read) == (depth <= kXmlNestingLimit), text);
        if (depth > kXmlNestingLimit) continue;
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, encoding);
        FUZZ_CHECK(TreeDepth(&document) == depth, text);
    }
    return 0;
}
