/*
 * Maps a job file's name to its job script. The extension runs from the last dot, and one lookup
 * serves both the choice of files and the run.
 */
#include "job_extension.h"

#include "jolex_prefs.h"

std::string_view JobFileExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    // "archive.tar.json" gives ".json", because rfind finds the last dot.
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
}

bool LookUpScriptForExtension(std::string_view extension, std::string* scriptPath) {
    // Drops a single dot only, so ".json" and "json" look up the same key.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    const auto& mappings = ScriptMappings();
    const auto it = mappings.find(std::string(extension));
    if (it == mappings.end()) return false;
    if (scriptPath != nullptr) *scriptPath = it->second;
    return true;
}

bool IsMappedExtension(std::string_view extension) { return LookUpScriptForExtension(extension, nullptr); }
