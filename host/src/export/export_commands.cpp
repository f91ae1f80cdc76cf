// The EPS (2575) and PDF (9477) export commands, and the two preference
// commands a print-time optimiser runs around its exports (2673, 784).
#include <string>

#include "../documents/model_queries.h"
#include "../host_internal.h"
#include "../trace_line.h"
#include "export_ids.h"
#include "export_registrations.h"
#include "export_run.h"
#include "host/alert.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/export_commands.h"
#include "host/export_prefs.h"
#include "host/output_prefs.h"
#include "host/session.h"

namespace host::exp {
namespace {

// Shows the reason as an error alert and sets the global error code to kFailure; each command
// returns right after calling it, so no export runs.
void Fail(const std::string& reason) {
    CAlert::ErrorAlert(PMString(reason));
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
}

// Looks up the workspace of the current session; with no session the workspace pointer stays null,
// so callers must test what comes back.
template <class I>
InterfacePtr<I> WorkspaceInterface(PMIID iid) {
    ISession* session = GetExecutionContextSession();
    InterfacePtr<IPMUnknown> workspace(session != nullptr ? session->QueryWorkspace() : nullptr);
    return InterfacePtr<I>(workspace.get(), iid);
}

// A page range's numbers and its pages.
struct PageRangeChoice {
    // The parsed 1-based values, in text order with duplicates kept; pages holds the matching page
    // UIDs in the same order.
    std::vector<int32_t> numbers;
    std::vector<UID> pages;
};

// The export reads the application's alert mode; the stand-in only traces it.
void TraceAlertMode() {
    ISession* session = GetExecutionContextSession();
    InterfacePtr<IPMUnknown> app(session != nullptr ? session->QueryApplication() : nullptr);
    InterfacePtr<IIntData> mode(app.get(), IID_IEXPORTALERTMODE);
    TraceLine line;
    line << "alert mode ";
    if (mode)
        line << mode->Get();
    else
        line << "absent";
    TraceEvent("export", line.Text());
}

// "+2+5": 1-based page numbers. False for any other text. Read as the
// preference holds it: every element's export names its page.
bool ParsePageRange(std::u16string_view text, std::vector<int32_t>& numbers) {
    // Example: "+2+5" gives 2 and 5. "+0", "+", "+3+", "2" and "+3-4" all give false: each number
    // needs a leading plus, at least one digit, a value of at least 1, and a plus or the end after
    // it. Numbers are appended as read, so on false some may already be in numbers.
    size_t i = 0;
    if (text.empty()) return false;
    while (i < text.size()) {
        if (text[i] != '+') return false;
        ++i;
        // Digits stop being read once n reaches 1,000,000, so a longer number such as +12345678
        // halts at a digit, fails the check below and cannot overflow.
        int64_t n = 0;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1'000'000) n = n * 10 + (text[i++] - '0');
        if (i == start || n < 1 || (i < text.size() && text[i] != '+')) return false;
        numbers.push_back(static_cast<int32_t>(n));
    }
    return true;
}

class EPSExportCmd final : public Command {
public:
    explicit EPSExportCmd(IPMUnknown* boss) : Command(boss) {}
    void Do() override {
        const ExportCommandTimer timer;
        InterfacePtr<IEPSExportCmdData> data(GetBoss(), IID_IEPSEXPORTCMDDATA);
        InterfacePtr<IEPSExportPrefs> prefs = WorkspaceInterface<IEPSExportPrefs>(IID_IEPSEXPORTPREFS);
        doc::DocumentDatabase* db = data ? doc::DatabaseOf(data->GetDocument()) : nullptr;
        // The timer starts before these checks, so a command that fails is still timed.
        if (!data || !prefs || db == nullptr) return Fail("EPS export: no document or no export preferences");
        if (data->GetFile().empty()) return Fail("EPS export: no output file");
        TraceAlertMode();

        ExportJob job;
        job.db = db;
        job.target = data->GetFile().GetPath();
        const std::vector<UID>& all = doc::DocumentPages(*db);
        PageRangeChoice choice;
        // Only format 4 reads the range text; any other format exports every page as DocumentPages
        // lists them.
        if (prefs->GetPageRangeFormat() == 4) {
            const PMString range = prefs->GetPageRange();
            std::vector<int32_t>& numbers = choice.numbers;
            std::vector<UID>& pages = choice.pages;
            numbers.clear();
            pages.clear();
            if (!ParsePageRange(range.GetUTF16(), numbers))
                return Fail("EPS export: page range \"" + range.GetUTF8String() + "\" is not valid");
            // The parser guarantees n is at least 1, so only the upper bound needs checking: with
            // 3 pages, +3 picks all[2] and +4 fails.
            for (int32_t n : numbers) {
                if (n > static_cast<int32_t>(all.size()))
                    return Fail("EPS export: page " + std::to_string(n) + " is not in the document");
                pages.push_back(all[static_cast<size_t>(n - 1)]);
            }
            job.pages = pages;
        } else {
            job.pages = all;
        }
        // The last member says whether the bleeds apply at all; the export widens each page by the
        // four values only when it is true.
        job.bleeds = {prefs->GetBleedTop(), prefs->GetBleedBottom(), prefs->GetBleedInside(),
                      prefs->GetBleedOutside(), prefs->GetBleedUsage() == 30};
        // RunExport's result becomes the global error code. The export refuses an EPS job that
        // ends with more than one page, so "+2+5" parses here but fails there unless a print-setup
        // hook changes the pages.
        ErrorUtils::PMSetGlobalErrorCode(RunExport(job));
    }
    PMString* CreateName() override { return new PMString("Export EPS"); }
};

class PDFExportCmd final : public Command {
public:
    explicit PDFExportCmd(IPMUnknown* boss) : Command(boss) {}
    void Do() override {
        const ExportCommandTimer timer;
        InterfacePtr<IPDFExportPrefs> prefs(GetBoss(), IID_IPDFEXPORTPREFS);
        InterfacePtr<ISysFileData> file(GetBoss(), IID_ISYSFILEDATA);
        InterfacePtr<IUIDData> document(GetBoss(), IID_IUIDDATA);
        if (!prefs || !file) return Fail("PDF export: no export preferences or no output file");
        if (file->GetSysFile().empty()) return Fail("PDF export: no output file");
        // The document is the database of the command's item list; only when that is not a
        // document does the UID data's reference supply it.
        doc::DocumentDatabase* db = doc::AsDocument(itemList_.GetDataBase());
        if (db == nullptr && document) db = doc::AsDocument(document->GetRef().GetDataBase());
        if (db == nullptr) return Fail("PDF export: no document");
        TraceAlertMode();

        ExportJob job;
        job.db = db;
        job.pdf = true;
        job.target = file->GetSysFile().GetPath();
        // Every UID of the item list is a page to output; an empty list reaches RunExport and is
        // refused there unless a hook supplies pages.
        job.pages = itemList_.Items();
        job.bleeds = {prefs->GetBleedTop(), prefs->GetBleedBottom(), prefs->GetBleedInside(),
                      prefs->GetBleedOutside(), prefs->GetUseBleeds() == 1};
        ErrorUtils::PMSetGlobalErrorCode(RunExport(job));
    }
    PMString* CreateName() override { return new PMString("Export PDF"); }
};

// Copies the command's value into the workspace's preference.
template <class Data, uint32_t kDataIID, uint32_t kWorkspaceIID>
class SetWorkspaceValueCmd final : public Command {
public:
    explicit SetWorkspaceValueCmd(IPMUnknown* boss) : Command(boss) {}
    void Do() override {
        InterfacePtr<Data> data(GetBoss(), PMIID{kDataIID});
        InterfacePtr<Data> current = WorkspaceInterface<Data>(PMIID{kWorkspaceIID});
        // Either interface missing sets kFailure without an alert, and nothing is changed.
        if (!data || !current) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
        current->Set(data->Get());
    }
    PMString* CreateName() override { return new PMString("Set preference"); }
};

using SetPSMemoryPrefsCmd = SetWorkspaceValueCmd<IIntData, IID_IPSMEMORYPREFS.Get(), IID_IPSMEMORYPREFS.Get()>;
using SetDeleteConfirmPrefsCmd =
    SetWorkspaceValueCmd<IInt16Data, IID_IDELETECONFIRMCMDDATA.Get(), IID_IDELETECONFIRMPREFS.Get()>;

}  // namespace

// The two preference commands are instantiations of one template, each registered under its own
// ID.
void RegisterExportCommandImplementations(IImplementationRegistry& registry) {
    registry.Add(MakeRegistrationEntry<EPSExportCmd>(kEPSExportCmdImpl));
    registry.Add(MakeRegistrationEntry<PDFExportCmd>(kPDFExportCmdImpl));
    registry.Add(MakeRegistrationEntry<SetPSMemoryPrefsCmd>(kSetPSMemoryPrefsCmdImpl));
    registry.Add(MakeRegistrationEntry<SetDeleteConfirmPrefsCmd>(kSetDeleteConfirmPrefsCmdImpl));
}

}  // namespace host::exp
