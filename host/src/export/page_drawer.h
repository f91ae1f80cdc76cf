// Draws one page of a document as PostScript: master items, then the
// spread's items layer by layer, back to front, clipped to the output area,
// with the draw events around each object.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "../documents/document_database.h"
#include "../host_internal.h"
#include "host/pm_matrix.h"
#include "ps_stream.h"

namespace host::exp {

class PageDrawer {
public:
    // `timeCallbacks`: whether the handlers' calls are timed (the export's answer).
    PageDrawer(const doc::DocumentDatabase& db, PSStream& out, std::vector<std::string>& warnings, bool timeCallbacks)
        : db_(db), out_(out), warnings_(warnings), timeCallbacks_(timeCallbacks) {}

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
    // True when a handler of the object event asked not to draw the object.
    bool ObjectEventSuppresses(UID object);
    void NotifyEvent(int32_t event, UID object);
    void Concat(const PMMatrix& m);
    // Sets the swatch's colour; false for "None" or an unknown swatch.
    bool SetColour(UID swatch);

    const doc::DocumentDatabase& db_;
    PSStream& out_;
    std::vector<std::string>& warnings_;
    const bool timeCallbacks_;
    // The handlers of each of the page's four events, in registration order:
    // every object dispatches two events, and each would otherwise walk the
    // registrations of all four.
    static constexpr size_t kPageEvents = 4;
    using PageHandlers = std::array<std::vector<IDrwEvtHandler*>, kPageEvents>;
    PageHandlers handlers_;
    // The handlers of `event` on this page; none for an event of no page.
    std::span<IDrwEvtHandler* const> HandlersOf(int32_t event) const;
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
