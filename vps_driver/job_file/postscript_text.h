// Text that goes into PostScript tokens of the job file. Job names and the
// names of the user's picture files may hold any character; inside a name or
// a string some of them would end the token and break the stream.
#pragma once

#include <string>
#include <string_view>

namespace vespren {

// For a name after "/": white space and ( ) < > [ ] { } / % become "_"; every
// other byte below "!" and every byte from DEL up (all bytes of a UTF-8
// character beyond ASCII) becomes "#" and its two upper-case hexadecimal
// digits. An interpreter reads bytes 128-159 as the start of a binary token
// and ^D as the end of the name, so such a byte may not stand in a name; a
// name of printable ASCII stays as it is. The same text gives the same name
// wherever it is written, so an element's definition and its placements
// agree.
void AppendPostScriptName(std::string& out, std::string_view text);

// For the inside of a "( )" string: "(", ")" and "\" get a backslash, CR and
// LF are written as \r and \n.
void AppendPostScriptString(std::string& out, std::string_view text);

// An element's name from its file name: a final ".eps" or ".pdf" (exactly so,
// case-sensitive) is cut, else a final ".ps"; any other name stays whole.
std::string_view ElementNameOfFile(std::string_view fileName);

}  // namespace vespren
