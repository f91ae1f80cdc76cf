// Reads a document file into an empty database.
#include "document_file.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <map>

#include "common/json_nesting.h"
#include "document_database.h"
#include "document_file_format.h"
#include "swatch_json.h"
#include "host/host_ids.h"
#include "host/pm_string.h"
#include "host/text_model.h"

namespace host::doc {
namespace {

using Value = rapidjson::Value;

// Builds the database in a single pass over the parsed JSON. Swatch and master spread names are
// mapped to UIDs as they are created, and pages that name a master are resolved at the very end.
// Only the first error is kept.
class Reader {
public:
    explicit Reader(DocumentDatabase& db) : db_(db) {}

    bool Read(const Value& root);
    const std::string& Error() const { return error_; }

private:
    // Only the first message is kept, so a later cascade of failures cannot hide the cause; it
    // answers false so callers can write `return Fail(...)`.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    // Every member the reader takes is checked for its type; a wrong one
    // is an error naming the member, and the fallback is answered.
    std::string StringMember(const Value& v, const char* key, const char* fallback = "");
    bool BoolMember(const Value& v, const char* key, bool fallback);
    double NumberMember(const Value& v, const char* key, double fallback);
    int32_t IntMember(const Value& v, const char* key, int32_t fallback);
    // An absent member answers kInvalidUID, which the callers pass to Create as the wanted id; an
    // id above kLargestFileId is an error.
    UID IdMember(const Value& v, const char* key);
    UID WantedId(const Value& v) { return IdMember(v, "id"); }
    // With `required` false an absent member is not an error and leaves `out` unchanged, so the
    // caller's default stays.
    bool ReadRect(const Value& v, const char* key, PMRect& out, bool required);
    bool ReadMatrix(const Value& v, PMMatrix& out);
    bool ReadPluginData(const Value& v, PluginData& out);
    UID SwatchNamed(const Value& v, const char* key);
    bool ReadLayers(const Value& list);
    bool ReadSpread(const Value& v, bool master, UID& out);
    bool ReadPage(const Value& v, UID spread, int32_t position, UID& out);
    bool ReadItem(const Value& v, UID parent, UID& out);
    bool ReadItemList(const Value& v, const char* key, UID parent, std::vector<UID>& out);
    bool ReadContent(const Value& v, UID frame, UID& out);
    bool ReadText(const Value& v, UID frame, ItemRecord& frameRecord);
    bool ResolveMasters();

    DocumentDatabase& db_;
    std::string error_;
    // Filled from the file's swatches before any layer or item is read, so every "fill" and
    // "stroke" can be looked up here.
    std::map<std::string, UID> swatches_;
    // Filled by ReadSpread as master spreads are created; a later master of the same name replaces
    // the earlier entry.
    std::map<std::string, UID> masters_;
    struct PendingMaster {
        UID page;
        std::string name;
    };
    // Pages whose master is named in the file, kept until all spreads exist, so a page may name a
    // master that appears later in the file.
    std::vector<PendingMaster> pendingMasters_;
};

// A file's ids must leave the UID counter room above them for every object
// the reader and the plug-ins create later, so it never wraps.
constexpr uint32_t kLargestFileId = 0x7FFFFFFF;

// The largest id the file gives, text columns' ids included, so that objects
// the reader numbers itself never take an id the file names later.
uint32_t MaxId(const Value& v) {
    // Recursive walk over every object and array. For {"id":5,"items":[{"id":12,"column":30}]} it
    // answers 30. A value above kLargestFileId counts as kLargestFileId; IdMember rejects it later
    // anyway.
    uint32_t max = 0;
    if (v.IsObject()) {
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string_view name(m->name.GetString(), m->name.GetStringLength());
            // A member named "id" or "column" that is not an unsigned number is walked like any
            // other value, and a string there adds nothing.
            if ((name == "id" || name == "column") && m->value.IsUint())
                max = std::max(max, std::min(m->value.GetUint(), kLargestFileId));
            else
                max = std::max(max, MaxId(m->value));
        }
    } else if (v.IsArray()) {
        for (const Value& e : v.GetArray()) max = std::max(max, MaxId(e));
    }
    return max;
}

// Answers null both for a missing key and when `v` is not an object, so callers can probe any
// value.
const Value* Member(const Value& v, const char* key) {
    if (!v.IsObject()) return nullptr;
    auto it = v.FindMember(key);
    return it == v.MemberEnd() ? nullptr : &it->value;
}

// An absent member answers the fallback silently; a wrong type also answers it but records the
// error, so callers must check error_ afterwards.
std::string Reader::StringMember(const Value& v, const char* key, const char* fallback) {
    const Value* m = Member(v, key);
    if (m == nullptr) return fallback;
    if (!m->IsString()) {
        Fail(std::string("\"") + key + "\" must be a string");
        return fallback;
    }
    return std::string(m->GetString(), m->GetStringLength());
}

bool Reader::BoolMember(const Value& v, const char* key, bool fallback) {
    const Value* m = Member(v, key);
    if (m == nullptr) return fallback;
    if (!m->IsBool()) {
        Fail(std::string("\"") + key + "\" must be true or false");
        return fallback;
    }
    return m->GetBool();
}

double Reader::NumberMember(const Value& v, const char* key, double fallback) {
    const Value* m = Member(v, key);
    if (m == nullptr) return fallback;
    if (!m->IsNumber()) {
        Fail(std::string("\"") + key + "\" must be a number");
        return fallback;
    }
    return m->GetDouble();
}

int32_t Reader::IntMember(const Value& v, const char* key, int32_t fallback) {
    const Value* m = Member(v, key);
    if (m == nullptr) return fallback;
    if (!m->IsInt()) {
        Fail(std::string("\"") + key + "\" must be a whole number");
        return fallback;
    }
    return m->GetInt();
}

// Accepts 0 through kLargestFileId; anything else, such as -1 or 3.5, is an error.
UID Reader::IdMember(const Value& v, const char* key) {
    const Value* m = Member(v, key);
    if (m == nullptr) return kInvalidUID;
    if (!m->IsUint() || m->GetUint() > kLargestFileId) {
        Fail(std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(kLargestFileId));
        return kInvalidUID;
    }
    return UID{m->GetUint()};
}

// The four numbers go to PMRect in file order, and all of them must be numbers, or the whole
// rectangle is refused.
bool Reader::ReadRect(const Value& v, const char* key, PMRect& out, bool required) {
    const Value* m = Member(v, key);
    if (m == nullptr) return required ? Fail(std::string("missing \"") + key + "\"") : true;
    if (!m->IsArray() || m->Size() != 4) return Fail(std::string("\"") + key + "\" needs four numbers");
    double n[4];
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        if (!(*m)[i].IsNumber()) return Fail(std::string("\"") + key + "\" needs four numbers");
        n[i] = (*m)[i].GetDouble();
    }
    out = PMRect(n[0], n[1], n[2], n[3]);
    return true;
}

// An absent "matrix" leaves `out` as the caller built it; a present one must have exactly six
// numbers.
bool Reader::ReadMatrix(const Value& v, PMMatrix& out) {
    const Value* m = Member(v, "matrix");
    if (m == nullptr) return true;
    if (!m->IsArray() || m->Size() != 6) return Fail("\"matrix\" needs six numbers");
    double n[6];
    for (rapidjson::SizeType i = 0; i < 6; ++i) {
        if (!(*m)[i].IsNumber()) return Fail("\"matrix\" needs six numbers");
        n[i] = (*m)[i].GetDouble();
    }
    out = PMMatrix{n[0], n[1], n[2], n[3], n[4], n[5]};
    return true;
}

// Keys are parsed with base 0, so "16", "0x10" and "020" all mean implementation 16, and the whole
// key must be consumed. Values are hex, two digits a byte: "0aff" gives {0x0A, 0xFF}. Two keys for
// the same number leave the later one.
bool Reader::ReadPluginData(const Value& v, PluginData& out) {
    const Value* m = Member(v, "plugInData");
    if (m == nullptr) return true;
    if (!m->IsObject()) return Fail("\"plugInData\" must be an object");
    for (auto e = m->MemberBegin(); e != m->MemberEnd(); ++e) {
        const std::string key = e->name.GetString();
        char* end = nullptr;
        const unsigned long impl = std::strtoul(key.c_str(), &end, 0);
        if (end == key.c_str() || *end != '\0' || !e->value.IsString())
            return Fail("bad plug-in data entry \"" + key + "\"");
        const std::string_view hex(e->value.GetString(), e->value.GetStringLength());
        if (hex.size() % 2 != 0) return Fail("plug-in data \"" + key + "\" has an odd number of digits");
        std::vector<uint8_t> bytes(hex.size() / 2);
        for (size_t i = 0; i < bytes.size(); ++i) {
            unsigned int byte = 0;
            if (std::sscanf(std::string(hex.substr(2 * i, 2)).c_str(), "%2x", &byte) != 1)
                return Fail("plug-in data \"" + key + "\" is not hexadecimal");
            bytes[i] = static_cast<uint8_t>(byte);
        }
        out[static_cast<uint32_t>(impl)] = PluginBytes(bytes);
    }
    return true;
}

// An absent member answers kInvalidUID, meaning no swatch. A present one must name a swatch
// already read into swatches_.
UID Reader::SwatchNamed(const Value& v, const char* key) {
    const Value* m = Member(v, key);
    if (m == nullptr) return kInvalidUID;
    if (!m->IsString()) {
        Fail(std::string("\"") + key + "\" must name a swatch");
        return kInvalidUID;
    }
    auto it = swatches_.find(m->GetString());
    if (it == swatches_.end()) {
        Fail(std::string("unknown swatch \"") + m->GetString() + "\"");
        return kInvalidUID;
    }
    return it->second;
}

// At least one layer is required. Each name is checked against the layers already added to the
// root, so duplicates are caught in file order. The id the file gives is kept.
bool Reader::ReadLayers(const Value& list) {
    if (!list.IsArray() || list.Empty()) return Fail("\"layers\" must list at least one layer");
    for (const Value& v : list.GetArray()) {
        if (!v.IsObject()) return Fail("a layer must be an object");
        LayerRecord layer;
        layer.name = StringMember(v, "name");
        // StringMember answers a fallback on a wrong type, so the error must be checked before the
        // empty-name test, or that message would hide the real one.
        if (!error_.empty()) return false;
        if (layer.name.empty()) return Fail("a layer needs a name");
        // Spreads name their layers: two of one name would share one
        // layer's items.
        for (UID other : db_.Root().layers)
            if (db_.Get<LayerRecord>(other)->name == layer.name) return Fail("two layers are named \"" + layer.name + "\"");
        // Absent flags default to visible, unlocked, printable and not a guide layer.
        layer.visible = BoolMember(v, "visible", true);
        layer.locked = BoolMember(v, "locked", false);
        layer.printable = BoolMember(v, "printable", true);
        layer.guide = BoolMember(v, "guide", false);
        if (!error_.empty()) return false;
        const UID uid = db_.Create(kDocumentLayerBoss, layer, WantedId(v));
        db_.EditRoot().layers.push_back(uid);
    }
    return true;
}

// Placed content is a child item of its frame. Its index defaults to 1. A link creates a
// LinkRecord that points back at the content and is also listed in the root's links.
bool Reader::ReadContent(const Value& v, UID frame, UID& out) {
    if (!v.IsObject() || StringMember(v, "class") != "placed") return Fail("frame content must be of class \"placed\"");
    ItemRecord content;
    content.parent = frame;
    if (!ReadRect(v, "bounds", content.bounds, true) || !ReadMatrix(v, content.matrix)) return false;
    content.contentIndex = IntMember(v, "index", 1);
    const UID wanted = WantedId(v);
    if (!error_.empty()) return false;
    out = db_.Create(kPlacedContentBoss, content, wanted);
    if (const Value* link = Member(v, "link")) {
        if (!link->IsObject()) return Fail("\"link\" must be an object");
        const std::string file = StringMember(*link, "file");
        const UID linkWanted = WantedId(*link);
        if (!error_.empty()) return false;
        if (file.empty()) return Fail("a link needs a \"file\"");
        const UID linkUID = db_.Create(kLinkBoss, LinkRecord{out, file}, linkWanted);
        db_.Edit<ItemRecord>(out)->link = linkUID;
        db_.EditRoot().links.push_back(linkUID);
    }
    PluginData plugins;
    // Plug-in data is read only after the content record exists, because it is stored on that
    // record.
    if (!ReadPluginData(v, plugins)) return false;
    db_.EditRecord(out)->plugins = std::move(plugins);
    return true;
}

// A text frame gets one column that covers the frame's bounds, and a story bound to that column.
// The column's story is set once the story exists, because each record needs the other's UID.
bool Reader::ReadText(const Value& v, UID frame, ItemRecord& frameRecord) {
    ItemRecord column;
    column.parent = frame;
    column.bounds = frameRecord.bounds;
    const UID columnWanted = IdMember(v, "column");
    if (!error_.empty()) return false;
    // The new column is recorded in the caller's copy of the frame record; ReadItem takes the
    // children from that copy.
    const UID columnUID = db_.Create(kTextColumnBoss, column, columnWanted);
    frameRecord.children.push_back(columnUID);

    const Value* story = Member(v, "story");
    StoryRecord record;
    record.column = columnUID;
    UID storyWanted = kInvalidUID;
    const Value* inlines = nullptr;
    // Without "story" an empty story is still created, with a reader-chosen id.
    if (story != nullptr) {
        if (!story->IsObject()) return Fail("\"story\" must be an object");
        record.text = Utf8ToUtf16(StringMember(*story, "text"));
        storyWanted = WantedId(*story);
        inlines = Member(*story, "inlines");
        if (!error_.empty()) return false;
    }
    const UID storyUID = db_.Create(kStoryBoss, record, storyWanted);
    db_.Edit<ItemRecord>(columnUID)->story = storyUID;

    // The anchor characters in the text must match the inlines one for one, so text holding two
    // kAnchorChar needs exactly two inline entries; no anchors and no "inlines" is valid.
    size_t anchors = 0;
    for (char16_t c : record.text) anchors += c == kAnchorChar ? 1 : 0;
    const size_t given = inlines != nullptr && inlines->IsArray() ? inlines->Size() : 0;
    // This is checked after `given`, which counts 0 for a non-list; the explicit test gives the
    // clearer message.
    if (inlines != nullptr && !inlines->IsArray()) return Fail("\"inlines\" must be a list");
    if (anchors != given) return Fail("a story needs one inline frame per anchor character U+FFFC");
    std::vector<UID> inlineUIDs;
    for (rapidjson::SizeType i = 0; i < given; ++i) {
        const Value& entry = (*inlines)[i];
        if (!entry.IsObject()) return Fail("an inline must be an object");
        const Value* frameValue = Member(entry, "frame");
        if (frameValue == nullptr) return Fail("an inline needs a \"frame\"");
        // Each inline object sits in the column and carries the story; its frame is read
        // recursively as the inline's only child.
        ItemRecord inlineObject;
        inlineObject.parent = columnUID;
        inlineObject.story = storyUID;
        const UID inlineWanted = WantedId(entry);
        if (!error_.empty()) return false;
        const UID inlineUID = db_.Create(kInlineBoss, inlineObject, inlineWanted);
        UID child;
        if (!ReadItem(*frameValue, inlineUID, child)) return false;
        db_.Edit<ItemRecord>(inlineUID)->children.push_back(child);
        inlineUIDs.push_back(inlineUID);
    }
    db_.Edit<StoryRecord>(storyUID)->inlines = std::move(inlineUIDs);
    return true;
}

// An absent list adds nothing and is not an error; items are appended to `out` in file order.
bool Reader::ReadItemList(const Value& v, const char* key, UID parent, std::vector<UID>& out) {
    const Value* list = Member(v, key);
    if (list == nullptr) return true;
    if (!list->IsArray()) return Fail(std::string("\"") + key + "\" must be a list");
    for (const Value& e : list->GetArray()) {
        UID child;
        if (!ReadItem(e, parent, child)) return false;
        out.push_back(child);
    }
    return true;
}

// The class name is looked up in kItemClasses; an unknown name is an error. The item is created
// before its children so they can take its UID as parent. Groups read nested items, frames may
// hold placed content, and text frames get a column and story.
bool Reader::ReadItem(const Value& v, UID parent, UID& out) {
    if (!v.IsObject()) return Fail("an item must be an object");
    const std::string className = StringMember(v, "class");
    ClassID cls;
    for (const ItemClassName& c : kItemClasses)
        if (className == c.name) cls = c.cls;
    if (!cls.IsValid()) return Fail("unknown item class \"" + className + "\"");

    ItemRecord item;
    item.parent = parent;
    // Only groups may leave out "bounds".
    if (!ReadRect(v, "bounds", item.bounds, cls != kGroupItemBoss) || !ReadMatrix(v, item.matrix)) return false;
    item.fill = SwatchNamed(v, "fill");
    item.stroke = SwatchNamed(v, "stroke");
    if (!error_.empty()) return false;
    item.strokeWeight = NumberMember(v, "strokeWeight", 0);
    item.locked = BoolMember(v, "locked", false);
    item.masterItem = IdMember(v, "masterItem");
    const UID wanted = WantedId(v);
    if (!error_.empty()) return false;
    PluginData plugins;
    if (!ReadPluginData(v, plugins)) return false;

    // The item is created only after all its own members are read, so a bad member leaves no
    // half-read record behind.
    out = db_.Create(cls, item, wanted);
    db_.EditRecord(out)->plugins = std::move(plugins);
    std::vector<UID> children;
    if (cls == kGroupItemBoss) {
        if (!ReadItemList(v, "items", out, children)) return false;
    } else if (cls == kFrameItemBoss) {
        if (const Value* content = Member(v, "content")) {
            UID child;
            if (!ReadContent(*content, out, child)) return false;
            children.push_back(child);
        }
    } else if (cls == kTextFrameItemBoss) {
        // ReadText is given a copy, and only its children are taken back; the record is written
        // once, through the fresh Edit below.
        ItemRecord& record = *db_.Edit<ItemRecord>(out);
        ItemRecord copy = record;
        if (!ReadText(v, out, copy)) return false;
        children = copy.children;
    }
    db_.Edit<ItemRecord>(out)->children = std::move(children);
    return true;
}

// Without "bounds", pages sit side by side at their position in the spread. With pageSize (612,
// 792) the third page (position 2) gets PMRect(1224, 0, 1836, 792). "masterPage" defaults to 0.
bool Reader::ReadPage(const Value& v, UID spread, int32_t position, UID& out) {
    if (!v.IsObject()) return Fail("a page must be an object");
    PageRecord page;
    page.spread = spread;
    const PMPoint size = db_.Workspace().pageSize;
    page.bounds = PMRect(position * size.x, 0, (position + 1) * size.x, size.y);
    if (!ReadRect(v, "bounds", page.bounds, false)) return false;
    page.masterPage = IntMember(v, "masterPage", 0);
    if (const Value* m = Member(v, "overridden")) {
        if (!m->IsArray()) return Fail("\"overridden\" must be a list of ids");
        for (const Value& e : m->GetArray()) {
            if (!e.IsUint()) return Fail("\"overridden\" must be a list of ids");
            page.overridden.push_back(UID{e.GetUint()});
        }
    }
    const std::string master = StringMember(v, "master");
    const UID wanted = WantedId(v);
    if (!error_.empty()) return false;
    out = db_.Create(kPageBoss, page, wanted);
    // The master is left unresolved here and checked in ResolveMasters, once every spread is read.
    if (!master.empty()) pendingMasters_.push_back({out, master});
    return true;
}

// Master spreads need a name, which is registered in masters_. Every spread needs at least one
// page. It gets exactly one spread layer per document layer, in the document's layer order.
bool Reader::ReadSpread(const Value& v, bool master, UID& out) {
    if (!v.IsObject()) return Fail("a spread must be an object");
    SpreadRecord spread;
    if (master) {
        spread.name = StringMember(v, "name");
        if (!error_.empty()) return false;
        if (spread.name.empty()) return Fail("a master spread needs a name");
    }
    const UID wanted = WantedId(v);
    if (!error_.empty()) return false;
    out = db_.Create(master ? kMasterSpreadBoss : kSpreadBoss, spread, wanted);
    if (master) masters_[spread.name] = out;
    PluginData plugins;
    if (!ReadPluginData(v, plugins)) return false;
    db_.EditRecord(out)->plugins = std::move(plugins);

    const Value* pages = Member(v, "pages");
    // Plug-in data and the spread record are already in the database when this fails, as with
    // every failure here.
    if (pages == nullptr || !pages->IsArray() || pages->Empty()) return Fail("a spread needs at least one page");
    std::vector<UID> pageUIDs;
    for (rapidjson::SizeType i = 0; i < pages->Size(); ++i) {
        UID page;
        if (!ReadPage((*pages)[i], out, static_cast<int32_t>(i), page)) return false;
        pageUIDs.push_back(page);
    }

    // One spread layer per document layer, in layer-list order; the file
    // names the ones that hold items (or gives their ids).
    const Value* layers = Member(v, "layers");
    if (layers != nullptr && !layers->IsArray()) return Fail("a spread's \"layers\" must be a list");
    // Each entry names one document layer, at most once, so no entry's items
    // are dropped and none are read twice.
    std::map<std::string, const Value*> entries;
    if (layers != nullptr)
        for (const Value& e : layers->GetArray()) {
            if (!e.IsObject()) return Fail("an entry of a spread's \"layers\" must be an object");
            const Value* name = Member(e, "layer");
            if (name == nullptr || !name->IsString()) return Fail("\"layer\" must name a layer");
            const std::string layerName(name->GetString(), name->GetStringLength());
            bool known = false;
            for (UID docLayer : db_.Root().layers) known = known || db_.Get<LayerRecord>(docLayer)->name == layerName;
            if (!known) return Fail("a spread names the unknown layer \"" + layerName + "\"");
            if (!entries.emplace(layerName, &e).second) return Fail("a spread names the layer \"" + layerName + "\" twice");
        }
    std::vector<UID> spreadLayers;
    // Layers the file does not name still get a spread layer, with no items and a reader-chosen
    // id.
    for (UID docLayer : db_.Root().layers) {
        const auto found = entries.find(db_.Get<LayerRecord>(docLayer)->name);
        const Value* entry = found != entries.end() ? found->second : nullptr;
        const UID layerWanted = entry != nullptr ? WantedId(*entry) : kInvalidUID;
        if (!error_.empty()) return false;
        const UID layerUID = db_.Create(kSpreadLayerBoss, SpreadLayerRecord{out, docLayer, {}}, layerWanted);
        std::vector<UID> children;
        if (entry != nullptr && !ReadItemList(*entry, "items", layerUID, children)) return false;
        db_.Edit<SpreadLayerRecord>(layerUID)->children = std::move(children);
        spreadLayers.push_back(layerUID);
    }
    // Pages and layers are stored on the spread only after every child has been read.
    SpreadRecord& record = *db_.Edit<SpreadRecord>(out);
    record.pages = std::move(pageUIDs);
    record.layers = std::move(spreadLayers);
    return true;
}

// Runs after all spreads are read; a name that matches no master spread fails the whole read.
bool Reader::ResolveMasters() {
    for (const PendingMaster& p : pendingMasters_) {
        auto it = masters_.find(p.name);
        if (it == masters_.end()) return Fail("unknown master spread \"" + p.name + "\"");
        db_.Edit<PageRecord>(p.page)->master = it->second;
    }
    return true;
}

// Steps run in this order: check format and version, reserve the file's ids, then create the root
// and workspace at their fixed UIDs. Swatches come next, then layers, master spreads and spreads,
// with master references resolved last. Later steps look up what the earlier ones made.
bool Reader::Read(const Value& root) {
    if (!root.IsObject()) return Fail("a document must be a JSON object");
    if (StringMember(root, "format") != kFormatName) return Fail(std::string("\"format\" must be \"") + kFormatName + "\"");
    if (NumberMember(root, "version", 0) != kFormatVersion) return Fail("unsupported \"version\"");
    // Reserving up to the largest file id, for example 41 when the largest is 40, keeps the
    // reader's own numbering clear of any id the file names.
    db_.ReserveUIDs(MaxId(root) + 1);

    RootRecord rootRecord;
    // A file without "name" opens as "Untitled.lyt".
    rootRecord.name = StringMember(root, "name", "Untitled.lyt");
    if (!error_.empty()) return false;
    rootRecord.workspace = DocumentDatabase::kWorkspaceUID;
    db_.Create(kDocBoss, rootRecord, DocumentDatabase::kRootUID);
    PluginData plugins;
    if (!ReadPluginData(root, plugins)) return false;
    db_.EditRecord(DocumentDatabase::kRootUID)->plugins = std::move(plugins);

    WorkspaceRecord workspace;
    // The page size must exist and be positive, because ReadPage derives each page's default
    // bounds from it.
    const Value* pageSize = Member(root, "pageSize");
    if (pageSize == nullptr || !pageSize->IsArray() || pageSize->Size() != 2 || !(*pageSize)[0].IsNumber() ||
        !(*pageSize)[1].IsNumber() || (*pageSize)[0].GetDouble() <= 0 || (*pageSize)[1].GetDouble() <= 0)
        return Fail("\"pageSize\" needs a positive width and height");
    workspace.pageSize = PMPoint{(*pageSize)[0].GetDouble(), (*pageSize)[1].GetDouble()};
    db_.Create(kDocWorkspaceBoss, workspace, DocumentDatabase::kWorkspaceUID);

    std::vector<SwatchRecord> swatches;
    std::string swatchError;
    if (!ReadSwatches(Member(root, "swatches"), swatches, &swatchError)) return Fail(swatchError);
    for (SwatchRecord& swatch : swatches) {
        const std::string name = swatch.name;
        // Swatches get no id from the file; if two share a name, emplace keeps the first UID in
        // swatches_.
        const UID uid = db_.Create(kSwatchBoss, std::move(swatch));
        swatches_.emplace(name, uid);
        db_.Edit<WorkspaceRecord>(DocumentDatabase::kWorkspaceUID)->swatches.push_back(uid);
    }

    const Value* layers = Member(root, "layers");
    if (layers == nullptr) return Fail("missing \"layers\"");
    if (!ReadLayers(*layers)) return false;

    // Master spreads are read first and may be absent; ordinary spreads must be present and be a
    // list.
    for (const char* key : {"masterSpreads", "spreads"}) {
        const bool master = std::string_view(key) == "masterSpreads";
        const Value* list = Member(root, key);
        if (list == nullptr && master) continue;
        if (list == nullptr || !list->IsArray()) return Fail(std::string("\"") + key + "\" must be a list");
        for (const Value& v : list->GetArray()) {
            UID spread;
            if (!ReadSpread(v, master, spread)) return false;
            (master ? db_.EditRoot().masters : db_.EditRoot().spreads).push_back(spread);
        }
    }
    if (!error_.empty()) return false;
    if (db_.Root().spreads.empty()) return Fail("a document needs at least one spread");
    // The objects numbered here are written with their ids, so those ids
    // too must be ones a file may give (swatches are written by name).
    const auto& records = db_.Records();
    // Any record above kLargestFileId, apart from swatches, means the reader's own numbering ran
    // past what a file may hold. A file using id 0x7FFFFFFF itself leaves no room at all.
    for (auto it = records.upper_bound(UID{kLargestFileId}); it != records.end(); ++it)
        if (it->second.cls != kSwatchBoss)
            return Fail("the file's ids leave no room to number the objects that have none");
    return ResolveMasters();
}

}  // namespace

// Parses with comments, trailing commas and encoding checks allowed, then runs the Reader. On
// failure the message goes to `error` when it is non-null, and `db` keeps whatever records were
// made before the failure.
bool ReadDocumentJson(std::string_view text, DocumentDatabase& db, std::string* error) {
    rapidjson::Document json;
    // Full precision: a coordinate must read back as the very number written.
    constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;
    std::string parseError;
    if (!ParseJsonWithinNesting<kFlags>(text, json, parseError)) {
        if (error != nullptr) *error = std::move(parseError);
        return false;
    }
    Reader reader(db);
    const bool ok = reader.Read(json);
    if (!ok && error != nullptr) *error = reader.Error();
    return ok;
}

}  // namespace host::doc
