// Queries of the job's merge document that the job start, the page pass and
// the job file share.
#pragma once

#include <cstdint>

#include "host/document.h"
#include "host/pm_rect.h"
#include "host/pm_string.h"

namespace vespren {

// The job's merge document (counted), or null when `documentRef` names none.
host::IDocument* QueryJobDocument();
// Page count of the job's document; 0 without one.
int32_t GetDocumentPageCount();
// Page width and height of the job's document in points; false without the
// document or its page set-up.
bool GetDocumentPageSizePoints(host::PMPoint& size);
// The same in 16.16 points (either may be null); false also when a side does
// not fit 16.16 (outputs untouched).
bool GetDocumentPageSize(int32_t* width, int32_t* height);
// Width and height (16.16 points, either may be null) of page `index` of the
// job's document as its own bounds give them: a page may differ from the
// document's size. False without the page, or when a side does not fit 16.16.
bool GetDocumentPageSizeAt(int32_t index, int32_t* width, int32_t* height);
// The job's base name: the stored base job name of an automated job, else the
// base name of the document's file; empty when the document or its file is
// missing.
host::PMString GetJobBaseName();

}  // namespace vespren
