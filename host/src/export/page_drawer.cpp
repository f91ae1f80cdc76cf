#include "page_drawer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../boss.h"
#include "../documents/model_queries.h"
#include "../host_internal.h"
#include "callback_timer.h"
#include "host/alert.h"
#include "host/draw_events.h"
#include "placed_content.h"

namespace host::exp {
namespace {

constexpr char16_t kAnchorChar = u'\uFFFC';
constexpr char16_t kParagraphEnd = u'\r';

bool IsDrawnLayer(const doc::LayerRecord* layer) {
    return layer != nullptr && layer->visible && layer->printable && !layer->guide;
}

// The Latin-1 form of a story: anchors left out, a surrogate pair one "?",
// "?" for any other character beyond Latin-1. Only a story's return stays a
// return, so its paragraphs split as the story's do.
class Latin1Story {
public:
    explicit Latin1Story(const std::u16string& text) {
        text_.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c < 0x100) {
                text_ += static_cast<char>(c);
                continue;
            }
            if (c == kAnchorChar) continue;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            text_ += '?';
        }
    }
    std::string_view Text() const { return text_; }

private:
    std::string text_;
};

// Sets a story as LayoutStory does, handing each line to `emit` with its
// index; the lines are views into the story's Latin-1 form, valid during
// the call.
template <class Emit>
void SetStory(const std::u16string& text, double width, double height, Emit&& emit) {
    // A frame cannot show more characters or lines than a story holds, so
    // counts are capped before they become integers.
    const double cap = static_cast<double>(text.size()) + 1;
    const size_t perLine = width >= kTextAdvance ? static_cast<size_t>(std::min(width / kTextAdvance, cap)) : 0;
    const size_t maxLines =
        height >= kTextSize ? static_cast<size_t>(std::min((height - kTextSize) / kTextLeading, cap)) + 1 : 0;
    if (perLine == 0 || maxLines == 0) return;
    size_t count = 0;
    const auto flushParagraph = [&](std::string_view p) {
        if (p.empty()) {
            emit(count++, std::string_view());
            return;
        }
        size_t pos = 0;
        while (pos < p.size() && count < maxLines) {
            size_t end = std::min(p.size(), pos + perLine);
            if (end < p.size()) {
                const size_t space = p.rfind(' ', end);
                if (space != std::string_view::npos && space > pos) end = space;  // wrap at the last word that fits
            }
            emit(count++, p.substr(pos, end - pos));
            pos = end;
            while (pos < p.size() && p[pos] == ' ') ++pos;
        }
    };
    // Anchors and the second halves of surrogate pairs take no room. The last
    // paragraph is set when it holds anything or is the story's only one.
    const Latin1Story latin1(text);
    const std::string_view story = latin1.Text();
    size_t start = 0;
    while (count < maxLines) {
        const size_t end = story.find(static_cast<char>(kParagraphEnd), start);
        if (end == std::string_view::npos) {
            if (start < story.size() || start == 0) flushParagraph(story.substr(start));
            break;
        }
        flushParagraph(story.substr(start, end - start));
        start = end + 1;
    }
}

// Whether bounds reach into an area by more than an edge; a frame without
// height (or width) lying inside reaches in.
bool ReachesInto(const PMRect& bounds, const PMRect& area) {
    return bounds.Left() < area.Right() && bounds.Right() > area.Left() && bounds.Top() < area.Bottom() &&
           bounds.Bottom() > area.Top();
}

}  // namespace

std::vector<std::string> LayoutStory(const std::u16string& text, double width, double height) {
    std::vector<std::string> lines;
    SetStory(text, width, height, [&](size_t, std::string_view line) { lines.emplace_back(line); });
    return lines;
}

bool PageDrawer::Dispatch(int32_t event, UID object) {
    // The object's boss is looked up only for an event some handler takes.
    DrawEventData data{};
    bool found = false;
    for (const DrawHandlerRegistration& r : handlers_) {
        if (r.eventType != event || r.handler == nullptr) continue;
        if (!found) data = {db_.BossOf(object), kDrawFlagOutput}, found = true;
        CallbackTimer timer;
        if (r.handler->HandleDrawEvent(event, &data) != 0 && event == kDrawObjectEvent) return true;
    }
    return false;
}

void PageDrawer::Concat(const PMMatrix& m) {
    std::string line(1, '[');
    for (const double value : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
        line += PSNumber(value);
        line += ' ';
    }
    line.back() = ']';
    line += " concat";
    out_.Line(line);
}

bool PageDrawer::SetColour(UID swatch) {
    const doc::SwatchRecord* s = db_.Get<doc::SwatchRecord>(swatch);
    if (s == nullptr) return false;
    const auto components = [&](const std::vector<double>& values, std::string_view op) {
        for (const double v : values) out_.Number(v), out_.Write(" ");
        out_.Write(op);
        out_.Write("\n");
        return true;
    };
    if (s->cmyk.size() == 4) return components(s->cmyk, "setcmykcolor");
    if (s->rgb.size() == 3) return components(s->rgb, "setrgbcolor");
    if (s->name == "Paper") return out_.Line("1 setgray"), true;
    if (s->name == "Black") return out_.Line("0 0 0 1 setcmykcolor"), true;
    if (s->name == "Registration") return out_.Line("1 1 1 1 setcmykcolor"), true;
    return false;  // "None"
}

void PageDrawer::DrawPage(UID page, const PMRect& area) {
    const doc::PageRecord* pageRecord = db_.Get<doc::PageRecord>(page);
    if (pageRecord == nullptr) return;
    // The handlers of the page as they were when it started: one that
    // unregisters while it runs does not disturb the dispatch.
    handlers_ = Host::Current()->impl().drawHandlers;
    Dispatch(kDrawPageStartEvent, page);
    out_.Line("gsave");
    // Spread coordinates (y down) onto the output's (origin at the area's lower-left, y up).
    Concat({1, 0, 0, -1, -area.Left(), area.Bottom()});
    out_.Line("/VdpPageMatrix matrix currentmatrix def");
    WriteRectPath(out_, area);
    out_.Line("clip newpath");

    DrawMasterItems(*pageRecord, area);
    const doc::SpreadRecord* spread = db_.Get<doc::SpreadRecord>(pageRecord->spread);
    if (spread != nullptr) {
        for (UID spreadLayer : spread->layers) {
            const auto* sl = db_.Get<doc::SpreadLayerRecord>(spreadLayer);
            if (sl == nullptr || !IsDrawnLayer(db_.Get<doc::LayerRecord>(sl->layer))) continue;
            for (UID item : sl->children) DrawItem(item, doc::InnerToAncestor(db_, item, kInvalidUID));
        }
    }
    out_.Line("grestore");
    Dispatch(kDrawPageEndEvent, page);
}

void PageDrawer::DrawMasterItems(const doc::PageRecord& page, const PMRect& area) {
    const doc::SpreadRecord* master = db_.Get<doc::SpreadRecord>(page.master);
    const UID masterPage = master != nullptr && page.masterPage >= 0 &&
                                   page.masterPage < static_cast<int32_t>(master->pages.size())
                               ? master->pages[static_cast<size_t>(page.masterPage)]
                               : kInvalidUID;
    // A master spread whose entry names no page has no items to lend.
    const doc::PageRecord* mp = db_.Get<doc::PageRecord>(masterPage);
    if (mp == nullptr) return;
    // The page shows its master page's place in the master spread: an item
    // of another master page that reaches into that place (a background
    // across a facing master spread) shows here too, where it lies relative
    // to this page's corner. An item on the master's pasteboard is lent to
    // no page.
    const double dx = page.bounds.Left() - mp->bounds.Left();
    const double dy = page.bounds.Top() - mp->bounds.Top();
    PMRect areaInMaster = area;
    areaInMaster.MoveRel(-dx, -dy);
    const PMMatrix shift = PMMatrix::Translation(dx, dy);
    for (UID spreadLayer : master->layers) {
        const auto* sl = db_.Get<doc::SpreadLayerRecord>(spreadLayer);
        if (sl == nullptr || !IsDrawnLayer(db_.Get<doc::LayerRecord>(sl->layer))) continue;
        for (UID item : sl->children) {
            const UID owner = doc::OwnerPageOf(db_, item);
            if (owner != masterPage && !(owner.IsValid() && ReachesInto(doc::BoundsInSpread(db_, item), areaInMaster)))
                continue;
            if (std::find(page.overridden.begin(), page.overridden.end(), item) != page.overridden.end()) continue;
            DrawItem(item, doc::InnerToAncestor(db_, item, kInvalidUID).Then(shift));
        }
    }
}

void PageDrawer::Place(const PMMatrix& toSpread) {
    out_.Line("VdpPageMatrix setmatrix");
    Concat(toSpread);
}

void PageDrawer::DrawItem(UID item, const PMMatrix& toSpread) {
    const doc::ObjectRecord* object = db_.Find(item);
    const auto* record = object != nullptr ? std::get_if<doc::ItemRecord>(&object->data) : nullptr;
    if (record == nullptr) return;
    const ClassID cls = object->cls;
    if (cls == kGuideItemBoss || cls == kNoteItemBoss) return;
    // Groups and inline anchors draw nothing of their own: no event, so no
    // handler can hide their members through them.
    if (cls == kGroupItemBoss || cls == kInlineBoss) {
        for (UID child : record->children) DrawItem(child, doc::InnerToParent(db_, child).Then(toSpread));
        return;
    }
    const bool suppressed = Dispatch(kDrawObjectEvent, item);
    if (cls == kFrameItemBoss || cls == kTextFrameItemBoss) {
        DrawFrame(*record, toSpread, suppressed);
    } else if (cls == kTextColumnBoss) {
        DrawTextColumn(*record, toSpread, suppressed);
    } else if (cls == kPlacedContentBoss && !suppressed) {
        DrawPlaced(*record, toSpread);
    }
    Dispatch(kDrawObjectDoneEvent, item);
}

void PageDrawer::DrawFrame(const doc::ItemRecord& record, const PMMatrix& toSpread, bool suppressed) {
    if (!suppressed && record.fill.IsValid()) {
        out_.Line("gsave");
        Place(toSpread);
        if (SetColour(record.fill)) {
            WriteRectPath(out_, record.bounds);
            out_.Line("fill");
        }
        out_.Line("grestore");
    }
    if (!record.children.empty()) {
        // The content draws in its own space, clipped to the frame.
        out_.Line("gsave");
        Place(toSpread);
        WriteRectPath(out_, record.bounds);
        out_.Line("clip newpath");
        for (UID child : record.children) DrawItem(child, doc::InnerToParent(db_, child).Then(toSpread));
        out_.Line("grestore");
    }
    if (!suppressed && record.stroke.IsValid() && record.strokeWeight > 0) {
        out_.Line("gsave");
        Place(toSpread);
        if (SetColour(record.stroke)) {
            WriteRectPath(out_, record.bounds);
            out_.Number(record.strokeWeight);
            out_.Write(" setlinewidth stroke\n");
        }
        out_.Line("grestore");
    }
}

void PageDrawer::DrawTextColumn(const doc::ItemRecord& record, const PMMatrix& toSpread, bool suppressed) {
    const doc::StoryRecord* story = db_.Get<doc::StoryRecord>(record.story);
    if (story == nullptr) return;
    if (!suppressed) {
        const PMRect& box = record.bounds;
        out_.Line("gsave");
        Place(toSpread);
        out_.Write("0 setgray /VdpCourier findfont ");
        out_.Number(kTextSize);
        out_.Write(" scalefont setfont\n");
        // The lines are written as they are set.
        SetStory(story->text, box.Width(), box.Height(), [&](size_t i, std::string_view line) {
            if (line.empty()) return;
            const double baseline = box.Top() + kTextSize + kTextLeading * static_cast<double>(i);
            out_.Write(PSNumber(box.Left()) + " " + PSNumber(baseline) + " moveto gsave 1 -1 scale ");
            out_.String(line);
            out_.Write(" show grestore\n");
        });
        out_.Line("grestore");
    }
    // Inline frames take no room in the text and draw at their own bounds.
    for (UID anchor : story->inlines) DrawItem(anchor, doc::InnerToParent(db_, anchor).Then(toSpread));
}

void PageDrawer::DrawPlaced(const doc::ItemRecord& record, const PMMatrix& toSpread) {
    const doc::LinkRecord* link = db_.Get<doc::LinkRecord>(record.link);
    const std::string path = link != nullptr ? doc::FullPath(db_, link->path) : std::string();
    out_.Line("gsave");
    Place(toSpread);
    const std::string reason = link != nullptr ? WritePlacedFile(out_, path, record.contentIndex, record.bounds)
                                               : (WritePlaceholder(out_, record.bounds), std::string("no link"));
    out_.Line("grestore");
    if (reason.empty()) return;
    const std::string warning = (path.empty() ? std::string("placed content") : path) + ": " + reason;
    warnings_.push_back(warning);
    CAlert::WarningAlert(PMString(warning));
    // Under its own category, so that a job's summary can tell the pictures
    // it could not use from the other alerts.
    TraceEvent(kPlaceholderTraceCategory, warning);
}

}  // namespace host::exp
