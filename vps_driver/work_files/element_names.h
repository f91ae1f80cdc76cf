// Names of the job's element files and the character filters for job names
// and per-record file names.
//
// Element names are <job name><stamp><_O|_P><counter><.eps|.pdf>: the job
// name is cut so that the name without the stamp fits in 31 bytes, always on
// a UTF-8 character boundary so a cut name stays valid text.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_block.h"

namespace vespren {

enum ElementNameKind : int32_t {
    kPlainElement = 0,
    kRunElement = 1,      // "_O"
    kPictureElement = 2,  // "_P"
};

// `path` := the job's element folder + a new unique element file name of the
// kind (any file already at that path is deleted); the counter goes up.
// The folder is the merge plug-in's work folder (537, asked afresh) when the
// job keeps elements apart, else the job's base folder. The folder is read
// once per job for names of the job's stamp; only those are looked up and
// cleared one by one. Reads `jobName`, `jobStamp`, `pdfElements` and the
// settings' zip container byte.
int16_t MakeElementFileName(PathBlock* path, int32_t kind);

// True, once, for the path MakeElementFileName gave last when nothing was left
// at it (nothing was there, or the file there was deleted): whatever is made
// at that path afterwards is the job's own file. False for any other path,
// and for a name where a file marked read-only was kept.
bool TakeClearedElementName(const char* path);

// The element file name alone, as MakeElementFileName builds it, without
// touching the counter: what the tests and the job file's checks compare.
std::string ElementFileName(const uint8_t* jobName, uint32_t stamp, uint32_t counter, int32_t kind,
                            bool pdfElements, bool zipContainer);

// Every byte is ASCII: such a path or name needs no conversion to stay as it is.
bool IsAsciiText(std::string_view text);

// The counter restarts at 1 (job initialisation and job end); a cleared name
// not yet taken is forgotten.
void ResetElementFileCounter();
uint32_t ElementFileCounter();

// Stores UTF-8 text as the PString job name, cut to 255 bytes on a
// character boundary.
void StoreJobName(uint8_t* jobName, std::string_view text);

// In place: control characters, blank and ! " % & ' * / : < > ? \ ^ | ~
// become "_", "." becomes "-".
void FilterJobNameChars(uint8_t* name);

// In place on the path block's UTF-8 text: blanks and control characters cut
// at both ends, dots at either end turned into "_", and < > : " / \ | ? *
// turned into "_". Null or empty does nothing.
void CleanJobFileName(PathBlock* name);

}  // namespace vespren
