// Text that goes into PostScript tokens of the job file. Job names and the
// names of the user's picture files may hold any character; inside a name or
// a string some of them would end the token and break the stream.
#pragma once

#include <string>
#include <string_view>

namespace vespren {

// For a name after "/": white space and ( ) < > [ ] { } / % become "_". The
// same text gives the same name wherever it is written.
void AppendPostScriptName(std::string& out, std::string_view text);

// For the inside of a "( )" string: "(", ")" and "\" get a backslash, CR and
// LF are written as \r and \n.
void AppendPostScriptString(std::string& out, std::string_view text);

// An element's name from its file name: a final ".eps" or ".pdf" (exactly so,
// case-sensitive) is cut, else a final ".ps"; any other name stays whole.
std::string_view ElementNameOfFile(std::string_view fileName);

}  // namespace vespren
