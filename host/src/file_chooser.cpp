/*
 * Stands in for an open-file dialog without showing any UI. A process-wide ChooserState holds one
 * preset answer, set through FileChooserAnswers before the dialog runs. ShowDialog uses up that
 * answer and records the title, the all-files flag and how many dialogs were shown, so callers can
 * inspect them afterwards.
 */
#include "host/file_chooser.h"

#include <optional>

#include "host/host_runtime.h"

namespace host {
namespace {

struct ChooserState {
    std::optional<std::string> preset;  // none: cancel
    std::string lastTitle;
    bool lastAllFiles = false;
    int shown = 0;
};

ChooserState& State() {
    static ChooserState state;
    return state;
}

}  // namespace

void SDKFileOpenChooser::ShowDialog() {
    ChooserState& state = State();
    ++state.shown;
    state.lastTitle = title_.GetUTF8String();
    state.lastAllFiles = allFiles_;
    chosen_ = state.preset.has_value();
    file_ = chosen_ ? IDFile(*state.preset) : IDFile();
    // The preset answers only one dialog. A second ShowDialog with no new PresetChoice therefore
    // reports a cancel.
    state.preset.reset();
    TraceEvent("chooser", "\"" + state.lastTitle + "\": " + (chosen_ ? file_.GetPath() : std::string("cancelled")));
}

void FileChooserAnswers::PresetChoice(const std::string& path) { State().preset = path; }
void FileChooserAnswers::PresetCancel() { State().preset.reset(); }
std::string FileChooserAnswers::LastTitle() { return State().lastTitle; }
bool FileChooserAnswers::LastOfferedAllFiles() { return State().lastAllFiles; }
int FileChooserAnswers::ShownCount() { return State().shown; }
// This also resets ShownCount and the recorded title and flag, not just the preset.
void FileChooserAnswers::Clear() { State() = ChooserState{}; }

}  // namespace host
