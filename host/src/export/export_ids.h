// Implementation IDs of the host's export classes (the stand-in's own).
#pragma once

#include "host/ids.h"

namespace host::exp {

// Values run without gaps from 0x7500 to 0x7510, each used once; a new class needs an unused
// value, a registration in one of the three Register functions and a binding in
// export_classes.cpp.
inline constexpr ImplementationID kEPSExportCmdImpl{0x7500};
inline constexpr ImplementationID kPDFExportCmdImpl{0x7501};
inline constexpr ImplementationID kEPSExportCmdDataImpl{0x7502};
inline constexpr ImplementationID kSysFileDataImpl{0x7503};
inline constexpr ImplementationID kPDFOutputPrefsImpl{0x7504};
inline constexpr ImplementationID kPageRangeDataImpl{0x7505};
inline constexpr ImplementationID kProgressBracketImpl{0x7506};
inline constexpr ImplementationID kExportAlertModeImpl{0x7507};
inline constexpr ImplementationID kPSMemoryPrefsImpl{0x7508};
inline constexpr ImplementationID kDeleteConfirmPrefsImpl{0x7509};
// A shared class: the delete-confirmation command binds it for its data, and
// DeleteConfirmPrefsImpl derives from it under its own ID.
inline constexpr ImplementationID kInt16DataImpl{0x750A};
inline constexpr ImplementationID kSetPSMemoryPrefsCmdImpl{0x750B};
inline constexpr ImplementationID kSetDeleteConfirmPrefsCmdImpl{0x750C};
inline constexpr ImplementationID kFrameContentUtilsImpl{0x750D};
inline constexpr ImplementationID kKeepListUtilsImpl{0x750E};
inline constexpr ImplementationID kDocRecomposeImpl{0x750F};
inline constexpr ImplementationID kDocLinkCleanupImpl{0x7510};

}  // namespace host::exp
