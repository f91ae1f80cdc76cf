// The steps the job state machine calls whose real work is not built yet, each
// in the smallest form its caller can rely on, plus the few document queries
// of page-item collection that the job start needs now.
//
// Still stubbed:
// - the page pass's per-page work: only 543 per page and the page count;
//   no export preferences, items or element export yet;
// - saving and restoring the session's export preferences: nothing.
#pragma once

#include <cstdint>

#include "host/document.h"
#include "host/pm_string.h"

namespace vespren {

// --- Document queries (page-item collection) ----------------------------------

// The job's merge document (counted), or null when `documentRef` names none.
host::IDocument* QueryJobDocument();
// Page count of the job's document; 0 without one.
int32_t GetDocumentPageCount();
// Page width and height of the job's document in 16.16 points (either may be
// null); false without the document or its page set-up.
bool GetDocumentPageSize(int32_t* width, int32_t* height);
// The job's base name: the stored base job name of an automated job, else the
// base name of the document's file; empty when the document or its file is
// missing.
host::PMString GetJobBaseName();

// --- Export preferences (element export) ------------------------------------------
void SaveExportPrefs();
void RestoreExportPrefs();

// --- Page pass ------------------------------------------------------------------------
// Works through the pass's page entries while `cancelRequested` is clear.
// Returns false when the pass was cancelled.
bool RunPagePass();
// Pages the page pass handled since the plug-in started (for the benchmark).
int64_t PagePassPageCount();


}  // namespace vespren
