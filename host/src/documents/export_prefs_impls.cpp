// The workspace's EPS and PDF export preferences, the commands that set
// them and the flattener-style list.
#include <string>
#include <utility>
#include <vector>

#include "../boss.h"
#include "doc_impl.h"
#include "host/cmd_utils.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "impl_ids.h"
#include "registrations.h"

namespace host::doc {
namespace {

// The command data of a page's export gets every setter at once: room for
// all of them on the first, not a new array each time the log doubles.
template <class T>
void LogSetter(std::vector<PrefValue>& log, T&& value) {
    // Only the first append reserves space; past 20 entries the vector grows as usual.
    if (log.empty()) log.reserve(20);
    log.emplace_back(std::forward<T>(value));
}

// Values of the EPS preferences; the defaults are what a fresh workspace holds.
struct EPSValues {
    int32_t pageRangeFormat = 1;
    int32_t colorSpace = 16;
    int32_t fontEmbedding = 29;
    double bleedTop = 0, bleedBottom = 0, bleedInside = 0, bleedOutside = 0;
    int32_t bleedUsage = 31;
    int32_t dataFormat = 45;
    int32_t omitEPS = 47, omitPDF = 49, omitBitmaps = 26;
    int32_t postScriptLevel = 20;
    int32_t previewFormat = 13;
    // These two take their types' default values.
    UID flattenerStyle;
    PMString pageRange;
};

// Holds the EPS values and a log of every setter call in call order. Getters read only the values,
// and the log is read back through GetSetterLog.
class EPSExportPrefsImpl final : public CPMUnknown<IEPSExportPrefs> {
public:
    using CPMUnknown::CPMUnknown;
    void CopyPrefs(const IEPSExportPrefs* from) override {
        // Only the values are copied, never the log. A null source or a self-copy changes nothing.
        // The static_cast requires that from is an EPSExportPrefsImpl.
        if (from != nullptr && from != this) v_ = static_cast<const EPSExportPrefsImpl*>(from)->v_;
    }
    void SetPageRangeFormat(int32_t x) override { Set(v_.pageRangeFormat, x); }
    void SetColorSpace(int32_t x) override { Set(v_.colorSpace, x); }
    void SetFontEmbedding(int32_t x) override { Set(v_.fontEmbedding, x); }
    void SetBleedTop(double x) override { Set(v_.bleedTop, x); }
    void SetBleedBottom(double x) override { Set(v_.bleedBottom, x); }
    void SetBleedInside(double x) override { Set(v_.bleedInside, x); }
    void SetBleedOutside(double x) override { Set(v_.bleedOutside, x); }
    void SetBleedUsage(int32_t x) override { Set(v_.bleedUsage, x); }
    void SetDataFormat(int32_t x) override { Set(v_.dataFormat, x); }
    void SetOmitEPS(int32_t x) override { Set(v_.omitEPS, x); }
    void SetOmitPDF(int32_t x) override { Set(v_.omitPDF, x); }
    void SetOmitBitmaps(int32_t x) override { Set(v_.omitBitmaps, x); }
    void SetPostScriptLevel(int32_t x) override { Set(v_.postScriptLevel, x); }
    void SetPreviewFormat(int32_t x) override { Set(v_.previewFormat, x); }
    void SetFlattenerStyle(UID x) override { Set(v_.flattenerStyle, x); }
    void SetPageRange(const PMString& x) override {
        v_.pageRange = x;
        // The page range is logged as its UTF-8 string rather than as the PMString.
        LogSetter(log_, x.GetUTF8String());
    }

    int32_t GetPageRangeFormat() const override { return v_.pageRangeFormat; }
    int32_t GetColorSpace() const override { return v_.colorSpace; }
    int32_t GetFontEmbedding() const override { return v_.fontEmbedding; }
    double GetBleedTop() const override { return v_.bleedTop; }
    double GetBleedBottom() const override { return v_.bleedBottom; }
    double GetBleedInside() const override { return v_.bleedInside; }
    double GetBleedOutside() const override { return v_.bleedOutside; }
    int32_t GetBleedUsage() const override { return v_.bleedUsage; }
    int32_t GetDataFormat() const override { return v_.dataFormat; }
    int32_t GetOmitEPS() const override { return v_.omitEPS; }
    int32_t GetOmitPDF() const override { return v_.omitPDF; }
    int32_t GetOmitBitmaps() const override { return v_.omitBitmaps; }
    int32_t GetPostScriptLevel() const override { return v_.postScriptLevel; }
    int32_t GetPreviewFormat() const override { return v_.previewFormat; }
    UID GetFlattenerStyle() const override { return v_.flattenerStyle; }
    PMString GetPageRange() const override { return v_.pageRange; }
    const std::vector<PrefValue>& GetSetterLog() const override { return log_; }

    // Replaces the log wholesale. The set command calls it right after CopyPrefs, so the
    // workspace's log mirrors the command data's setters.
    void TakeLogOf(const EPSExportPrefsImpl& data) { log_ = data.log_; }

private:
    // T is deduced from both the field and the value, so the argument must have exactly the
    // field's type. Assigning before logging keeps the log in the same order as the calls.
    template <class T>
    void Set(T& field, T value) {
        field = value;
        LogSetter(log_, value);
    }
    EPSValues v_;
    std::vector<PrefValue> log_;
};

struct PDFValues {
    int32_t fontEmbedding = 2;
    double bleedTop = 0, bleedBottom = 0, bleedInside = 0, bleedOutside = 0;
    int32_t useBleeds = 2, includeSlug = 2, omitEPS = 2, omitPDF = 2, omitBitmaps = 2;
};

// Follows the same value-plus-log pattern as the EPS class, with a smaller value set that has no
// page range or flattener style.
class PDFExportPrefsImpl final : public CPMUnknown<IPDFExportPrefs> {
public:
    using CPMUnknown::CPMUnknown;
    void CopyPrefs(const IPDFExportPrefs* from) override {
        // As with EPS, only values are copied, and from must be a PDFExportPrefsImpl.
        if (from != nullptr && from != this) v_ = static_cast<const PDFExportPrefsImpl*>(from)->v_;
    }
    void SetFontEmbedding(int32_t x) override { Set(v_.fontEmbedding, x); }
    void SetBleedTop(double x) override { Set(v_.bleedTop, x); }
    void SetBleedBottom(double x) override { Set(v_.bleedBottom, x); }
    void SetBleedInside(double x) override { Set(v_.bleedInside, x); }
    void SetBleedOutside(double x) override { Set(v_.bleedOutside, x); }
    void SetUseBleeds(int32_t x) override { Set(v_.useBleeds, x); }
    void SetIncludeSlug(int32_t x) override { Set(v_.includeSlug, x); }
    void SetOmitEPS(int32_t x) override { Set(v_.omitEPS, x); }
    void SetOmitPDF(int32_t x) override { Set(v_.omitPDF, x); }
    void SetOmitBitmaps(int32_t x) override { Set(v_.omitBitmaps, x); }

    int32_t GetFontEmbedding() const override { return v_.fontEmbedding; }
    double GetBleedTop() const override { return v_.bleedTop; }
    double GetBleedBottom() const override { return v_.bleedBottom; }
    double GetBleedInside() const override { return v_.bleedInside; }
    double GetBleedOutside() const override { return v_.bleedOutside; }
    int32_t GetUseBleeds() const override { return v_.useBleeds; }
    int32_t GetIncludeSlug() const override { return v_.includeSlug; }
    int32_t GetOmitEPS() const override { return v_.omitEPS; }
    int32_t GetOmitPDF() const override { return v_.omitPDF; }
    int32_t GetOmitBitmaps() const override { return v_.omitBitmaps; }
    const std::vector<PrefValue>& GetSetterLog() const override { return log_; }

    // Overwrites this object's log with the given object's log.
    void TakeLogOf(const PDFExportPrefsImpl& data) { log_ = data.log_; }

private:
    template <class T>
    void Set(T& field, T value) {
        field = value;
        LogSetter(log_, value);
    }
    PDFValues v_;
    std::vector<PrefValue> log_;
};

// Applies the command's preference data to the session workspace's.
template <class Prefs, class Impl, uint32_t kDataIID, uint32_t kWorkspaceIID>
class SetExportPrefsCmd final : public Command {
public:
    explicit SetExportPrefsCmd(IPMUnknown* boss) : Command(boss) {}
    // Reads the incoming preferences from the command's own boss under kDataIID and the
    // workspace's under kWorkspaceIID. For PDF both IDs are IID_IPDFEXPORTPREFS. A missing
    // session, workspace or interface sets kFailure and changes nothing.
    void Do() override {
        InterfacePtr<Prefs> data(GetBoss(), PMIID{kDataIID});
        ISession* session = GetExecutionContextSession();
        InterfacePtr<IPMUnknown> workspace(session != nullptr ? session->QueryWorkspace() : nullptr);
        InterfacePtr<Prefs> current(workspace.get(), PMIID{kWorkspaceIID});
        if (!data || !current) {
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        current->CopyPrefs(data.get());
        // The cast to Impl relies on both interfaces being served by this file's implementation
        // class.
        static_cast<Impl*>(current.get())->TakeLogOf(*static_cast<Impl*>(data.get()));
    }
    PMString* CreateName() override { return new PMString("Set export preferences"); }
};

using SetEPSExportPrefsCmd = SetExportPrefsCmd<IEPSExportPrefs, EPSExportPrefsImpl, IID_IEPSEXPORTPREFSCMDDATA.Get(),
                                               IID_IEPSEXPORTPREFS.Get()>;
using SetPDFExportPrefsCmd =
    SetExportPrefsCmd<IPDFExportPrefs, PDFExportPrefsImpl, IID_IPDFEXPORTPREFS.Get(), IID_IPDFEXPORTPREFS.Get()>;

// Styles are numbered in the workspace's database from here on.
constexpr uint32_t kFirstStyleUID = 0x100;

// Keeps a list of style names, each paired with a UID and with no duplicates. The list starts with
// three bracketed styles, whose UIDs are 0x100, 0x101 and 0x102.
class FlattenerStyleListImpl final : public CPMUnknown<IFlattenerStyleList> {
public:
    explicit FlattenerStyleListImpl(IPMUnknown* boss) : CPMUnknown(boss) {
        for (const char* name : {"[Low Resolution]", "[Medium Resolution]", "[High Resolution]"}) AddStyle(PMString(name));
    }
    int32_t GetNumStyles() const override { return static_cast<int32_t>(styles_.size()); }
    int32_t FindByName(const PMString& name) const override {
        // The search is linear with exact PMString equality, and it returns -1 when no name
        // matches.
        for (size_t i = 0; i < styles_.size(); ++i)
            if (styles_[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }
    UIDRef GetNthStyleRef(int32_t index) const override {
        // An out-of-range index gives kInvalidUIDRef. A valid index pairs the style's UID with the
        // database of the list's own boss.
        if (index < 0 || index >= GetNumStyles()) return kInvalidUIDRef;
        return UIDRef(static_cast<Boss*>(GetBoss())->Database(), styles_[static_cast<size_t>(index)].uid);
    }
    PMString GetNthStyleName(int32_t index) const override {
        return index >= 0 && index < GetNumStyles() ? styles_[static_cast<size_t>(index)].name : PMString();
    }
    // Adding a name that is already present returns its existing ref instead of a second entry.
    UIDRef AddStyle(const PMString& name) override {
        const int32_t existing = FindByName(name);
        if (existing >= 0) return GetNthStyleRef(existing);
        // Each UID is 0x100 plus the list size at the moment of adding, so a fourth style gets
        // 0x103. Styles are never removed, so UIDs stay distinct.
        styles_.push_back({name, UID{kFirstStyleUID + static_cast<uint32_t>(styles_.size())}});
        return GetNthStyleRef(GetNumStyles() - 1);
    }

private:
    struct Style {
        PMString name;
        UID uid;
    };
    std::vector<Style> styles_;
};

}  // namespace

// Binds each implementation class to its ID from impl_ids.h.
void RegisterExportPrefsImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<EPSExportPrefsImpl>(kEPSExportPrefsImpl));
    registry.Add(HostEntry<PDFExportPrefsImpl>(kPDFExportPrefsImpl));
    registry.Add(HostEntry<FlattenerStyleListImpl>(kFlattenerStyleListImpl));
    registry.Add(HostEntry<SetEPSExportPrefsCmd>(kSetEPSExportPrefsCmdImpl));
    registry.Add(HostEntry<SetPDFExportPrefsCmd>(kSetPDFExportPrefsCmdImpl));
}

}  // namespace host::doc
