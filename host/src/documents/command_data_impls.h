// The host's command data: plain holders that the commands read.
#pragma once

#include <optional>
#include <string>

#include "host/command_data.h"
#include "host/pm_unknown.h"

namespace host::doc {

// Every holder stores what Set receives in public fields, which the commands read directly; the
// initial values are what a command sees when Set was never called.
class BoolDataImpl final : public CPMUnknown<IBoolData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(bool v) override { value = v; }
    bool Get() const override { return value; }
    bool value = false;
};

class UIDDataImpl final : public CPMUnknown<IUIDData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const UIDRef& r) override { ref = r; }
    UIDRef GetRef() const override { return ref; }
    UIDRef ref;
};

class IntDataImpl final : public CPMUnknown<IIntData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(int32_t v) override { value = v; }
    int32_t Get() const override { return value; }
    int32_t value = 0;
};

class PointerDataImpl final : public CPMUnknown<IPointerData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(IPMUnknown* o) override { object = o; }
    IPMUnknown* Get() const override { return object; }
    // Only the raw pointer is stored; this holder makes no AddRef or Release call on it.
    IPMUnknown* object = nullptr;
};

class SpreadPairDataImpl final : public CPMUnknown<ISpreadPairData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const UIDRef& a, const UIDRef& b) override {
        first = a;
        second = b;
    }
    UIDRef GetFirst() const override { return first; }
    UIDRef GetSecond() const override { return second; }
    UIDRef first;
    UIDRef second;
};

class NewLayerCmdDataImpl final : public CPMUnknown<INewLayerCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    // Only the document, the name and the visible, locked and printable flags are kept; the
    // unnamed bool arguments are discarded. A null name gives an empty PMString.
    void Set(const UIDRef& doc, const PMString* n, bool v, bool l, bool, bool, bool, bool p, bool) override {
        document = doc;
        name = n != nullptr ? *n : PMString();
        visible = v;
        locked = l;
        printable = p;
    }
    UIDRef document;
    PMString name;
    bool visible = true;
    bool locked = false;
    bool printable = true;
};

class ApplyMasterCmdDataImpl final : public CPMUnknown<IApplyMasterCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    // Only the master reference is stored; the bool argument is ignored.
    void Set(const UIDRef& m, bool) override { master = m; }
    UIDRef master;
};

class NewSpreadCmdDataImpl final : public CPMUnknown<INewSpreadCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    // The three unnamed int32 arguments are discarded. Without a Set call, the defaults are one
    // spread at position -1 with one page per spread.
    void Set(const UIDRef& doc, int32_t count, int32_t pos, bool master, int32_t pages, int32_t, int32_t, int32_t,
             double width, double height) override {
        document = doc;
        spreadCount = count;
        position = pos;
        asMaster = master;
        pagesPerSpread = pages;
        pageWidth = width;
        pageHeight = height;
    }
    UIDRef document;
    int32_t spreadCount = 1;
    int32_t position = -1;
    bool asMaster = false;
    int32_t pagesPerSpread = 1;
    double pageWidth = 0;
    double pageHeight = 0;
};

class GraphicAttrCmdDataImpl final : public CPMUnknown<IGraphicAttrCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    void SetFillSwatch(UID s) override { fill = s; }
    void SetStrokeSwatch(UID s) override { stroke = s; }
    void SetStrokeWeight(double w) override { strokeWeight = w; }
    // Each optional stays empty until its setter is called, so a command reading this holder can
    // tell an attribute that was never set from one that was.
    std::optional<UID> fill;
    std::optional<UID> stroke;
    std::optional<double> strokeWeight;
};

class CreateFrameCmdDataImpl final : public CPMUnknown<ICreateFrameCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const UIDRef& layer, const PMRect& b) override {
        spreadLayer = layer;
        bounds = b;
    }
    UIDRef spreadLayer;
    PMRect bounds;
};

class CreateTextFrameCmdDataImpl final : public CPMUnknown<ICreateTextFrameCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    // Set replaces all three fields together, so each call takes a full copy of the text.
    void Set(const UIDRef& layer, const PMRect& b, const std::u16string& t) override {
        spreadLayer = layer;
        bounds = b;
        text = t;
    }
    UIDRef spreadLayer;
    PMRect bounds;
    std::u16string text;
};

class ReplaceStoryTextCmdDataImpl final : public CPMUnknown<IReplaceStoryTextCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const std::u16string& t) override { text = t; }
    std::u16string text;
};

class PlaceFileCmdDataImpl final : public CPMUnknown<IPlaceFileCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const IDFile& f, const UIDRef& layer, const PMRect& b, int32_t index) override {
        file = f;
        spreadLayer = layer;
        bounds = b;
        contentIndex = index;
    }
    IDFile file;
    UIDRef spreadLayer;
    PMRect bounds;
    // Without a Set call the content index is 1, not 0.
    int32_t contentIndex = 1;
};

}  // namespace host::doc
