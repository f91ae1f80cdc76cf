// The value data of a document's objects, one record per UID. Everything a
// document is lives here (apart from the plug-ins' own objects on its
// bosses), so a copy of a record is a complete snapshot of that object: the
// journal of a command sequence and the document file both work on records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/ids.h"
#include "host/pm_matrix.h"
#include "host/pm_rect.h"
#include "host/uid.h"

namespace host::doc {

// The document (class kDocBoss, UID 1).
struct RootRecord {
    std::string name;
    UID workspace;
    std::vector<UID> spreads;
    std::vector<UID> masters;
    std::vector<UID> layers;  // back to front
    std::vector<UID> links;
};

// The document's workspace (kDocWorkspaceBoss, UID 2): page set-up and swatches.
struct WorkspaceRecord {
    PMPoint pageSize;
    std::vector<UID> swatches;
};

// A spread or master spread.
struct SpreadRecord {
    std::string name;            // master spreads only
    std::vector<UID> pages;      // left to right
    std::vector<UID> layers;     // spread layers, one per document layer, in layer-list order
};

struct PageRecord {
    UID spread;
    PMRect bounds;               // in spread coordinates
    UID master;                  // master spread, kInvalidUID for none
    int32_t masterPage = 0;      // page of the master spread behind this page
    std::vector<UID> overridden; // master items that no longer show on this page
};

struct LayerRecord {
    std::string name;
    bool visible = true;
    bool locked = false;
    bool printable = true;
    bool guide = false;
};

struct SpreadLayerRecord {
    UID spread;
    UID layer;
    std::vector<UID> children;   // back to front
};

// A page item, a text column or an inline object.
struct ItemRecord {
    UID parent;                  // spread layer, group, frame, text frame, or the column of an inline's story
    std::vector<UID> children;   // back to front
    PMRect bounds;               // inner space
    PMMatrix matrix;             // inner space to the parent's
    UID fill;
    UID stroke;
    double strokeWeight = 0;
    bool locked = false;         // item state 11289
    int32_t contentIndex = 1;    // placed content: page or index within the file
    UID link;                    // placed content
    UID story;                   // text column: the story it shows; inline object: its story
    UID masterItem;              // a page item made by overriding a master item
};

// Text without its end-of-story character; `inlines` are the inline objects
// in the order of the anchor characters in the text.
struct StoryRecord {
    std::u16string text;
    std::vector<UID> inlines;
    UID column;
};

// A link and its file resource in one object.
struct LinkRecord {
    UID object;
    std::string path;            // as written: relative paths are relative to the document's folder
};

// A swatch: its name and its colour, CMYK or RGB (each value 0-1). The
// built-ins "None", "Paper", "Black" and "Registration" may have neither.
struct SwatchRecord {
    std::string name;
    std::vector<double> cmyk;  // 4 values or none
    std::vector<double> rgb;   // 3 values or none
};

using Payload = std::variant<RootRecord, WorkspaceRecord, SpreadRecord, PageRecord, LayerRecord, SpreadLayerRecord,
                             ItemRecord, StoryRecord, LinkRecord, SwatchRecord>;

// One plug-in object's data in the form its read/write operation streams.
// The bytes never change once made, so copies share them: every merged
// record copies a tagged template item, whose object streams the same bytes
// record after record, and a journal copies the records it keeps.
class PluginBytes {
public:
    PluginBytes() = default;
    explicit PluginBytes(std::span<const uint8_t> bytes)
        : block_(bytes.empty() ? nullptr : std::make_shared_for_overwrite<uint8_t[]>(bytes.size())),
          size_(bytes.size()) {
        if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
    }

    const uint8_t* begin() const { return block_.get(); }
    const uint8_t* end() const { return block_.get() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    operator std::span<const uint8_t>() const { return {begin(), size_}; }
    friend bool operator==(const PluginBytes& a, const PluginBytes& b) {
        return a.block_ == b.block_ ? a.size_ == b.size_ : std::ranges::equal(a, b);
    }

private:
    std::shared_ptr<uint8_t[]> block_;
    size_t size_ = 0;
};

// Plug-ins' persistent data of an object, by implementation ID.
using PluginData = std::map<uint32_t, PluginBytes>;

struct ObjectRecord {
    // Spelled out rather than left to aggregate initialisation from
    // parentheses, which not every compiler the project builds with accepts:
    // the record map makes each record in its node from these three parts.
    ObjectRecord(ClassID c, Payload&& d, PluginData&& p) : cls(c), data(std::move(d)), plugins(std::move(p)) {}

    ClassID cls;
    Payload data;
    PluginData plugins;
};

}  // namespace host::doc
