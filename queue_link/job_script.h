// Handing one job file to its job script: the job's paths in JSON through the
// host's script arguments, the script run by the script-launching plug-in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/id_file.h"

// The launcher's result text, malloc'd by the launcher and freed here.
class ScriptResult {
public:
    ScriptResult() = default;
    ScriptResult(const ScriptResult&) = delete;
    ScriptResult& operator=(const ScriptResult&) = delete;
    ~ScriptResult() { std::free(text_); }

    char** TextOut() { return &text_; }
    int32_t* LengthOut() { return &length_; }
    bool HasText() const { return text_ != nullptr; }
    // The text with the length the launcher gave (a negative length gives none).
    std::string Text() const { return text_ != nullptr && length_ > 0 ? std::string(text_, length_) : std::string(); }
    // "Script Result: " and the text, or "<Empty>" without one.
    std::string Describe() const;

private:
    char* text_ = nullptr;
    int32_t length_ = 0;
};

// {"baseFolderPath":…,"jobFilePath":…}, compact.
std::string BuildJobJson(const std::string& jobFilePath);

// Sets the script arguments and runs the script mapped to the file's
// extension. The launcher's status (0xFFFF, read as -1, when no launcher took
// the message); -1 when no script is mapped.
int16_t RunJobFile(const host::IDFile& file, ScriptResult& result);

// -1 only without a file to fill; else 0, with `cancelled` set when the user
// chose nothing.
int16_t ChooseJobFile(host::IDFile* file, bool* cancelled);
// Runs one chosen file in place and shows the result: 0 when cancelled, else
// the run's status.
int16_t RunChosenJobFile();
