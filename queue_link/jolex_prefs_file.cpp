#include "jolex_prefs_file.h"

#include <strings.h>
#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "activity_log.h"
#include "common/config_folder.h"
#include "common/outside_input.h"
#include "common/prefs_file.h"
#include "common/replacing_file.h"
#include "common/text_conversion.h"
#include "common/xml_nesting.h"
#include "jolex_folders.h"
#include "host/alert.h"
#include "host/file_utils.h"
#include "jolex_prefs.h"

namespace {

constexpr size_t kPathLimit = 1023;
constexpr const char* kComment = " configuration for Jolex plug-in ";

// ---- reading ------------------------------------------------------------

// The element's one text child, or null: a field without text keeps its value.
const char* TextOf(const TiXmlElement* element) { return element != nullptr ? element->GetText() : nullptr; }

void ReadText(const TiXmlElement* parent, const char* name, PrefText& field) {
    if (parent == nullptr) return;
    if (const char* text = TextOf(parent->FirstChildElement(name))) field.Set(text);
}

void ReadBool(const TiXmlElement* parent, const char* name, bool& field) {
    if (parent == nullptr) return;
    if (const char* text = TextOf(parent->FirstChildElement(name))) field = strcasecmp(text, "TRUE") == 0;
}

template <class Int>
void ReadDecimal(const TiXmlElement* parent, const char* name, Int& field) {
    if (parent == nullptr) return;
    if (const char* text = TextOf(parent->FirstChildElement(name)))
        field = static_cast<Int>(LeadingDecimal(text));
}

// Child positions 0, 1, 2 ... up to the first one that holds no element (the
// end, or a comment or text there).
template <class Visit>
void ForEachLeadingElement(const TiXmlElement* parent, Visit&& visit) {
    if (parent == nullptr) return;
    for (const TiXmlNode* node = parent->FirstChild(); node != nullptr; node = node->NextSibling()) {
        const TiXmlElement* element = node->ToElement();
        if (element == nullptr) return;
        visit(*element);
    }
}

void ReadCommunicationMethods(const TiXmlElement* engine) {
    auto& methods = CommunicationMethods();
    methods.clear();
    ForEachLeadingElement(engine != nullptr ? engine->FirstChildElement("communicationMethods") : nullptr,
                          [&](const TiXmlElement& e) {
                              if (const char* text = TextOf(&e)) methods.emplace_back(text);
                          });
}

void ReadMappings(const TiXmlElement* folderWatcher) {
    ForEachLeadingElement(folderWatcher != nullptr ? folderWatcher->FirstChildElement("mappings") : nullptr,
                          [](const TiXmlElement& e) {
                              const TiXmlAttribute* first = e.FirstAttribute();
                              const TiXmlAttribute* last = e.LastAttribute();
                              // A map without attributes names nothing; it is passed over.
                              if (first == nullptr || last == nullptr) return;
                              ScriptMappings().emplace(first->Value(), last->Value());
                          });
}

bool HeaderIsOurs(const TiXmlElement* root) {
    if (root == nullptr) return false;
    const char* signature = TextOf(root->FirstChildElement("signature"));
    const char* version = TextOf(root->FirstChildElement("version"));
    return signature != nullptr && version != nullptr && std::string_view(signature) == kPrefsSignature &&
           LeadingDecimal(version) == kPrefsVersion;
}

void ReadFields(const TiXmlElement* root) {
    JolexPrefs& p = Prefs();
    SetPrefsName(TextOf(root->FirstChildElement("signature")));
    p.version = LeadingDecimal(TextOf(root->FirstChildElement("version")));

    const TiXmlElement* engine = root->FirstChildElement("engine");
    ReadBool(engine, "autoStart", p.engine.autoStart);
    ReadDecimal(engine, "tickInterval", p.engine.tickInterval);
    ReadDecimal(engine, "tickCount", p.engine.tickCount);
    ReadText(engine, "engineName", p.engine.engineName);
    ReadCommunicationMethods(engine);
    ReadText(engine, "instancePort", p.engine.instancePort);
    ReadText(engine, "hotFolder", p.engine.hotFolder);
    ReadText(engine, "orderCode", p.engine.orderCode);
    ReadText(engine, "tallowgrainVersion", p.engine.tallowgrainVersion);
    ReadText(engine, "type", p.engine.type);
    ReadText(engine, "soapScriptPath", p.engine.soapScriptPath);

    const TiXmlElement* queue = root->FirstChildElement("queue");
    ReadText(queue, "instanceHost", p.queue.instanceHost);
    ReadText(queue, "instancePort", p.queue.instancePort);
    ReadText(queue, "heartbeatPath", p.queue.heartbeatPath);
    ReadText(queue, "enqueueJobPath", p.queue.enqueueJobPath);
    ReadText(queue, "baseFolderPath", p.queue.baseFolderPath);

    const TiXmlElement* watcher = root->FirstChildElement("folderWatcher");
    ReadBool(watcher, "autoStart", p.folderWatcher.autoStart);
    ReadDecimal(watcher, "tickInterval", p.folderWatcher.tickInterval);
    ReadDecimal(watcher, "tickCount", p.folderWatcher.tickCount);
    ReadMappings(watcher);
    ReadBool(watcher, "deleteFiles", p.folderWatcher.deleteFiles);
}

void WarnReset(const std::string& path, const std::string& why, const std::string& kept) {
    host::CAlert::WarningAlert(host::PMString(kPrefsResetWarningKey, true));
    host::CAlert::InformationAlert(host::PMString("The Jolex preferences file \"" + path + "\" could not be used (" +
                                                  why + "). The old file was kept as \"" + kept + "\"."));
}

void WarnNotKept() { host::CAlert::WarningAlert(host::PMString(kPrefsNotKeptWarningKey, true)); }

// Set when the file cannot be read, or was rejected and no copy of it could
// be kept: this session runs on the defaults and the file stays as the site
// left it.
bool gFileLeftAlone = false;

// A preferences file holds a few dozen settings and mappings; anything near
// this size is not one, and is never read whole.
constexpr int64_t kLargestPrefsFile = 4 * 1024 * 1024;

enum class FileRead { kMissing, kUnreadable, kEmpty, kRead };

// The whole file; empty when it holds nothing but blanks. Opened as every
// outside file is: a pipe or a device at the path is refused at once rather
// than waited on, so the host's start-up cannot hang on it. `why` tells why
// a file that is there could not be read.
FileRead ReadPrefsText(const std::string& path, std::string& text, std::string& why) {
    InputFile in(path.c_str());
    if (!in) {
        if (in.NotRegular()) {
            why = "it is not a regular file";
            return FileRead::kUnreadable;
        }
        if (errno == ENOENT) return FileRead::kMissing;
        why = std::strerror(errno);
        return FileRead::kUnreadable;
    }
    if (in.Size() > kLargestPrefsFile) {
        why = "it holds " + std::to_string(in.Size()) + " bytes, more than the " + std::to_string(kLargestPrefsFile) +
              " a preferences file may";
        return FileRead::kUnreadable;
    }
    // One byte more than the limit tells a file that grew since it was opened.
    text.resize(static_cast<size_t>(kLargestPrefsFile) + 1);
    const int64_t read = in.ReadUpTo(text.data(), text.size());
    if (read < 0) {
        why = std::strerror(errno);
        return FileRead::kUnreadable;
    }
    if (read > kLargestPrefsFile) {
        why = "it grew past the " + std::to_string(kLargestPrefsFile) + " bytes a preferences file may hold";
        return FileRead::kUnreadable;
    }
    text.resize(static_cast<size_t>(read));
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    return blank ? FileRead::kEmpty : FileRead::kRead;
}

// Line ends made line feeds, as the library's own file reader would.
std::string WithLineFeeds(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
            text += raw[i];
            continue;
        }
        text += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
    return text;
}

// Parses `raw` from our own buffer, which ends in zero bytes, so the library
// never reads beyond it whatever the last bytes are. Text that is not UTF-8
// (a value typed in another code page) is parsed byte by byte, so its bytes
// are kept and read back the same after every rewrite. Values keep their
// blanks exactly. False with the reason when the text does not parse.
bool ParsePrefsText(const std::string& raw, TiXmlDocument& document, std::string* why) {
    std::string text = WithLineFeeds(raw);
    std::u16string unused;
    const bool utf8 = UTF8ToWide(text, unused);
    if (!XmlNestingWithin(text, utf8 ? XmlReadEncoding::kUtf8 : XmlReadEncoding::kLegacy)) {
        *why = "its elements are nested more than " + std::to_string(kXmlNestingLimit) + " deep";
        return false;
    }
    const TiXmlEncoding encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    text.append(4, '\0');
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(text.c_str(), nullptr, encoding);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    if (!document.Error()) return true;
    *why = std::string("it is not well-formed XML: ") + document.ErrorDesc() + " at line " +
           std::to_string(document.ErrorRow());
    return false;
}

// Reads the fields when `text` is a preferences file of ours; otherwise the
// reason it is not.
bool ReadPrefsFromText(const std::string& text, std::string* why) {
    TiXmlDocument document;
    if (!ParsePrefsText(text, document, why)) return false;
    const TiXmlElement* root = document.FirstChildElement("configuration");
    if (!HeaderIsOurs(root)) {
        *why = std::string("it is not a Jolex preferences file of version ") + std::to_string(kPrefsVersion);
        return false;
    }
    ReadFields(root);
    return true;
}

// ---- writing ------------------------------------------------------------
// The library's standard indented layout, written by us: the library's own
// escaping lets a "&#x" in a value through unescaped, so a value would change
// on its way back in.

constexpr const char* kIndent = "    ";

// The one escaping helper for texts and attribute values: markup characters
// and control characters become references; every other byte is kept.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#x%02X;", static_cast<unsigned>(c));
                    out += reference;
                } else {
                    out += c;
                }
        }
    }
}

class XmlLayout {
public:
    void Open(const char* name) {
        Line() += std::string("<") + name + ">";
        ++depth_;
    }
    void Close(const char* name) {
        --depth_;
        Line() += std::string("</") + name + ">";
    }
    void Text(const char* name, std::string_view value) {
        std::string& line = Line();
        line += std::string("<") + name + ">";
        AppendEscaped(line, value);
        line += std::string("</") + name + ">";
    }
    void Bool(const char* name, bool value) { Text(name, value ? "TRUE" : "FALSE"); }
    void Decimal(const char* name, int32_t value) { Text(name, std::to_string(value)); }
    void Empty(const char* name) { Line() += std::string("<") + name + " />"; }
    void Comment(const char* text) { Line() += std::string("<!--") + text + "-->"; }
    void Map(std::string_view extension, std::string_view script) {
        std::string& line = Line();
        line += "<map ext=\"";
        AppendEscaped(line, extension);
        line += "\" script=\"";
        AppendEscaped(line, script);
        line += "\" />";
    }
    std::string Finish() { return std::move(text_) + "\n"; }

private:
    std::string& Line() {
        if (!text_.empty()) text_ += '\n';
        for (int i = 0; i < depth_; ++i) text_ += kIndent;
        return text_;
    }
    std::string text_ = "<?xml version=\"1.0\" ?>";
    int depth_ = 0;
};

void WriteEngine(XmlLayout& xml, const EnginePrefs& engine) {
    xml.Open("engine");
    xml.Bool("autoStart", engine.autoStart);
    xml.Decimal("tickInterval", static_cast<int32_t>(engine.tickInterval));
    xml.Decimal("tickCount", engine.tickCount);
    xml.Text("engineName", engine.engineName.View());
    if (CommunicationMethods().empty()) {
        xml.Empty("communicationMethods");
    } else {
        xml.Open("communicationMethods");
        for (const std::string& method : CommunicationMethods()) xml.Text("communicationMethod", method);
        xml.Close("communicationMethods");
    }
    xml.Text("instancePort", engine.instancePort.View());
    xml.Text("hotFolder", engine.hotFolder.View());
    xml.Text("orderCode", engine.orderCode.View());
    xml.Text("tallowgrainVersion", engine.tallowgrainVersion.View());
    xml.Text("type", engine.type.View());
    xml.Text("soapScriptPath", engine.soapScriptPath.View());
    xml.Close("engine");
}

void WriteQueue(XmlLayout& xml, const QueuePrefs& queue) {
    xml.Open("queue");
    xml.Text("instanceHost", queue.instanceHost.View());
    xml.Text("instancePort", queue.instancePort.View());
    xml.Text("heartbeatPath", queue.heartbeatPath.View());
    xml.Text("enqueueJobPath", queue.enqueueJobPath.View());
    xml.Text("baseFolderPath", queue.baseFolderPath.View());
    xml.Close("queue");
}

void WriteFolderWatcher(XmlLayout& xml, const FolderWatcherPrefs& watcher) {
    xml.Open("folderWatcher");
    xml.Bool("autoStart", watcher.autoStart);
    xml.Decimal("tickInterval", static_cast<int32_t>(watcher.tickInterval));
    xml.Decimal("tickCount", watcher.tickCount);
    if (ScriptMappings().empty()) {
        xml.Empty("mappings");
    } else {
        xml.Open("mappings");
        for (const auto& [extension, script] : ScriptMappings()) xml.Map(extension, script);
        xml.Close("mappings");
    }
    xml.Bool("deleteFiles", watcher.deleteFiles);
    xml.Close("folderWatcher");
}

}  // namespace

int32_t LeadingDecimal(const char* text) {
    if (text == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

std::string PrefsFilePath() {
    host::IDFile file = EnsureBaseSubfolder(kConfigFolderName);
    host::FileUtils::AppendPath(&file, host::PMString(kPrefsFileName));
    std::string path = file.GetPath();
    if (path.size() > kPathLimit) path.resize(kPathLimit);
    return path;
}

int16_t LoadPreferences() {
    gFileLeftAlone = false;
    const std::string path = PrefsFilePath();
    std::string text;
    std::string why;
    const FileRead read = ReadPrefsText(path, text, why);
    if (read == FileRead::kUnreadable) {
        // There, but not readable (permissions, a pipe, a folder): the site's
        // settings all the same. Only a missing file is a first start.
        gFileLeftAlone = true;
        const std::string message = "The Jolex preferences file \"" + path + "\" cannot be read (" + why +
                                    "). Jolex runs on the defaults until the next start; the file was left unchanged.";
        host::CAlert::WarningAlert(host::PMString(message));
        WriteLog("preferences file \"" + path + "\" cannot be read (" + why +
                 "); the defaults are used for this session and the file is left as it is");
        ResetPreferences();
        return -1;
    }
    // A missing file is a first start and an empty one holds nothing to
    // lose: both get the defaults without a word.
    if (read == FileRead::kRead) {
        if (ReadPrefsFromText(text, &why)) return 0;
        // A file that is there but cannot be used is the site's settings
        // broken by an edit: never overwrite it without a copy, and never
        // replace a copy kept before.
        std::string error;
        const std::string kept = KeepRejectedCopy(path, &error);
        if (kept.empty()) {
            gFileLeftAlone = true;
            WarnNotKept();
            WriteLog("preferences file \"" + path + "\" rejected (" + why + ") and no copy could be kept (" + error +
                     "); the defaults are used for this session and the file is left as it is");
            ResetPreferences();
            return -1;
        }
        WarnReset(path, why, kept);
        WriteLog("preferences file \"" + path + "\" rejected (" + why + "); kept as \"" + kept + "\"");
    }
    ResetPreferences();
    return SavePreferences();
}

bool ReadPrefsFromText(const std::string& text) {
    std::string why;
    return ReadPrefsFromText(text, &why);
}

std::string PrefsXmlText() {
    const JolexPrefs& p = Prefs();

    XmlLayout xml;
    xml.Open("configuration");
    xml.Comment(kComment);
    xml.Text("signature", PrefsName());
    xml.Decimal("version", p.version);
    WriteEngine(xml, p.engine);
    WriteQueue(xml, p.queue);
    WriteFolderWatcher(xml, p.folderWatcher);
    xml.Close("configuration");
    return xml.Finish();
}

int16_t SavePreferences() {
    if (gFileLeftAlone) return -1;
    ReplacingFile file(PrefsFilePath());
    file.Write(PrefsXmlText());
    if (file.Commit()) return 0;
    WriteLog("preferences not saved, the file is left as it was: " + file.Error());
    return -1;
}
