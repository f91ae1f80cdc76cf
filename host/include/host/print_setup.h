// Print-setup providers (service 2561): the host calls every provider's hooks
// at fixed points of each print or export. Each hook gets an int16 handled
// flag, which the provider sets when it took that point over, and the print
// data; the page-selection hook also gets the set of pages to output.
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_unknown.h"
#include "host/print_data.h"
#include "host/uid.h"

namespace host {

inline constexpr PMIID IID_IPRINTSETUPPROVIDER{0x7061};
inline constexpr ServiceID kPrintSetupService{2561};

class IDataBase;

// The pages an output will hold, in output order (a page named twice is
// output twice). The host fills it with the pages the command or the export
// preferences chose before SetPageSelection; what a provider leaves in it is
// what gets output.
class IPrintPageSelection : public IPMUnknown {
public:
    // The database of the document being output (not counted).
    virtual IDataBase* GetDataBase() const = 0;
    // Removes every page.
    virtual void Clear() = 0;
    // Readies the selection for an explicit list of pages; the stand-in keeps
    // pages as a list anyway, so it only counts the call.
    virtual void PrepareForPageList() = 0;
    // Replaces the pages by `pages` (UIDs of the selection's database).
    // `mode` is kept; it changes nothing.
    virtual void SetPages(const UIDList& pages, int32_t mode) = 0;
    virtual const UIDList& GetPages() const = 0;
};

// The 22 hooks in the order the host calls them over one output.
class IPrintSetupProvider : public IPMUnknown {
public:
    virtual void StartPrint(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforePrintDialog(int16_t* handled, IPrintData* printData) = 0;
    virtual void SetPrintToFile(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterPrintDialog(int16_t* handled, IPrintData* printData) = 0;
    virtual void SetOutputOptions(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforePageSelection(int16_t* handled, IPrintData* printData) = 0;
    virtual void SetPageSelection(int16_t* handled, IPrintData* printData, IPrintPageSelection* pages) = 0;
    virtual void BeforeSetupCommand(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterSetupCommand(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeGatherFonts(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterGatherFonts(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeGatherImages(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterGatherImages(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeSeparations(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterSeparations(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeFlattening(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterFlattening(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeOutputPages(int16_t* handled, IPrintData* printData) = 0;
    virtual void BeforeOutputPage(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterOutputPage(int16_t* handled, IPrintData* printData) = 0;
    virtual void AfterOutputPages(int16_t* handled, IPrintData* printData) = 0;
    virtual void EndPrint(int16_t* handled, IPrintData* printData) = 0;
};

// Base of plug-in print-setup providers: the boss glue. The plug-in writes
// every hook.
class CPrintSetupProvider : public CPMUnknown<IPrintSetupProvider> {
public:
    explicit CPrintSetupProvider(IPMUnknown* boss) : CPMUnknown(boss) {}
};

}  // namespace host
