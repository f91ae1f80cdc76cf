// Writes a document as a document file.
#include "document_file.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "document_database.h"
#include "document_file_format.h"
#include "swatch_json.h"
#include "host/host_ids.h"
#include "host/pm_string.h"
#include "host/text_model.h"

namespace host::doc {
namespace {

// ASCII output: characters beyond ASCII, the anchor character U+FFFC above all,
// are written as \uXXXX escapes and stay visible in any editor.
using Writer = DocumentJsonWriter;

// Serializes the whole database as one nested JSON object through the writer. Each helper writes a
// key and then its value, so helpers may only be called while an object is open. The class keeps
// references only, so both the database and the writer must outlive it.
class DocWriter {
public:
    DocWriter(const DocumentDatabase& db, Writer& w) : db_(db), w_(w) {}
    void Write();

private:
    void Key(const char* k) { w_.Key(k); }
    void String(const std::string& s) { w_.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }
    // Whole numbers below 1e15 in magnitude are written as integers, and everything else is
    // written as a double. For example, 12.0 becomes 12, while 12.5, NaN and infinities go to
    // Double. The bound keeps the int64 cast in range and stays below 2^53, where a double stops
    // holding every integer exactly.
    void Number(double v) {
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            w_.Int64(static_cast<int64_t>(v));
        else
            w_.Double(v);
    }
    void Id(UID uid) {
        Key("id");
        w_.Uint(uid.Get());
    }
    void Rect(const char* key, const PMRect& r) {
        Key(key);
        w_.StartArray();
        // The four numbers are written in the fixed order left, top, right, bottom.
        for (double v : {r.Left(), r.Top(), r.Right(), r.Bottom()}) Number(v);
        w_.EndArray();
    }
    void Matrix(const PMMatrix& m) {
        // An identity matrix writes nothing at all, so a missing "matrix" key means identity.
        if (m.IsIdentity()) return;
        Key("matrix");
        w_.StartArray();
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) Number(v);
        w_.EndArray();
    }
    void Plugins(const PluginData& data) {
        // Each entry's key is the implementation ID in uppercase hex with a 0x prefix, and its
        // value is the bytes as lowercase hex, two digits per byte. For example, impl 0x7401 with
        // bytes {0x0A, 0xFF} gives "0x7401": "0aff". An empty map writes no key at all.
        if (data.empty()) return;
        Key("plugInData");
        w_.StartObject();
        for (const auto& [impl, bytes] : data) {
            // Sixteen characters hold "0x", up to eight hex digits and the terminating NUL.
            char key[16];
            std::snprintf(key, sizeof key, "0x%" PRIX32, impl);
            Key(key);
            std::string hex;
            hex.reserve(bytes.size() * 2);
            static constexpr char kDigits[] = "0123456789abcdef";
            for (uint8_t b : bytes) {
                hex += kDigits[b >> 4];
                hex += kDigits[b & 15];
            }
            String(hex);
        }
        w_.EndObject();
    }
    void Swatch(const char* key, UID uid) {
        // Swatches are written by name rather than UID. A UID that resolves to no SwatchRecord
        // drops the key entirely.
        const SwatchRecord* s = db_.Get<SwatchRecord>(uid);
        if (s == nullptr) return;
        Key(key);
        String(s->name);
    }
    void Spread(UID uid);
    void Item(UID uid);

    const DocumentDatabase& db_;
    Writer& w_;
};

void DocWriter::Item(UID uid) {
    // Both lookups are dereferenced unchecked, so uid must exist and hold an ItemRecord; otherwise
    // std::get throws std::bad_variant_access. The function recurses for group children and for
    // inline frames.
    const ObjectRecord& record = *db_.Find(uid);
    const ItemRecord& item = std::get<ItemRecord>(record.data);
    w_.StartObject();
    Id(uid);
    Key("class");
    // The class name is found by matching the record's ClassID against kItemClasses.
    for (const ItemClassName& c : kItemClasses)
        if (c.cls == record.cls) w_.String(c.name);
    // Groups carry no bounds of their own; their extent comes from their children.
    if (record.cls != kGroupItemBoss) Rect("bounds", item.bounds);
    Matrix(item.matrix);
    Swatch("fill", item.fill);
    Swatch("stroke", item.stroke);
    // A zero stroke weight, an unlocked state and an invalid master item are all left out, so only
    // values that differ from these are written.
    if (item.strokeWeight != 0) {
        Key("strokeWeight");
        Number(item.strokeWeight);
    }
    if (item.locked) {
        Key("locked");
        w_.Bool(true);
    }
    if (item.masterItem.IsValid()) {
        Key("masterItem");
        w_.Uint(item.masterItem.Get());
    }
    // A group writes every child as a full nested item. A graphic frame writes only its first
    // child, as a "placed" content object. A text frame writes its first child as a column UID
    // together with that column's story.
    if (record.cls == kGroupItemBoss) {
        Key("items");
        w_.StartArray();
        for (UID child : item.children) Item(child);
        w_.EndArray();
    } else if (record.cls == kFrameItemBoss && !item.children.empty()) {
        const UID contentUID = item.children.front();
        const ObjectRecord& contentRecord = *db_.Find(contentUID);
        const ItemRecord& content = std::get<ItemRecord>(contentRecord.data);
        Key("content");
        w_.StartObject();
        Id(contentUID);
        Key("class");
        w_.String("placed");
        Rect("bounds", content.bounds);
        Matrix(content.matrix);
        // An index of 1 is left out, so an absent "index" stands for 1.
        if (content.contentIndex != 1) {
            Key("index");
            w_.Int(content.contentIndex);
        }
        if (const LinkRecord* link = db_.Get<LinkRecord>(content.link)) {
            Key("link");
            w_.StartObject();
            Id(content.link);
            Key("file");
            String(link->path);
            w_.EndObject();
        }
        // The content's own plugin data goes inside "content", while the frame's plugin data is
        // written after the branch at the end of the item.
        Plugins(contentRecord.plugins);
        w_.EndObject();
    } else if (record.cls == kTextFrameItemBoss && !item.children.empty()) {
        const UID columnUID = item.children.front();
        const ItemRecord& column = *db_.Get<ItemRecord>(columnUID);
        Key("column");
        w_.Uint(columnUID.Get());
        if (const StoryRecord* story = db_.Get<StoryRecord>(column.story)) {
            Key("story");
            w_.StartObject();
            Id(column.story);
            Key("text");
            // Story text is stored as UTF-16 and converted to UTF-8 here. The ASCII writer then
            // escapes anything outside ASCII.
            String(Utf16ToUtf8(story->text));
            if (!story->inlines.empty()) {
                Key("inlines");
                w_.StartArray();
                for (UID inlineUID : story->inlines) {
                    w_.StartObject();
                    Id(inlineUID);
                    const ItemRecord& inlineObject = *db_.Get<ItemRecord>(inlineUID);
                    // An inline object without a child writes only its id.
                    if (!inlineObject.children.empty()) {
                        Key("frame");
                        Item(inlineObject.children.front());
                    }
                    w_.EndObject();
                }
                w_.EndArray();
            }
            w_.EndObject();
        }
    }
    Plugins(record.plugins);
    w_.EndObject();
}

void DocWriter::Spread(UID uid) {
    // Spreads and master spreads share this layout, and only master spreads add "name".
    const ObjectRecord& record = *db_.Find(uid);
    const SpreadRecord& spread = std::get<SpreadRecord>(record.data);
    w_.StartObject();
    Id(uid);
    if (record.cls == kMasterSpreadBoss) {
        Key("name");
        String(spread.name);
    }
    Key("pages");
    w_.StartArray();
    for (UID pageUID : spread.pages) {
        const PageRecord& page = *db_.Get<PageRecord>(pageUID);
        w_.StartObject();
        Id(pageUID);
        Rect("bounds", page.bounds);
        // A page with no resolvable master gets neither "master" nor "masterPage". The master is
        // identified by its spread's name, not by UID.
        if (const SpreadRecord* master = db_.Get<SpreadRecord>(page.master)) {
            Key("master");
            String(master->name);
            Key("masterPage");
            w_.Int(page.masterPage);
        }
        if (!page.overridden.empty()) {
            Key("overridden");
            w_.StartArray();
            for (UID o : page.overridden) w_.Uint(o.Get());
            w_.EndArray();
        }
        w_.EndObject();
    }
    w_.EndArray();
    Key("layers");
    w_.StartArray();
    for (UID layerUID : spread.layers) {
        const SpreadLayerRecord& layer = *db_.Get<SpreadLayerRecord>(layerUID);
        w_.StartObject();
        Id(layerUID);
        Key("layer");
        // The layer's name is read from the document-level LayerRecord, which must exist.
        String(db_.Get<LayerRecord>(layer.layer)->name);
        Key("items");
        w_.StartArray();
        for (UID child : layer.children) Item(child);
        w_.EndArray();
        w_.EndObject();
    }
    w_.EndArray();
    Plugins(record.plugins);
    w_.EndObject();
}

void DocWriter::Write() {
    // The top-level key order is format, version, name, pageSize, swatches, layers, masterSpreads,
    // spreads and then plugInData, with master spreads written before ordinary spreads.
    const RootRecord& root = db_.Root();
    const WorkspaceRecord& workspace = db_.Workspace();
    w_.StartObject();
    Key("format");
    w_.String(kFormatName);
    Key("version");
    w_.Int(kFormatVersion);
    Key("name");
    String(root.name);
    Key("pageSize");
    w_.StartArray();
    Number(workspace.pageSize.x);
    Number(workspace.pageSize.y);
    w_.EndArray();
    Key("swatches");
    w_.StartArray();
    // Each swatch UID in the workspace must resolve; the object body is written by WriteSwatch.
    for (UID s : workspace.swatches) WriteSwatch(w_, *db_.Get<SwatchRecord>(s));
    w_.EndArray();
    Key("layers");
    w_.StartArray();
    for (UID uid : root.layers) {
        const LayerRecord& layer = *db_.Get<LayerRecord>(uid);
        w_.StartObject();
        Id(uid);
        Key("name");
        String(layer.name);
        Key("visible");
        w_.Bool(layer.visible);
        Key("locked");
        w_.Bool(layer.locked);
        Key("printable");
        w_.Bool(layer.printable);
        Key("guide");
        w_.Bool(layer.guide);
        w_.EndObject();
    }
    w_.EndArray();
    Key("masterSpreads");
    w_.StartArray();
    for (UID uid : root.masters) Spread(uid);
    w_.EndArray();
    Key("spreads");
    w_.StartArray();
    for (UID uid : root.spreads) Spread(uid);
    w_.EndArray();
    // The root's plugin data is taken from the root UID's ObjectRecord, not from RootRecord.
    Plugins(db_.Find(DocumentDatabase::kRootUID)->plugins);
    w_.EndObject();
}

}  // namespace

std::string WriteDocumentJson(DocumentDatabase& db) {
    // Plugin data is stored into the records first so that Plugins() writes current data; this
    // step is why the database is taken as non-const.
    db.StorePluginData();
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 2);
    // Arrays are kept on one line, so rects and matrices stay compact while objects are indented
    // by two spaces.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    DocWriter(db, writer).Write();
    std::string text(buffer.GetString(), buffer.GetSize());
    text += '\n';
    return text;
}

}  // namespace host::doc
