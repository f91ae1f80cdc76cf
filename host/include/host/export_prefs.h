// The workspace's export preferences: EPS (interface 2569, set by command
// 2576 through its data 2571) and PDF (interface 9479, set by command 9479
// through its own 9479), and the workspace's transparency-flattener styles
// (67604).
//
// The numbered values are the host's enumerations (see each setter). Every
// preference object also keeps the values its setters received, in call
// order; when a set-preferences command runs, the workspace's preferences
// take over the command data's record, so a test can read what a plug-in set
// and in which order.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

// One setter call: an enumeration value, a length in points, a style UID or a text.
using PrefValue = std::variant<int32_t, double, UID, std::string>;

class IEPSExportPrefs : public IPMUnknown {
public:
    // Takes every value of `from`; not recorded as a setter call.
    virtual void CopyPrefs(const IEPSExportPrefs* from) = 0;
    // 1 all pages, 4 the page range text.
    virtual void SetPageRangeFormat(int32_t format) = 0;
    // 14 grey, 15 RGB, 16 keep the document's colours, 17 CMYK.
    virtual void SetColorSpace(int32_t space) = 0;
    // 27 complete fonts, 28 no fonts, 29 font subsets.
    virtual void SetFontEmbedding(int32_t embedding) = 0;
    virtual void SetBleedTop(double points) = 0;
    virtual void SetBleedBottom(double points) = 0;
    virtual void SetBleedInside(double points) = 0;
    virtual void SetBleedOutside(double points) = 0;
    // 30 use the bleeds above, 31 no bleed.
    virtual void SetBleedUsage(int32_t usage) = 0;
    // 44 ASCII, 45 binary.
    virtual void SetDataFormat(int32_t format) = 0;
    // OPI: 46 omit placed EPS, 47 keep them.
    virtual void SetOmitEPS(int32_t omit) = 0;
    // OPI: 48 omit placed PDF, 49 keep them.
    virtual void SetOmitPDF(int32_t omit) = 0;
    // OPI: 25 omit bitmap images, 26 keep them.
    virtual void SetOmitBitmaps(int32_t omit) = 0;
    // 19 PostScript level 2, 20 level 3.
    virtual void SetPostScriptLevel(int32_t level) = 0;
    // 12 no preview, 13 TIFF preview, 14 PICT preview.
    virtual void SetPreviewFormat(int32_t format) = 0;
    virtual void SetFlattenerStyle(UID style) = 0;
    // "+1+3": pages 1 and 3, counted from 1.
    virtual void SetPageRange(const PMString& range) = 0;

    virtual int32_t GetPageRangeFormat() const = 0;
    virtual int32_t GetColorSpace() const = 0;
    virtual int32_t GetFontEmbedding() const = 0;
    virtual double GetBleedTop() const = 0;
    virtual double GetBleedBottom() const = 0;
    virtual double GetBleedInside() const = 0;
    virtual double GetBleedOutside() const = 0;
    virtual int32_t GetBleedUsage() const = 0;
    virtual int32_t GetDataFormat() const = 0;
    virtual int32_t GetOmitEPS() const = 0;
    virtual int32_t GetOmitPDF() const = 0;
    virtual int32_t GetOmitBitmaps() const = 0;
    virtual int32_t GetPostScriptLevel() const = 0;
    virtual int32_t GetPreviewFormat() const = 0;
    virtual UID GetFlattenerStyle() const = 0;
    virtual PMString GetPageRange() const = 0;

    virtual const std::vector<PrefValue>& GetSetterLog() const = 0;
};

class IPDFExportPrefs : public IPMUnknown {
public:
    virtual void CopyPrefs(const IPDFExportPrefs* from) = 0;
    // 1 embed complete fonts, 2 subsets.
    virtual void SetFontEmbedding(int32_t embedding) = 0;
    virtual void SetBleedTop(double points) = 0;
    virtual void SetBleedBottom(double points) = 0;
    virtual void SetBleedInside(double points) = 0;
    virtual void SetBleedOutside(double points) = 0;
    // The switches below: 1 on, 2 off.
    virtual void SetUseBleeds(int32_t on) = 0;
    virtual void SetIncludeSlug(int32_t on) = 0;
    virtual void SetOmitEPS(int32_t on) = 0;
    virtual void SetOmitPDF(int32_t on) = 0;
    virtual void SetOmitBitmaps(int32_t on) = 0;

    virtual int32_t GetFontEmbedding() const = 0;
    virtual double GetBleedTop() const = 0;
    virtual double GetBleedBottom() const = 0;
    virtual double GetBleedInside() const = 0;
    virtual double GetBleedOutside() const = 0;
    virtual int32_t GetUseBleeds() const = 0;
    virtual int32_t GetIncludeSlug() const = 0;
    virtual int32_t GetOmitEPS() const = 0;
    virtual int32_t GetOmitPDF() const = 0;
    virtual int32_t GetOmitBitmaps() const = 0;

    virtual const std::vector<PrefValue>& GetSetterLog() const = 0;
};

// The workspace holds "[Low Resolution]", "[Medium Resolution]" and
// "[High Resolution]" from the start.
class IFlattenerStyleList : public IPMUnknown {
public:
    virtual int32_t GetNumStyles() const = 0;
    // Index of the style of that name, -1 when none.
    virtual int32_t FindByName(const PMString& name) const = 0;
    // kInvalidUIDRef outside 0 .. count - 1.
    virtual UIDRef GetNthStyleRef(int32_t index) const = 0;
    virtual PMString GetNthStyleName(int32_t index) const = 0;
    // Adds a style (or finds the one of that name) and gives its reference.
    virtual UIDRef AddStyle(const PMString& name) = 0;
};

}  // namespace host
