// vespren-settings: shows and changes the output driver's settings where a
// server has no options dialog. It reads and writes the same file the driver
// uses, found by the same folder rule, and refuses anything the dialog could
// not have set, writing nothing then.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/registration.h"
#include "host/host_runtime.h"
#include "plugin_resources.h"
#include "record_file.h"
#include "setting_values.h"
#include "settings/settings_fields.h"

namespace {

// Exit codes: 0 when done, 1 only when the settings file could not be stored, and 2 for any
// refused input, bad usage, or a settings file that is foreign or unreadable.
constexpr int kDone = 0;
constexpr int kWriteFailed = 1;
constexpr int kRefused = 2;

// The settings list comes from SettingsFields(), so the names printed here are the ones
// FindSettingsField accepts.
void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: vespren-settings [--roaming-folder DIR] [--app-folder DIR] show [NAME...]\n"
        "       vespren-settings [--roaming-folder DIR] [--app-folder DIR] set NAME=VALUE...\n"
        "  show  prints the named settings (all when none is named) as JSON\n"
        "  set   changes them and stores the settings file; on any refused value\n"
        "        nothing is stored (exit 2)\n"
        "The file is the driver's: application folder/Plug-Ins/Corvane/Config when that\n"
        "folder exists, else roaming folder/Corvane/Config (created when missing).\n"
        "Lengths (paperWidth, paperHeight, bleed) are in points.\n"
        "options:\n"
        "  --app-folder DIR      application folder (default: the folder above bin/)\n"
        "  --roaming-folder DIR  roaming application-data folder (default: $XDG_CONFIG_HOME or ~/.config)\n"
        "settings:\n",
        to);
    for (const vespren::SettingsField& field : vespren::SettingsFields()) std::fprintf(to, "  %s\n", field.name);
}

// Refuse prints the message and returns kRefused. Callers can either return it at once or store it
// in a result and go on checking.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "vespren-settings: %s\n", message.c_str());
    return kRefused;
}

// Every name is looked up before anything is printed. The first unknown name refuses the command
// and no JSON is written.
int Show(const std::vector<std::string>& names) {
    std::vector<const vespren::SettingsField*> fields;
    for (const std::string& name : names) {
        const vespren::SettingsField* field = vespren::FindSettingsField(name);
        if (field == nullptr) return Refuse("unknown setting \"" + name + "\"");
        fields.push_back(field);
    }
    // With no names, every field is shown in table order; otherwise the fields appear in the order
    // they were named.
    if (names.empty())
        for (const vespren::SettingsField& field : vespren::SettingsFields()) fields.push_back(&field);
    std::fputs(vespren_settings::SettingsJson(fields).c_str(), stdout);
    return kDone;
}

// Every assignment is checked before anything is stored; all refusals are listed.
int Set(const std::vector<std::string>& assignments, const std::string& path) {
    if (assignments.empty()) return Refuse("set needs NAME=VALUE");
    // Each refusal overwrites the result with kRefused, so the result stays kDone only if every
    // assignment passed.
    int result = kDone;
    for (const std::string& assignment : assignments) {
        // The split is at the first '=', so a value may contain '=': "title=a=b" sets title to
        // "a=b". The text "=x" gives an empty name and is refused as unknown.
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            result = Refuse("\"" + assignment + "\" is not NAME=VALUE");
            continue;
        }
        const std::string name = assignment.substr(0, equals);
        const vespren::SettingsField* field = vespren::FindSettingsField(name);
        if (field == nullptr) {
            result = Refuse("unknown setting \"" + name + "\"");
            continue;
        }
        // Accepted values go into the in-memory record right away, even when a later assignment is
        // refused. They never reach the file, because the refusal check below returns first.
        const std::string error = vespren_settings::AssignSetting(*field, std::string_view(assignment).substr(equals + 1));
        if (!error.empty()) result = Refuse(error);
    }
    if (result != kDone) {
        std::fprintf(stderr, "vespren-settings: nothing written\n");
        return result;
    }
    std::string error;
    // The whole record is stored. Settings not named keep the values loaded from the file, or the
    // defaults.
    if (!vespren_settings::SaveSettingsRecord(path, &error)) {
        std::fprintf(stderr, "vespren-settings: %s\n", error.c_str());
        return kWriteFailed;
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostOptions options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t next = 0;
    // Leading arguments that start with "--" are options, and the first other argument is the
    // command. An option's value is taken as the next argument even if it starts with "--".
    for (; next < args.size() && args[next].starts_with("--"); ++next) {
        const std::string& option = args[next];
        if (option == "--help") {
            PrintUsage(stdout);
            return kDone;
        }
        // An option in last place is refused as needing a value, even an unknown one. The comma
        // expression prints the message, then the usage, then yields kRefused.
        if (next + 1 == args.size()) return Refuse(option + " needs a value"), PrintUsage(stderr), kRefused;
        if (option == "--app-folder")
            options.applicationFolder = args[++next];
        else if (option == "--roaming-folder")
            options.roamingFolder = args[++next];
        else
            return Refuse("unknown option " + option), PrintUsage(stderr), kRefused;
    }
    // A missing or unknown command prints the usage to stderr and exits with 2.
    if (next == args.size() || (args[next] != "show" && args[next] != "set")) {
        PrintUsage(stderr);
        return kRefused;
    }
    const std::string command = args[next];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(next) + 1, args.end());

    // A host without a start: the folders it names, and the driver's string
    // table for the default preset names. The driver itself does not start.
    host::Host host(std::move(options));
    host.AddPlugInObject(ThisPlugInObject(vespren::Resources()));
    // The path must come after the host is built: the folder options reach the folder rule only
    // through the host.
    const std::string path = vespren_settings::SettingsFilePath();
    std::string error;
    // The file is loaded for both commands. Show prints its values, and set starts from them. A
    // missing or empty file gives the defaults, so set then creates the file. A foreign or
    // unreadable file refuses both commands and is left alone.
    switch (vespren_settings::LoadSettingsRecord(path, &error)) {
        case vespren_settings::LoadResult::kForeign:
        case vespren_settings::LoadResult::kUnreadable:
            return Refuse(error);
        default:
            break;
    }
    return command == "show" ? Show(rest) : Set(rest, path);
}
