#include "jolex_prefs_file.h"

#include <strings.h>
#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <string_view>

#include "common/config_folder.h"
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

// The site's old file is its only record of engine, paths and mappings: keep
// it before the defaults overwrite it.
void KeepRejectedFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::copy_file(path, path + ".bak", std::filesystem::copy_options::overwrite_existing, ec);
}

void WarnReset() { host::CAlert::WarningAlert(host::PMString(kPrefsResetWarningKey, true)); }

// ---- writing ------------------------------------------------------------

TiXmlElement* AddElement(TiXmlNode& parent, const char* name) {
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlNode& parent, const char* name, std::string_view text) {
    AddElement(parent, name)->LinkEndChild(new TiXmlText(std::string(text)));
}

void AddBool(TiXmlNode& parent, const char* name, bool value) { AddText(parent, name, value ? "TRUE" : "FALSE"); }

void AddDecimal(TiXmlNode& parent, const char* name, int32_t value) { AddText(parent, name, std::to_string(value)); }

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
    const std::string path = PrefsFilePath();
    TiXmlDocument document;
    const bool parsed = document.LoadFile(path.c_str());
    bool rejectedFile = false;
    if (parsed) {
        const TiXmlElement* root = document.FirstChildElement("configuration");
        if (HeaderIsOurs(root)) {
            ReadFields(root);
            return 0;
        }
        rejectedFile = true;
    } else {
        // A missing or unreadable file is a first start; a file that opened but
        // is not XML is a site's settings broken by an edit.
        rejectedFile = document.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE;
    }
    if (rejectedFile) {
        WarnReset();
        KeepRejectedFile(path);
    }
    ResetPreferences();
    return SavePreferences();
}

int16_t SavePreferences() {
    const std::string path = PrefsFilePath();
    const JolexPrefs& p = Prefs();

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = AddElement(document, "configuration");
    root->LinkEndChild(new TiXmlComment(kComment));
    AddText(*root, "signature", PrefsName());
    AddDecimal(*root, "version", p.version);

    TiXmlElement* engine = AddElement(*root, "engine");
    AddBool(*engine, "autoStart", p.engine.autoStart);
    AddDecimal(*engine, "tickInterval", static_cast<int32_t>(p.engine.tickInterval));
    AddDecimal(*engine, "tickCount", p.engine.tickCount);
    AddText(*engine, "engineName", p.engine.engineName.View());
    TiXmlElement* methods = AddElement(*engine, "communicationMethods");
    for (const std::string& method : CommunicationMethods()) AddText(*methods, "communicationMethod", method);
    AddText(*engine, "instancePort", p.engine.instancePort.View());
    AddText(*engine, "hotFolder", p.engine.hotFolder.View());
    AddText(*engine, "orderCode", p.engine.orderCode.View());
    AddText(*engine, "tallowgrainVersion", p.engine.tallowgrainVersion.View());
    AddText(*engine, "type", p.engine.type.View());
    AddText(*engine, "soapScriptPath", p.engine.soapScriptPath.View());

    TiXmlElement* queue = AddElement(*root, "queue");
    AddText(*queue, "instanceHost", p.queue.instanceHost.View());
    AddText(*queue, "instancePort", p.queue.instancePort.View());
    AddText(*queue, "heartbeatPath", p.queue.heartbeatPath.View());
    AddText(*queue, "enqueueJobPath", p.queue.enqueueJobPath.View());
    AddText(*queue, "baseFolderPath", p.queue.baseFolderPath.View());

    TiXmlElement* watcher = AddElement(*root, "folderWatcher");
    AddBool(*watcher, "autoStart", p.folderWatcher.autoStart);
    AddDecimal(*watcher, "tickInterval", static_cast<int32_t>(p.folderWatcher.tickInterval));
    AddDecimal(*watcher, "tickCount", p.folderWatcher.tickCount);
    TiXmlElement* mappings = AddElement(*watcher, "mappings");
    for (const auto& [extension, script] : ScriptMappings()) {
        TiXmlElement* map = AddElement(*mappings, "map");
        map->SetAttribute("ext", extension);
        map->SetAttribute("script", script);
    }
    AddBool(*watcher, "deleteFiles", p.folderWatcher.deleteFiles);

    return document.SaveFile(path.c_str()) ? 0 : -1;
}
