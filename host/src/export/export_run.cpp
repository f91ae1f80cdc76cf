#include "export_run.h"

#include "host/alert.h"

namespace host::exp {

ErrorCode RunExport(const ExportJob&) {
    CAlert::ErrorAlert(PMString("export: not available yet"));
    return kFailure;
}

}  // namespace host::exp
