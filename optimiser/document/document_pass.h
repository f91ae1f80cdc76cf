// The optimise request's pass over the merged document: unlock the layers,
// let the merge plug-in stop it, delete the groups it marks, make the layer
// "_Tallowgrain_", relink placed graphics, stage master artwork on ordinary
// pages, gather the items onto the layer, run the pages, return the staged
// masters, and restore the export preferences it changed.
#pragma once

#include <cstdint>

#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

inline constexpr int32_t kModeWithoutMasters = 1;
inline constexpr int32_t kModeFirstPassOnly = 4;
inline constexpr const char* kLayerNameConflictKey = "0x11b800kPLNWErrorDocLayerNameConflict";
// Run-file base names keep at most this many bytes.
inline constexpr size_t kBaseNameBytes = 18;

// 0 when every step that ran succeeded, 1 for a failed step, or the host's
// error code from the new-layer command.
int16_t OptimiseDocument(host::IDocument* document, int32_t mode);

// The name without its last extension, every byte outside [0-9A-Za-z] made
// "-", cut to 18 bytes; both PStrings.
void BaseNameOf(const uint8_t* documentName, uint8_t* base);
void ComputeDocumentBaseName(host::IDocument* document);
void UnlockDocumentLayers(host::IDocument* document);
int CreateOptimiserLayer(host::IDocument* document, host::UIDRef* out);
int MoveItemsToLayer(host::IDocument* document, int32_t kind, const host::UIDRef& layer);

// The export preferences the page runs change; restoring puts back only what
// the last save kept.
void SaveExportPrefs();
void RestoreExportPrefs();

}  // namespace plenwise
