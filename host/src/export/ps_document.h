// The PostScript files of an export: a DSC 3.0 EPSF of one page with the
// insertion points, or a plain PostScript of several pages (each PageSize
// its area) for Ghostscript to turn into a PDF.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../documents/document_database.h"
#include "host/pm_rect.h"
#include "host/ps_insertion.h"
#include "host/pm_unknown.h"
#include "ps_stream.h"

namespace host::exp {

struct OutputPage {
    UID page;
    PMRect area;  // in the page's spread coordinates
};

struct PSDocument {
    const doc::DocumentDatabase* db = nullptr;
    std::span<const OutputPage> pages;
    // The document's name, which lives in its database for the export; the
    // header shows it before any plug-in's code runs in the writing.
    std::string_view title;
    int64_t creationSeconds = 0;
    // Called just before and after each page is drawn (the print-setup hooks).
    std::function<void()> beforePage, afterPage;
    std::vector<std::string>* warnings = nullptr;
};

// One page; every provider is called at every insertion point.
bool WriteEPS(int descriptor, const PSDocument& document, std::span<IPrintInsertPSProcProvider* const> providers);
// Every page; no insertion providers.
bool WritePostScript(int descriptor, const PSDocument& document);

}  // namespace host::exp
