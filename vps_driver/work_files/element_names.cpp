#include "work_files/element_names.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"
#include "work_files/stamped_names.h"
#include "host/pm_string.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// Element names without the stamp fit in this many bytes (the stamp adds 8).
constexpr size_t kNameWithoutStampBytes = 31;
constexpr size_t kExtensionBytes = 4;

uint32_t gElementFileCounter = 1;

// The path MakeElementFileName gave last, when it found nothing at that name
// or removed what was there; empty otherwise, and once taken. The buffer is
// kept, so naming an element does not allocate for it.
std::string gClearedName;

StampedNames gStampedNames;

const char* KindSuffix(int32_t kind) {
    switch (kind) {
        case kRunElement: return "_O";
        case kPictureElement: return "_P";
        default: return "";
    }
}

bool IsBlankOrControl(char16_t c) { return c <= 32; }

// Every element name fits: at most 31 bytes besides the 8 of the stamp.
constexpr size_t kElementNameBytes = 64;

// The job's stamp as the names carry it: lowercase hexadecimal.
struct StampText {
    explicit StampText(uint32_t stamp)
        : length(static_cast<size_t>(std::to_chars(text, text + sizeof text, stamp, 16).ptr - text)) {}
    std::string_view View() const { return {text, length}; }
    char text[8];
    size_t length;
};

// Writes the name into `out` and returns its length; zip names still hold
// what ReplaceNonAscii must see.
size_t WriteElementFileName(char (&out)[kElementNameBytes], const uint8_t* jobName, const StampText& stamp,
                            uint32_t counter, int32_t kind, bool pdfElements) {
    char counterText[10];
    const size_t counterLength = static_cast<size_t>(
        std::to_chars(counterText, counterText + sizeof counterText, counter).ptr - counterText);
    const std::string_view suffix = KindSuffix(kind);

    const size_t reserved = kExtensionBytes + counterLength + suffix.size();
    const size_t budget = reserved < kNameWithoutStampBytes ? kNameWithoutStampBytes - reserved : 0;
    const std::string_view name = PStrView(jobName);
    size_t length = 0;
    const auto append = [&](std::string_view part) {
        std::memcpy(out + length, part.data(), part.size());
        length += part.size();
    };
    append(name.substr(0, Utf8CutLength(name, budget)));
    append(stamp.View());
    append(suffix);
    append({counterText, counterLength});
    append(pdfElements ? ".pdf" : ".eps");
    out[length] = '\0';
    return length;
}

// Zip entry names are read as plain ASCII by the printers' RIPs.
std::string AsciiOnly(std::string_view name) {
    host::PMString text(name);
    ReplaceNonAscii(text);
    return text.GetUTF8String();
}

}  // namespace

bool IsAsciiText(std::string_view text) {
    // Asked of every element path: eight bytes at a time, their high bits together.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= sizeof(uint64_t); left -= sizeof(uint64_t), at += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if ((word & kHighBits) != 0) return false;
    }
    for (; left != 0; --left, ++at)
        if (static_cast<unsigned char>(*at) >= 0x80) return false;
    return true;
}

std::string ElementFileName(const uint8_t* jobName, uint32_t stamp, uint32_t counter, int32_t kind,
                            bool pdfElements, bool zipContainer) {
    char name[kElementNameBytes];
    const std::string_view text(name,
                                WriteElementFileName(name, jobName, StampText(stamp), counter, kind, pdfElements));
    return zipContainer && !IsAsciiText(text) ? AsciiOnly(text) : std::string(text);
}

int16_t MakeElementFileName(PathBlock* path, int32_t kind) {
    if (path == nullptr) return -1;
    const DriverJob& job = Job();
    // Elements that go apart live in the merge plug-in's work folder, asked
    // afresh; the others beside the job file in the base folder.
    int16_t result = 0;
    if (job.separateElementFolder != 0) {
        FreePath(path);
        SendWorkFolderQuery(path);
        if (*path == nullptr) result = SetPath(path, nullptr);
    } else {
        result = SetPath(path, job.baseFolder);
    }
    const StampText stamp(static_cast<uint32_t>(job.jobStamp));
    char name[kElementNameBytes];
    const std::string_view text(
        name, WriteElementFileName(name, job.jobName, stamp, gElementFileCounter, kind, job.pdfElements != 0));
    ++gElementFileCounter;
    if (result == 0) {
        if (Settings().vps.createZipContainer != 0 && !IsAsciiText(text))
            result = AppendPathName(path, AsciiOnly(text).c_str());
        else
            result = AppendPathName(path, name);
    }
    gClearedName.clear();
    if (result == 0) {
        const std::string_view full(*path);
        const size_t nameAt = full.rfind(DirectorySeparator()) + 1;  // 0 when there is no separator
        int16_t osError = kOsErrorFileNotFound;
        if (gStampedNames.MayBeTaken(full.substr(0, nameAt), full.substr(nameAt), stamp.View()))
            osError = DeletePathFile(path);
        // A file marked read-only (a user's) stays, and its name is not the job's.
        if (osError == 0 || osError == kOsErrorFileNotFound) gClearedName.assign(full);
    }
    return result;
}

bool TakeClearedElementName(const char* path) {
    if (path == nullptr || gClearedName.empty() || gClearedName != path) return false;
    gClearedName.clear();
    return true;
}

void ResetElementFileCounter() {
    gElementFileCounter = 1;
    gClearedName.clear();
    gStampedNames.Forget();
}
uint32_t ElementFileCounter() { return gElementFileCounter; }

void StoreJobName(uint8_t* jobName, std::string_view text) {
    if (jobName == nullptr) return;
    const size_t n = Utf8CutLength(text, kPStringMaxLength);
    if (n != 0) std::memmove(jobName + 1, text.data(), n);
    jobName[0] = static_cast<uint8_t>(n);
}

void FilterJobNameChars(uint8_t* name) {
    if (name == nullptr) return;
    static constexpr std::string_view kToUnderscore = " !\"%&'*/:<>?\\^|~";
    for (int i = 1; i <= name[0]; ++i) {
        const uint8_t c = name[i];
        if (c < 32 || kToUnderscore.find(static_cast<char>(c)) != std::string_view::npos)
            name[i] = '_';
        else if (c == '.')
            name[i] = '-';
    }
}

void CleanJobFileName(PathBlock* name) {
    if (name == nullptr || *name == nullptr || **name == '\0') return;
    std::u16string text = host::PMString(std::string_view(*name)).GetUTF16();

    size_t end = text.size();
    while (end > 0 && IsBlankOrControl(text[end - 1])) --end;
    size_t start = 0;
    while (start < end && IsBlankOrControl(text[start])) ++start;
    text = text.substr(start, end - start);

    for (size_t i = text.size(); i > 0 && text[i - 1] == u'.'; --i) text[i - 1] = u'_';
    for (size_t i = 0; i < text.size() && text[i] == u'.'; ++i) text[i] = u'_';
    static constexpr std::u16string_view kToUnderscore = u"<>:\"/\\|?*";
    for (char16_t& c : text)
        if (kToUnderscore.find(c) != std::u16string_view::npos) c = u'_';

    SetPath(name, host::PMString(text).GetUTF8String().c_str());
}

}  // namespace vespren
