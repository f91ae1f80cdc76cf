// Draws one page of a document as PostScript: master items, then the
// spread's items layer by layer, back to front, clipped to the output area,
// with the draw events around each object.
#pragma once

#include <string>
#include <vector>

#include "../documents/document_database.h"
#include "../host_internal.h"
#include "host/pm_matrix.h"
#include "ps_stream.h"

namespace host::exp {

class PageDrawer {
public:
    PageDrawer(const doc::DocumentDatabase& db, PSStream& out, std::vector<std::string>& warnings)
        : db_(db), out_(out), warnings_(warnings) {}

    // `area` is in the page's spread coordinates; the output's origin is its
    // lower-left corner, with the y axis up.
    void DrawPage(UID page, const PMRect& area);

private:
    // The items the page's master spread lends it (`area` as DrawPage's).
    void DrawMasterItems(const doc::PageRecord& page, const PMRect& area);
    void DrawItem(UID item, const PMMatrix& toSpread);
    void DrawFrame(const doc::ItemRecord& record, const PMMatrix& toSpread, bool suppressed);
    void DrawTextColumn(const doc::ItemRecord& record, const PMMatrix& toSpread, bool suppressed);
    void DrawPlaced(const doc::ItemRecord& record, const PMMatrix& toSpread);
    // Makes the item's inner space current (from the page's space).
    void Place(const PMMatrix& toSpread);
    // Calls the page's handlers of `event` in their registration order. For
    // the object event, true as soon as one asks not to draw the object (the
    // handlers after it are not called).
    bool Dispatch(int32_t event, UID object);
    void Concat(const PMMatrix& m);
    // Sets the swatch's colour; false for "None" or an unknown swatch.
    bool SetColour(UID swatch);

    const doc::DocumentDatabase& db_;
    PSStream& out_;
    std::vector<std::string>& warnings_;
    // The draw handlers as the page found them when it started.
    std::vector<DrawHandlerRegistration> handlers_;
};

// Splits a story into the lines a Courier 10/12 frame of that width shows:
// paragraphs at "\r", words wrapped, over-long words broken, anchors left
// out; Latin-1 bytes, "?" for any other character.
std::vector<std::string> LayoutStory(const std::u16string& text, double width, double height);

// Text metrics of the host's one output font.
inline constexpr double kTextSize = 10;
inline constexpr double kTextLeading = 12;
// Courier's advance is 0.6 em for every character.
inline constexpr double kTextAdvance = 0.6 * kTextSize;

}  // namespace host::exp
