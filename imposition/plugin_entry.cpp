// The library's one export.
#include "common/registration.h"
#include "plugin_resources.h"

// An unmangled, visible symbol, so the host can find it by name.
extern "C" __attribute__((visibility("default"))) host::IPlugIn* GetPlugIn() {
    return ThisPlugInObject(foldwright::Resources());
}
