// A seam for tests that fail one file operation of the process on purpose:
// with VDP_FILE_FAULT="N:WHAT" in the environment the N-th file operation
// (creating, opening, reading, writing, flushing, renaming or removing a
// file, counted from 1 over the whole process) fails with WHAT (ENOSPC, EIO
// or EACCES), or, with WHAT "kill", the process is killed right there as a
// power cut or kill -9 would end it. Without the variable nothing is counted
// and every call answers false at once. With WHAT "trace" nothing fails and
// every operation is printed to the standard error with its number.
#pragma once

namespace vdp_platform {

// True when the operation now starting is the one to fail: errno holds the
// error to report. Every plug-in carries its own copy of this code, but they
// share one count, so N means the same operation whichever library does it.
// `operation` and `path` name it in the trace and the fault's line.
bool FileFaultNow(const char* operation = "", const char* path = nullptr);

// Whether the process has a fault planned at all (VDP_FILE_FAULT is set).
bool FileFaultsPlanned();

}  // namespace vdp_platform
