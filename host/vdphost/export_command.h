#pragma once

// `vdphost export DOC OUT [--page N] [--bleed PTS]`, given the arguments
// after "export"; the exit code.
int RunExportCommand(int argc, char** argv);
