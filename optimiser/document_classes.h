// Plenwise's names for the document classes' interfaces.
#pragma once

#include "common/doc_prefs.h"
#include "common/frame_tag_data.h"

using IPLNWDocPrefs = IDocPrefs;            // IID_IPLNWDOCPREFS on the document
using IPLNWFrameTagData = IFrameTagData;    // IID_IPLNWFRAMETAGDATA on page items
