// The open-file chooser. A server has no one to ask: the answer is whatever a
// test or the host program preset, and "cancelled" when nothing was.
#pragma once

#include <string>

#include "host/id_file.h"
#include "host/pm_string.h"

namespace host {

class SDKFileOpenChooser {
public:
    void SetTitle(const PMString& title) { title_ = title; }
    // Offers every kind of file.
    void AddAllFiles() { allFiles_ = true; }
    // Shows the chooser and takes the answer (the preset one is used up).
    void ShowDialog();
    bool IsChosen() const { return chosen_; }
    IDFile GetIDFile() const { return file_; }

private:
    PMString title_;
    bool allFiles_ = false;
    bool chosen_ = false;
    IDFile file_;
};

// What the next chooser answers, and what the last one showed.
struct FileChooserAnswers {
    static void PresetChoice(const std::string& path);
    static void PresetCancel();
    // Title of the last chooser shown; whether it offered all files.
    static std::string LastTitle();
    static bool LastOfferedAllFiles();
    static int ShownCount();
    static void Clear();
};

}  // namespace host
