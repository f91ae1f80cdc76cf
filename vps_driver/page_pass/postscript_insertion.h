// The marker comments and prolog PostScript that the driver's insertion
// provider writes into every EPS element file while its own export runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/uid.h"

namespace vespren {

// The text for one insertion point: its marker, and at the prolog's start
// the designated frames' PostScript, at its end the image-cache set when
// that option is on. Empty for a kind above 7.
std::string PostScriptInsertion(int32_t kind, int32_t flag);
// The text when it is a constant marker alone (empty for a kind above 7);
// nullopt for the prolog's insertions that may carry more.
std::optional<std::string_view> MarkerOnlyInsertion(int32_t kind, int32_t flag);
// The same text appended to `text`, for a caller that keeps one buffer.
void AppendPostScriptInsertion(int32_t kind, int32_t flag, std::string& text);

// Appends the stories of the job document's PostScript frames of `kind` on
// the template's pages, in the merge plug-in's order, joined as they are.
void AppendFramePostScript(int32_t kind, std::string& text);

// Every character of the frame's story but the story's end, as UTF-8
// (surrogate pairs combined). 0 with the text, 1 when the item shows no story.
int32_t GetStoryText(const host::UIDRef& item, std::string& text);

// The image-cache procedure set written at the prolog's end.
const std::string& ImageCacheProcSet();

// The job's PostScript frame list is its own: dropped when a job ends,
// starts or is replaced, so no later job asks about another's frames.
void DropPostScriptFrames();

}  // namespace vespren
