// Data interfaces of the export commands, and the application, session and
// workspace values an export reads.
#include <string>
#include <string_view>

#include "../host_internal.h"
#include "../trace_line.h"
#include "export_ids.h"
#include "export_registrations.h"
#include "host/command_data.h"
#include "host/export_commands.h"
#include "host/output_prefs.h"

namespace host::exp {
namespace {

class EPSExportCmdDataImpl final : public CPMUnknown<IEPSExportCmdData> {
public:
    using CPMUnknown::CPMUnknown;
    // Stores what EPSExportCmd later reads; the document is kept as a plain pointer and the last
    // argument is ignored.
    void Set(const IDFile& file, IDocument* document, int32_t uiFlags, void*) override {
        file_ = file;
        document_ = document;
        uiFlags_ = uiFlags;
    }
    const IDFile& GetFile() const override { return file_; }
    IDocument* GetDocument() const override { return document_; }
    int32_t GetUIFlags() const override { return uiFlags_; }

private:
    IDFile file_;
    IDocument* document_ = nullptr;
    int32_t uiFlags_ = 0;
};

// The PDF command's output file; PDFExportCmd fails when it is empty.
class SysFileDataImpl final : public CPMUnknown<ISysFileData> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(const IDFile& file) override { file_ = file; }
    const IDFile& GetSysFile() const override { return file_; }

private:
    IDFile file_;
};

class PDFOutputPrefsImpl final : public CPMUnknown<IPDFOutputPrefs> {
public:
    using CPMUnknown::CPMUnknown;
    // Copies only the standard, and a null source leaves the current value unchanged.
    void CopyPrefs(const IPDFOutputPrefs* from) override {
        if (from != nullptr) standard_ = from->GetStandard();
    }
    void SetStandard(int32_t standard) override { standard_ = standard; }
    int32_t GetStandard() const override { return standard_; }

private:
    int32_t standard_ = 0;
};

class PageRangeDataImpl final : public CPMUnknown<IPageRangeData> {
public:
    using CPMUnknown::CPMUnknown;
    // Leaves a list with no database, so the next AppendPage adopts the database of the page it is
    // given.
    void Clear() override {
        pages_ = UIDList();
        name_.clear();
    }
    void SetDataBase(IDataBase* db) override { pages_ = UIDList(db); }
    void AppendPage(const UIDRef& page) override {
        // Only a list with no database adopts the page's; after that each page adds just its UID
        // to the list's existing database.
        if (pages_.GetDataBase() == nullptr) pages_ = UIDList(page.GetDataBase());
        pages_.Append(page.GetUID());
    }
    void SetExportName(const PMString& name) override { name_ = name; }
    IDataBase* GetDataBase() const override { return pages_.GetDataBase(); }
    const UIDList& GetPages() const override { return pages_; }
    const PMString& GetExportName() const override { return name_; }

private:
    UIDList pages_;
    PMString name_;
};

class ProgressBracketImpl final : public CPMUnknown<IProgressBracket> {
public:
    using CPMUnknown::CPMUnknown;
    // Opening and closing only trace their arguments; nothing counts them or checks that they pair
    // up.
    void Open(int32_t steps, int32_t flags) override {
        TraceEvent("progress", (TraceLine() << "open " << steps << " " << flags).Text());
    }
    void Close(int32_t flags) override { TraceEvent("progress", (TraceLine() << "close " << flags).Text()); }
};

// An int32 value that traces each change under its own name.
template <int32_t kDefault>
class TracedIntImpl : public CPMUnknown<IIntData> {
public:
    TracedIntImpl(IPMUnknown* boss, std::string_view name) : CPMUnknown(boss), name_(name) {}
    void Set(int32_t value) override {
        value_ = value;
        TraceEvent("export", (TraceLine() << name_ << " set to " << value).Text());
    }
    int32_t Get() const override { return value_; }

private:
    // Measured once: the driver sets the alert mode twice per element file.
    std::string_view name_;
    // Starts at the template's default: 0 for the alert mode, kDefaultPSMemoryKB for the
    // PostScript memory allowance.
    int32_t value_ = kDefault;
};

// The application's alert mode: TraceAlertMode only reads it, and each Set traces under the name
// "export alert mode".
class ExportAlertModeImpl final : public TracedIntImpl<0> {
public:
    explicit ExportAlertModeImpl(IPMUnknown* boss) : TracedIntImpl(boss, "export alert mode") {}
};

class PSMemoryPrefsImpl final : public TracedIntImpl<kDefaultPSMemoryKB> {
public:
    explicit PSMemoryPrefsImpl(IPMUnknown* boss) : TracedIntImpl(boss, "PostScript memory allowance") {}
};

// Not final: DeleteConfirmPrefsImpl reuses its storage. It is itself registered as kInt16DataImpl,
// the delete-confirmation command's data, whose Set does not trace.
class Int16DataImpl : public CPMUnknown<IInt16Data> {
public:
    using CPMUnknown::CPMUnknown;
    void Set(int16_t value) override { value_ = value; }
    int16_t Get() const override { return value_; }

protected:
    int16_t value_ = 0;
};

class DeleteConfirmPrefsImpl final : public Int16DataImpl {
public:
    // Starts at 1 rather than the base class's 0, and its Set traces each change, so a
    // SetDeleteConfirmPrefsCmd run shows in the trace while the command's own data does not.
    explicit DeleteConfirmPrefsImpl(IPMUnknown* boss) : Int16DataImpl(boss) { value_ = 1; }
    void Set(int16_t value) override {
        value_ = value;
        TraceEvent("export", (TraceLine() << "delete confirmation set to " << value).Text());
    }
};

}  // namespace

// Nine classes, each under its own ID; the same IDs appear in the bindings of export_classes.cpp.
void RegisterExportDataImplementations(IImplementationRegistry& registry) {
    registry.Add(MakeRegistrationEntry<EPSExportCmdDataImpl>(kEPSExportCmdDataImpl));
    registry.Add(MakeRegistrationEntry<SysFileDataImpl>(kSysFileDataImpl));
    registry.Add(MakeRegistrationEntry<PDFOutputPrefsImpl>(kPDFOutputPrefsImpl));
    registry.Add(MakeRegistrationEntry<PageRangeDataImpl>(kPageRangeDataImpl));
    registry.Add(MakeRegistrationEntry<ProgressBracketImpl>(kProgressBracketImpl));
    registry.Add(MakeRegistrationEntry<ExportAlertModeImpl>(kExportAlertModeImpl));
    registry.Add(MakeRegistrationEntry<PSMemoryPrefsImpl>(kPSMemoryPrefsImpl));
    registry.Add(MakeRegistrationEntry<DeleteConfirmPrefsImpl>(kDeleteConfirmPrefsImpl));
    registry.Add(MakeRegistrationEntry<Int16DataImpl>(kInt16DataImpl));
}

}  // namespace host::exp
