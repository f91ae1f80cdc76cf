/*
 * Keeps no real menus: the action and menu calls that plug-ins make are written into the current
 * host's state and trace. IsValidAction answers true when any loaded plug-in's resources list the
 * action. AddMenuItem splits the path into levels, decides whether the entry is a separator, a
 * submenu or an action, traces the path with each level translated, and then appends the record to
 * the host's menu entries.
 */
#include "action_manager.h"

#include <algorithm>
#include <sstream>

#include "boss.h"
#include "host/host_runtime.h"
#include "host_internal.h"

namespace host {
namespace {

Host::Impl& CurrentImpl() { return Host::Current()->impl(); }

// Drops every '&' and splits at each ':'. For example, "Main:&File:-" gives {"Main", "File", "-"}.
// An empty path still gives one empty level, so the result is never empty.
std::vector<std::string> SplitLevels(const std::string& path) {
    std::vector<std::string> levels;
    std::string level;
    for (char c : path) {
        if (c == ':') {
            levels.push_back(level);
            level.clear();
        } else if (c != '&') {
            level += c;
        }
    }
    levels.push_back(level);
    return levels;
}

// Falls back to the key itself when the model holds no string for it.
std::string Translated(const std::string& key) {
    const std::string* text = CurrentImpl().model.FindString(key);
    return text != nullptr ? *text : key;
}

std::string Joined(const std::vector<std::string>& levels) {
    std::string text;
    for (const std::string& level : levels) text += (text.empty() ? "" : " > ") + Translated(level);
    return text;
}

// For example, an action of 6827 is written as "0x1AAB".
std::string Hex(ActionID action) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << action;
    return out.str();
}

// The last level decides the kind. "-" makes a separator, and the "-" level is removed.
// "Menu:Key:" splits into three levels and its last one is empty, so it becomes a submenu and both
// trailing levels are removed. "Key:" has only two levels, so it keeps the kind it was built with.
MenuEntryRecord Understand(const std::string& path, ActionID action) {
    MenuEntryRecord entry{path, action};
    entry.menu = SplitLevels(path);
    const std::string last = entry.menu.back();
    if (last == "-") {
        entry.kind = MenuEntryRecord::Kind::kSeparator;
        entry.menu.pop_back();
    } else if (last.empty() && action == 0 && entry.menu.size() > 2) {
        // "Menu:Key:" adds the submenu Key to Menu, titled by Key's translation.
        entry.kind = MenuEntryRecord::Kind::kSubmenu;
        entry.menu.pop_back();
        entry.title = Translated(entry.menu.back());
        entry.menu.pop_back();
    }
    return entry;
}

class ActionManagerImpl final : public CPMUnknown<IActionManager> {
public:
    using CPMUnknown::CPMUnknown;
    bool IsValidAction(ActionID action) const override {
        for (const LoadedPlugIn& p : CurrentImpl().plugIns) {
            const auto& actions = p.plugIn->Resources().actions;
            if (std::find(actions.begin(), actions.end(), action) != actions.end()) return true;
        }
        return false;
    }
    // Keeps the property with its text as UTF-8, then traces it.
    void SetActionProperty(ActionID action, int32_t property, const PMString& text) override {
        CurrentImpl().actionProperties.push_back({action, property, text.GetUTF8String()});
        CurrentImpl().AddTrace("menu", "action " + Hex(action) + ": property " + std::to_string(property) + " \"" +
                                           text.GetUTF8String() + "\"");
    }
};

class MenuManagerImpl final : public CPMUnknown<IMenuManager> {
public:
    using CPMUnknown::CPMUnknown;
    void AddMenuItem(const PMString& menuPath, ActionID action) override {
        MenuEntryRecord entry = Understand(menuPath.GetUTF8String(), action);
        std::string what = entry.kind == MenuEntryRecord::Kind::kSeparator ? "separator " + Hex(action)
                           : entry.kind == MenuEntryRecord::Kind::kSubmenu ? "submenu \"" + entry.title + "\""
                                                                           : "action " + Hex(action);
        CurrentImpl().AddTrace("menu", "added " + what + " to " + Joined(entry.menu));
        CurrentImpl().menuEntries.push_back(std::move(entry));
    }
};

}  // namespace

RegistrationEntry ActionManagerRegistration() { return MakeRegistrationEntry<ActionManagerImpl>(kActionManagerImpl); }
RegistrationEntry MenuManagerRegistration() { return MakeRegistrationEntry<MenuManagerImpl>(kMenuManagerImpl); }

}  // namespace host
