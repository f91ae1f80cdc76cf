// `vdphost export DOC.json OUT.eps|OUT.pdf [--page N] [--bleed PTS]`: one
// page as EPS, or the pages as PDF, through the host's export commands, so
// that a person can look at what the host draws.
#include "export_command.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/export_commands.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/page_list.h"
#include "host/session.h"

namespace {

// Exit codes of `vdphost export`, matching its usage text: 0 written, 1 failed, 2 bad arguments.
constexpr int kExported = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The longest bleed accepted, in points (a metre).
constexpr double kMaxBleedPoints = 2834;

// Prints the problem and the usage line to stderr and returns kUsage, so that each check can end
// the command with `return Usage(...)`.
int Usage(const char* problem) {
    std::fprintf(stderr, "vdphost export: %s\nusage: vdphost export DOC.json OUT.eps|OUT.pdf [--page N] [--bleed PTS]\n",
                 problem);
    return kUsage;
}

// Only the characters of `s` are lowered, so the suffix must be given in lower case: "OUT.PDF"
// matches ".pdf". A suffix longer than `s` never matches.
bool EndsWith(const std::string& s, const char* suffix) {
    const std::string x(suffix);
    if (s.size() < x.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i]) return false;
    return true;
}

// Without a session the pointer is null; each export then finds no current preferences and returns
// kFailure before processing any command.
host::InterfacePtr<host::IPMUnknown> Workspace() {
    host::ISession* session = host::GetExecutionContextSession();
    return host::InterfacePtr<host::IPMUnknown>(session != nullptr ? session->QueryWorkspace() : nullptr);
}

// The same bleed on every side; EPS and PDF preferences name the setters alike.
template <class Prefs>
void SetBleeds(Prefs& prefs, double bleed) {
    prefs.SetBleedTop(bleed);
    prefs.SetBleedBottom(bleed);
    prefs.SetBleedInside(bleed);
    prefs.SetBleedOutside(bleed);
}

// Two commands run in turn. The preferences command copies the workspace's EPS preferences, then
// overrides the page range and bleeds, and is processed before the export command is created.
host::ErrorCode ExportEPS(const host::UIDRef& document, const std::string& out, int page, double bleed) {
    using namespace host;
    InterfacePtr<IPMUnknown> workspace = Workspace();
    InterfacePtr<IEPSExportPrefs> current(workspace.get(), IID_IEPSEXPORTPREFS);
    InterfacePtr<ICommand> setPrefs(CmdUtils::CreateCommand(kSetEPSExportPrefsCmdBoss));
    InterfacePtr<IEPSExportPrefs> prefs(setPrefs.get(), IID_IEPSEXPORTPREFSCMDDATA);
    // A missing interface fails the export before any command is processed.
    if (!current || !prefs) return kFailure;
    prefs->CopyPrefs(current.get());
    prefs->SetPageRangeFormat(4);
    // The range is "+" followed by the page number, so page 3 gives "+3".
    std::string range(1, '+');
    range += std::to_string(page);
    prefs->SetPageRange(PMString(range));
    SetBleeds(*prefs, bleed);
    // A zero bleed selects the other usage value.
    prefs->SetBleedUsage(bleed > 0 ? 30 : 31);
    // If the preferences cannot be set, no export is attempted.
    if (CmdUtils::ProcessCommand(setPrefs.get()) != kSuccess) return kFailure;

    InterfacePtr<ICommand> exportCmd(CmdUtils::CreateCommand(kEPSExportCmdBoss));
    InterfacePtr<IEPSExportCmdData> data(exportCmd.get(), IID_IEPSEXPORTCMDDATA);
    InterfacePtr<IDocument> doc(document, IID_IDOCUMENT);
    if (!data || !doc) return kFailure;
    data->Set(IDFile(out), doc.get(), 1, nullptr);
    return CmdUtils::ProcessCommand(exportCmd.get());
}

// One command carries everything: its own preferences, copied from the workspace's and then given
// the bleeds, the output file, the document and the list of pages.
host::ErrorCode ExportPDF(const host::UIDRef& document, const std::string& out, int page, double bleed) {
    using namespace host;
    InterfacePtr<IPMUnknown> workspace = Workspace();
    InterfacePtr<IPDFExportPrefs> current(workspace.get(), IID_IPDFEXPORTPREFS);
    InterfacePtr<ICommand> exportCmd(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    InterfacePtr<IPDFExportPrefs> prefs(exportCmd.get(), IID_IPDFEXPORTPREFS);
    InterfacePtr<ISysFileData> file(exportCmd.get(), IID_ISYSFILEDATA);
    InterfacePtr<IUIDData> doc(exportCmd.get(), IID_IUIDDATA);
    InterfacePtr<IPageList> pageList(document, IID_IPAGELIST);
    if (!current || !prefs || !file || !doc || !pageList) return kFailure;
    prefs->CopyPrefs(current.get());
    SetBleeds(*prefs, bleed);
    prefs->SetUseBleeds(bleed > 0 ? 1 : 2);
    file->Set(IDFile(out));
    doc->Set(document);
    UIDList pages(document.GetDataBase());
    // Page 0 selects every page; page N selects only index N-1. A page beyond the document's count
    // leaves the list empty, yet the command is still processed.
    for (int32_t i = 0; i < pageList->GetPageCount(); ++i)
        if (page == 0 || i + 1 == page) pages.Append(pageList->GetNthPageUID(i));
    exportCmd->SetItemList(pages);
    return CmdUtils::ProcessCommand(exportCmd.get());
}

}  // namespace

// `argv` starts after "export": the document path, then the output file, then options that each
// take a value.
int RunExportCommand(int argc, char** argv) {
    if (argc < 2) return Usage("needs a document and an output file");
    const std::string documentPath = argv[0];
    const std::string out = argv[1];
    const bool pdf = EndsWith(out, ".pdf");
    if (!pdf && !EndsWith(out, ".eps")) return Usage("the output file must end in .eps or .pdf");
    int page = 0;
    double bleed = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value is checked before the option's name, so a lone trailing option, even an
        // unknown one, reports a missing value.
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        char* end = nullptr;
        const char* value = argv[++i];
        if (arg == "--page") {
            const long n = std::strtol(value, &end, 10);
            // The `*end` check rejects trailing text such as "3x"; the accepted range is 1 to
            // 100000.
            if (end == value || *end != '\0' || n < 1 || n > 100000) return Usage("--page takes a page number from 1");
            page = static_cast<int>(n);
        } else if (arg == "--bleed") {
            bleed = std::strtod(value, &end);
            // The negated comparison also rejects NaN, because both comparisons are false for it;
            // "inf" fails the upper bound.
            if (end == value || *end != '\0' || !(bleed >= 0 && bleed <= kMaxBleedPoints))
                return Usage("--bleed takes points from 0");
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }

    host::HostOptions options;
    host::Host host(options);
    host.Startup();
    const host::UIDRef document = host.OpenDocument(documentPath);
    int code = kExported;
    if (document == host::kInvalidUIDRef) {
        std::string reason;
        // The last "document" record in the trace becomes the reason printed.
        for (const host::TraceRecord& t : host.Trace())
            if (t.category == "document") reason = t.text;
        std::fprintf(stderr, "vdphost export: cannot open %s%s%s\n", documentPath.c_str(), reason.empty() ? "" : ": ",
                     reason.c_str());
        code = kFailed;
    } else {
        const host::ErrorCode result =
            pdf ? ExportPDF(document, out, page, bleed) : ExportEPS(document, out, page == 0 ? 1 : page, bleed);
        // Export warnings are printed whether or not the export succeeded.
        for (const std::string& w : host.LastExportWarnings()) std::fprintf(stderr, "warning: %s\n", w.c_str());
        if (result != host::kSuccess) {
            // Only alerts of kind Error are printed.
            for (const host::AlertRecord& a : host.Alerts())
                if (a.kind == host::CAlert::Kind::Error) std::fprintf(stderr, "error: %s\n", a.text.c_str());
            std::fprintf(stderr, "vdphost export: %s was not written\n", out.c_str());
            code = kFailed;
        } else {
            std::printf("wrote %s\n", out.c_str());
        }
        // The document is closed after success and after failure alike, and Shutdown runs on every
        // path that started the host.
        host.CloseDocument(document);
    }
    host.Shutdown();
    return code;
}
