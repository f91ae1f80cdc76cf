// Which job script a file gets: one rule for choosing a file and for running
// it, so a file is never taken that then finds no script.
#pragma once

#include <string>
#include <string_view>

// A file name from its last "." on, the dot included; empty
// without a dot.
std::string_view JobFileExtension(std::string_view fileName);

// Looks an extension up in the script mappings, byte for byte, after dropping
// one leading "."; gives the script path out.
bool LookUpScriptForExtension(std::string_view extension, std::string* scriptPath);
bool IsMappedExtension(std::string_view extension);
