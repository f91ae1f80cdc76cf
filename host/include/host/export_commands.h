// The EPS export command (2575) and the PDF export command (9477), their data
// interfaces, and the application and session interfaces an export reads.
//
// Both commands draw through one pipeline: print-data helper strategies
// (service 2566), print-setup providers (service 2561), the draw events of
// host/draw_events.h and, for EPS only, the PostScript insertion providers of
// host/ps_insertion.h. Where a value below is said to be "kept", the command
// records it and traces it, but this host's output does not depend on it.
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IDataBase;
class IDocument;

// Commands
inline constexpr ClassID kEPSExportCmdBoss{2575};
inline constexpr ClassID kPDFExportCmdBoss{9477};

// EPS export command data: IEPSExportCmdData.
inline constexpr PMIID IID_IEPSEXPORTCMDDATA{2568};
// EPS export command: IIntData, whether to open the file after export (kept).
inline constexpr PMIID IID_IEPSEXPORTOPENAFTER{2578};

// (The PDF export command carries IPDFExportPrefs as IID_IPDFEXPORTPREFS,
// 9479: a copy of the workspace's that the command uses instead.)
// PDF export command and workspace: IPDFOutputPrefs.
inline constexpr PMIID IID_IPDFOUTPUTPREFS{9488};
// PDF export command: IIntData, 1 = no export dialogue (kept).
inline constexpr PMIID IID_IPDFEXPORTNODIALOG{9692};
// PDF export command: ISysFileData, the output file.
inline constexpr PMIID IID_ISYSFILEDATA{3587};
// PDF export command: IIntData, 1 = show the PDF when done (kept).
inline constexpr PMIID IID_IPDFEXPORTVIEWAFTER{3616};
// PDF export command: IPageRangeData, the pages and the export's name.
inline constexpr PMIID IID_IPAGERANGEDATA{90904};
// (The PDF export command's IUIDData 4100 names the document.)

// Application: IIntData, the alert mode while exporting (1 = alerts are
// recorded, not shown). The export reads and traces it.
inline constexpr PMIID IID_IEXPORTALERTMODE{381};
// Session: IProgressBracket around long commands.
inline constexpr PMIID IID_IPROGRESSBRACKET{90901};

// The EPS export command's arguments.
class IEPSExportCmdData : public IPMUnknown {
public:
    // `uiFlags` 1 = no user interface (kept); `reserved` is not read.
    // The document is not counted by the data.
    virtual void Set(const IDFile& file, IDocument* document, int32_t uiFlags, void* reserved) = 0;
    virtual const IDFile& GetFile() const = 0;
    virtual IDocument* GetDocument() const = 0;
    virtual int32_t GetUIFlags() const = 0;
};

// A file argument.
class ISysFileData : public IPMUnknown {
public:
    virtual void Set(const IDFile& file) = 0;
    virtual const IDFile& GetSysFile() const = 0;
};

// The PDF output record the workspace keeps beside its export preferences
// (standard and compatibility). Kept: the PDF that Ghostscript writes does
// not follow it.
class IPDFOutputPrefs : public IPMUnknown {
public:
    virtual void CopyPrefs(const IPDFOutputPrefs* from) = 0;
    // 0 none, 1 PDF/X-1a, 3 PDF/X-3 (kept).
    virtual void SetStandard(int32_t standard) = 0;
    virtual int32_t GetStandard() const = 0;
};

// The pages a PDF export outputs. The command's item list gives them in
// order; this record carries them too, with the export's name.
class IPageRangeData : public IPMUnknown {
public:
    virtual void Clear() = 0;
    virtual void SetDataBase(IDataBase* db) = 0;
    virtual void AppendPage(const UIDRef& page) = 0;
    virtual void SetExportName(const PMString& name) = 0;
    virtual IDataBase* GetDataBase() const = 0;
    virtual const UIDList& GetPages() const = 0;
    virtual const PMString& GetExportName() const = 0;
};

// A progress bar around a long command. A server shows none; both calls are
// traced so that a test sees the bracket.
class IProgressBracket : public IPMUnknown {
public:
    virtual void Open(int32_t steps, int32_t flags) = 0;
    virtual void Close(int32_t flags) = 0;
};

}  // namespace host
