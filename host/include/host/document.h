// The document (interface 3586), its page set-up and the application's list
// of open documents.
#pragma once

#include <cstdint>

#include "host/pm_rect.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

// Root object of a document's database.
class IDocument : public IPMUnknown {
public:
    // The document's name as the user sees it ("Postcard.lyt").
    virtual void GetName(PMString& name) const = 0;
    // The document's own workspace: page set-up (1301) and swatches.
    virtual UIDRef GetDocWorkSpace() const = 0;
};

// Page set-up of a document (interface 1301 of its workspace).
class IPageSetupPrefs : public IPMUnknown {
public:
    // Width and height of a page in points.
    virtual PMPoint GetPageSize() const = 0;
};

// Swatches of a document's workspace, by name ("None", "Paper", "Black"...).
class ISwatchList : public IPMUnknown {
public:
    virtual int32_t GetSwatchCount() const = 0;
    virtual UID GetNthSwatchUID(int32_t index) const = 0;
    // kInvalidUID when the document has no swatch of that name.
    virtual UID FindSwatch(const PMString& name) const = 0;
    virtual PMString GetSwatchName(UID swatch) const = 0;
};

// The application's open documents (interface 0xE01, which is also the
// protocol of the change notices its subject sends when one opens or closes).
class IDocumentList : public IPMUnknown {
public:
    virtual int32_t GetDocCount() const = 0;
    // Counted; null outside 0 .. count - 1.
    virtual IDocument* QueryNthDoc(int32_t index) const = 0;
};

}  // namespace host
