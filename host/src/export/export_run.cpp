#include "export_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <utility>

#include "../host_internal.h"
#include "callback_timer.h"
#include "ghostscript.h"
#include "host/alert.h"
#include "host/print_setup.h"
#include "host/ps_insertion.h"
#include "host/service_provider.h"
#include "print_objects.h"
#include "ps_document.h"

namespace host::exp {
namespace {

using Clock = std::chrono::steady_clock;

uint64_t NanosecondsSince(Clock::time_point start) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// A file this export creates, removed again unless it is kept: a hidden
// temporary beside its final place (or in the temporary folder), or the
// final file itself when its name is free. It is created with the mode any
// new file gets (the kernel applies the umask, so nothing asks for it) and
// written through the descriptor that made it: opening it again by name with
// truncation would make the file system write back every element file at its
// close.
class NewFile {
public:
    // Creates the file under exactly `path`. Fails with EEXIST when anything
    // is there, a link included: O_EXCL neither opens nor follows it.
    bool MakeAt(const std::string& path) {
        if (!Open(path)) return Failed();
        path_ = path;
        remove_ = true;
        return true;
    }
    // Creates a file under a name nobody can guess in advance (a name known
    // beforehand could be planted as a link by anyone who writes the folder).
    bool MakeTemporary(const std::string& folder, const std::string& stem, const std::string& suffix) {
        const std::filesystem::path base(folder.empty() ? "." : folder);
        // Names are tried until one is free; the count only bounds a folder
        // that refuses every name for another reason.
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string path = (base / (stem + UniqueTag() + suffix)).string();
            if (Open(path)) {
                path_ = std::move(path);
                remove_ = true;
                return true;
            }
            if (errno != EEXIST) break;
        }
        return Failed();
    }
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
        if (remove_) ::unlink(path_.c_str());
    }
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    // The errno of the failure Error() describes.
    int ErrorNumber() const { return errorNumber_; }
    // The descriptor, now the caller's to close; -1 once taken.
    int TakeDescriptor() { return std::exchange(fd_, -1); }
    // The file stays where it was made.
    void Keep() { remove_ = false; }
    // Moves the file to `target`; it is no longer removed.
    bool RenameTo(const std::string& target) {
        if (std::rename(path_.c_str(), target.c_str()) != 0) return Failed();
        remove_ = false;
        return true;
    }

private:
    bool Open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }
    bool Failed() {
        errorNumber_ = errno;
        error_ = std::strerror(errorNumber_);
        return false;
    }
    // Six characters that differ between calls and between processes.
    static std::string UniqueTag() {
        static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string tag(6, ' ');
        uint64_t bits = random();
        for (char& c : tag) {
            c = kLetters[bits % (sizeof kLetters - 1)];
            bits /= sizeof kLetters - 1;
        }
        return tag;
    }

    int fd_ = -1;
    std::string path_;
    // Whether the file at path_ is removed when this object goes.
    bool remove_ = false;
    std::string error_;
    int errorNumber_ = 0;
};

// The interfaces one export holds of its service providers, released in
// the order they were made when the export ends.
template <class I>
class Providers {
public:
    Providers() = default;
    Providers(const Providers&) = delete;
    Providers& operator=(const Providers&) = delete;
    ~Providers() {
        for (I* p : items_) p->Release();
    }

    // Adopts a reference the caller holds.
    void Add(I* p) { items_.push_back(p); }
    std::span<I* const> Items() const { return items_; }

private:
    std::vector<I*> items_;
};

// Makes every provider of `service` (into `made`, which holds them as the
// host's service list would) and then asks each for `iid`, handing `add` each
// interface (a reference the caller now holds): the same objects made, asked
// and released in the same order as through QueryServiceProviders.
template <class I, class Add>
void MakeProviders(ServiceID service, PMIID iid, Providers<IK2ServiceProvider>& made, Add&& add) {
    Host* host = Host::Current();
    if (host == nullptr) return;
    host->impl().model.MakeServiceProviders(
        service, [&](IPMUnknown* provider) { made.Add(static_cast<IK2ServiceProvider*>(provider)); });
    for (IK2ServiceProvider* p : made.Items())
        if (auto* wanted = static_cast<I*>(p->QueryInterface(iid))) add(wanted);
}

// The plug-ins' print hooks of one export, each call timed as callback time.
class PrintHooks {
public:
    PrintHooks() {
        // Both service lists are let go only once both kinds are made.
        Providers<IK2ServiceProvider> strategies;
        MakeProviders<IPrintDataHelperStrategy>(kPrintDataHelperStrategyService, IID_IPRINTDATAHELPERSTRATEGY,
                                                strategies, [&](IPrintDataHelperStrategy* p) { strategies_.Add(p); });
        Providers<IK2ServiceProvider> setups;
        MakeProviders<IPrintSetupProvider>(kPrintSetupService, IID_IPRINTSETUPPROVIDER, setups,
                                           [&](IPrintSetupProvider* p) { setups_.Add(p); });
    }

    // The strategies the print data asks about a selector, the first time
    // anybody wants to know whether it is claimed in this export.
    std::span<IPrintDataHelperStrategy* const> Strategies() const { return strategies_.Items(); }

    // Calls the hook on every provider, each with its handled flag preset to
    // 0; true when any of them set it. No provider's answer keeps the hook
    // from the others.
    template <class... Args>
    bool Call(void (IPrintSetupProvider::*hook)(int16_t*, IPrintData*, Args...), IPrintData* data, Args... args) {
        CallbackTimer timer;
        bool handled = false;
        for (IPrintSetupProvider* p : setups_.Items()) {
            int16_t flag = 0;
            (p->*hook)(&flag, data, args...);
            handled = handled || flag != 0;
        }
        return handled;
    }
    // Calls each hook in turn as Call does, whose answers nobody reads.
    template <class... Hooks>
    void CallInTurn(IPrintData* data, Hooks... hooks) {
        (Call(hooks, data), ...);
    }

private:
    Providers<IPrintDataHelperStrategy> strategies_;
    Providers<IPrintSetupProvider> setups_;
};

ErrorCode Refuse(const std::string& reason) {
    CAlert::ErrorAlert(PMString(reason));
    return kFailure;
}

PMRect OutputArea(const doc::PageRecord& page, const Bleeds& bleeds) {
    PMRect area = page.bounds;
    if (!bleeds.use) return area;
    // Inside is the left edge: the host lays out single-sided pages.
    return PMRect(area.Left() - bleeds.inside, area.Top() - bleeds.top, area.Right() + bleeds.outside,
                  area.Bottom() + bleeds.bottom);
}

bool UsableArea(const PMRect& area) {
    return std::isfinite(area.Left()) && std::isfinite(area.Top()) && std::isfinite(area.Right()) &&
           std::isfinite(area.Bottom()) && !area.IsEmpty();
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

ErrorCode WriteEPSFile(const std::string& target, const PSDocument& document) {
    Providers<IPrintInsertPSProcProvider> providers;
    Providers<IK2ServiceProvider> services;
    MakeProviders<IPrintInsertPSProcProvider>(kPrintInsertPSProcService, IID_IPRINTINSERTPSPROCPROVIDER, services,
                                              [&](IPrintInsertPSProcProvider* p) { providers.Add(p); });
    // A free name (every new element file: its name was just cleared) is
    // written in place, which spares the rename; a failed write removes what
    // was written, so no half file is left under the name. Whatever is at
    // the name (a file, a link) is replaced whole through a temporary beside
    // it, and kept as it was when the export fails.
    NewFile file;
    const bool inPlace = file.MakeAt(target);
    const auto cannotWrite = [&] { return Refuse("EPS export: cannot write " + target + ": " + file.Error()); };
    if (!inPlace && file.ErrorNumber() != EEXIST) return cannotWrite();
    if (!inPlace && !file.MakeTemporary(FolderOf(target), ".vdpexport-", ".eps")) return cannotWrite();
    if (!WriteEPS(file.TakeDescriptor(), document, providers.Items()))
        return Refuse("EPS export: writing " + target + " failed");
    if (!inPlace) return file.RenameTo(target) ? kSuccess : cannotWrite();
    file.Keep();
    return kSuccess;
}

ErrorCode WritePDFFile(const std::string& target, const PSDocument& document) {
    std::error_code ec;
    NewFile postscript;
    if (!postscript.MakeTemporary(std::filesystem::temp_directory_path(ec).string(), "vdphost-export-", ".ps"))
        return Refuse("PDF export: cannot make a temporary file: " + postscript.Error());
    NewFile pdf;
    if (!pdf.MakeTemporary(FolderOf(target), ".vdpexport-", ".pdf"))
        return Refuse("PDF export: cannot write " + target + ": " + pdf.Error());
    if (!WritePostScript(postscript.TakeDescriptor(), document)) return Refuse("PDF export: writing the page content failed");
    const GhostscriptRun run = RunGhostscript(
        {"-sDEVICE=pdfwrite", "-dAutoRotatePages=/None", "-sOutputFile=" + GhostscriptOutputPath(pdf.Path()), "-f",
         postscript.Path()});
    if (!run.started) return Refuse("PDF export: Ghostscript did not start: " + run.Tail());
    if (run.exitCode != 0)
        return Refuse("PDF export: Ghostscript failed (exit " + std::to_string(run.exitCode) + "): " + run.Tail());
    if (std::filesystem::file_size(pdf.Path(), ec) == 0 || ec)
        return Refuse("PDF export: Ghostscript wrote nothing: " + run.Tail());
    if (!pdf.RenameTo(target)) return Refuse("PDF export: cannot write " + target + ": " + pdf.Error());
    return kSuccess;
}

ErrorCode Export(const ExportJob& job) {
    Host::Impl& host = Host::Current()->impl();
    host.exportWarnings.clear();
    const char* what = job.pdf ? "PDF export" : "EPS export";

    // The print data and the page selection outlive the providers, which
    // are let go first.
    PrintData data;
    PageSelection selection;
    PrintHooks hooks;
    data.Begin(job.target, hooks.Strategies());
    selection.Begin(job.db, job.pages);
    // The command's pages are read before any hook runs: one could change
    // the document they come from.
    std::vector<UID> chosen(job.pages.begin(), job.pages.end());

    using P = IPrintSetupProvider;
    hooks.CallInTurn(&data, &P::StartPrint, &P::BeforePrintDialog, &P::SetPrintToFile, &P::AfterPrintDialog);
    // A provider's target and pages count only when it says it handled the
    // step, and an empty target keeps the command's own.
    const bool fileHandled = hooks.Call(&P::SetOutputOptions, &data);
    const std::string target(fileHandled && !data.File().empty() ? std::string_view(data.File()) : job.target);
    hooks.Call(&P::BeforePageSelection, &data);
    const bool pagesHandled = hooks.Call(&P::SetPageSelection, &data, static_cast<IPrintPageSelection*>(&selection));
    // The pages as the hook left them: a provider that kept the selection
    // cannot change them under the export.
    const IDataBase* chosenDb = pagesHandled ? selection.GetPages().GetDataBase() : job.db;
    if (pagesHandled) chosen.assign(selection.GetPages().begin(), selection.GetPages().end());
    hooks.CallInTurn(&data, &P::BeforeSetupCommand, &P::AfterSetupCommand, &P::BeforeGatherFonts,
                     &P::AfterGatherFonts, &P::BeforeGatherImages, &P::AfterGatherImages, &P::BeforeSeparations,
                     &P::AfterSeparations, &P::BeforeFlattening, &P::AfterFlattening, &P::BeforeOutputPages);

    PSDocument document;
    document.db = job.db;
    document.title = job.db->Root().name;
    document.creationSeconds = HostWallSeconds();
    document.warnings = &host.exportWarnings;
    document.beforePage = [&] { hooks.Call(&P::BeforeOutputPage, &data); };
    document.afterPage = [&] { hooks.Call(&P::AfterOutputPage, &data); };
    std::vector<OutputPage> pages;

    ErrorCode result = kSuccess;
    if (pagesHandled && chosenDb != nullptr && chosenDb != job.db) {
        result = Refuse(std::string(what) + ": the pages chosen are not pages of " + job.db->Root().name);
    } else if (chosen.empty()) {
        result = Refuse(std::string(what) + ": no pages to output");
    } else if (!job.pdf && chosen.size() > 1) {
        result = Refuse(std::string(what) + ": an EPS file holds one page, " + std::to_string(chosen.size()) +
                        " were chosen");
    }
    for (size_t i = 0; result == kSuccess && i < chosen.size(); ++i) {
        const doc::PageRecord* page = job.db->Get<doc::PageRecord>(chosen[i]);
        if (page == nullptr) {
            result = Refuse(std::string(what) + ": " + std::to_string(chosen[i].Get()) + " is no page of " +
                            job.db->Root().name);
        } else if (const PMRect area = OutputArea(*page, job.bleeds); !UsableArea(area)) {
            // Bleeds that eat the page would give a box with no area or turned inside out.
            result = Refuse(std::string(what) + ": the output area of page " + std::to_string(chosen[i].Get()) +
                            " is empty; check the bleeds");
        } else {
            pages.push_back({chosen[i], area});
        }
    }
    document.pages = pages;
    if (result == kSuccess) result = job.pdf ? WritePDFFile(target, document) : WriteEPSFile(target, document);

    hooks.CallInTurn(&data, &P::AfterOutputPages, &P::EndPrint);
    TraceEvent("export", std::string(what) + (result == kSuccess ? " wrote " + target : std::string(" failed")));
    return result;
}

}  // namespace

ErrorCode RunExport(const ExportJob& job) {
    Host* current = Host::Current();
    if (current == nullptr || job.db == nullptr) return kFailure;
    const ErrorCode result = Export(job);
    ++current->impl().exportCounters.exportsRun;
    return result;
}

ExportCommandTimer::ExportCommandTimer() : start_(Clock::now()) {}

ExportCommandTimer::~ExportCommandTimer() {
    if (Host* current = Host::Current()) current->impl().exportCounters.exportNanoseconds += NanosecondsSince(start_);
}

}  // namespace host::exp
