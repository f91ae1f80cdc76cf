// The command file: an outside party writes <sessioncommand action="cancel"/>
// into it to cancel the job. A file that does not parse, or holds no such
// element, is reported at every due range until it is mended.
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <string_view>

#include "common/memory_runtime.h"
#include "common/outside_input.h"
#include "common/pstring.h"
#include "common/xml_nesting.h"
#include "host/file_utils.h"
#include "job/driver_job.h"
#include "messages/driver_message.h"
#include "status/status_channels.h"

namespace vespren {
namespace {

// A command is one short element; anything larger is not a command file and
// is never read whole (it stays due, as a missing file does, and the job
// says once that it is not read).
constexpr int64_t kLargestCommandFile = 64 * 1024;

constexpr const char* kParseFailedText = "An error occurred while parsing the response file: LoadBuffer failed.";
constexpr const char* kTooDeepText = "Elements are nested too deeply.";
// Zero bytes after the text: more than the longest UTF-8 sequence.
constexpr size_t kParserPadding = 4;
constexpr const char* kNoElementText =
    "An error occurred while parsing the response file: sessioncommand element not found.";

void ShowCommandFileMessage(const std::string& text) {
    uint8_t message[kPStringFieldSize];
    PStrFromCStr(message, text.c_str());
    ShowDriverMessage(message, kOkButtonSet);
}

// Acts on the command text; `name` is the file's name. The parser is given
// its own copy ending in zero bytes: it steps a multi-byte character's length
// at a time, so a file ending inside one would take it past a single zero.
// Deep nesting is refused before it parses, as its recursion would exhaust the
// stack (and take seconds at every due range).
void ParseCommand(const std::string& name, std::string_view bytes, uint8_t* cancelFlag) {
    // Parsed without an encoding: read byte by byte until the text names one.
    if (!XmlNestingWithin(bytes, XmlReadEncoding::kDetect)) {
        ShowCommandFileMessage(std::string(kParseFailedText) + kTooDeepText);
        return;
    }
    std::string text(bytes);
    text.append(kParserPadding, '\0');
    TiXmlDocument document(name.c_str());
    document.Parse(text.c_str());
    if (document.Error()) {
        ShowCommandFileMessage(std::string(kParseFailedText) + document.ErrorDesc());
        return;
    }
    const TiXmlElement* command = document.FirstChildElement("sessioncommand");
    if (command == nullptr) {
        ShowCommandFileMessage(kNoElementText);
        return;
    }
    const char* action = command->Attribute("action");
    if (action != nullptr && std::strcmp(action, "cancel") == 0) *cancelFlag |= 1;
}

}  // namespace

void ReadSessionCommand(uint8_t* cancelFlag) {
    DriverJob& job = Job();
    if (job.commandFile == nullptr) return;
    if (!ChannelDue(&ChannelUse().commandFile, job.percentComplete, job.commandFileInterval)) return;
    // Only a regular file is read: a pipe at the path would hold the job
    // (and the host) until somebody wrote into it.
    InputFile file(job.commandFile->GetPath().c_str());
    const int64_t size = file ? file.Size() : 0;
    if (file.NotRegular() || size > kLargestCommandFile) {
        // Never read, so a cancel in it is never seen: the job says so once.
        if (job.commandFileRefusalShown == 0) {
            job.commandFileRefusalShown = 1;
            const std::string name = host::FileUtils::GetFileName(*job.commandFile).GetUTF8String();
            ShowCommandFileMessage(
                file.NotRegular() ? "The command file " + name + " is not read: it is not a regular file."
                                  : "The command file " + name + " is not read: it holds " + std::to_string(size) +
                                        " bytes, more than the " + std::to_string(kLargestCommandFile) +
                                        " a command file may hold.");
        }
        return;
    }
    if (size < 1) return;
    BlockOwner block(AllocBlock(static_cast<uint32_t>(size)));
    if (!block) return;
    auto* bytes = static_cast<uint8_t*>(block.get());
    const int64_t read = file.ReadUpTo(bytes, static_cast<size_t>(size));
    uint8_t unused = 0;
    ParseCommand(host::FileUtils::GetFileName(*job.commandFile).GetUTF8String(),
                 std::string_view(reinterpret_cast<const char*>(bytes), read > 0 ? static_cast<size_t>(read) : 0),
                 cancelFlag != nullptr ? cancelFlag : &unused);
    block.reset();
    ChannelUse().commandFile = job.percentComplete;
}

}  // namespace vespren
