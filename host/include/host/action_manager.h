// The host's actions and menus, in the smallest form a server needs: an
// action manager on the application boss, which knows the actions the
// plug-ins' resource tables declare and keeps the properties set on them, and
// its menu interface, which records where entries are added. A server shows
// no menu; the entries are kept in order and traced ("menu").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pm_string.h"
#include "host/pm_unknown.h"

namespace host {

inline constexpr PMIID IID_IACTIONMANAGER{0x7070};
inline constexpr PMIID IID_IMENUMANAGER{0xD204};

using ActionID = uint32_t;

class IActionManager : public IPMUnknown {
public:
    // True when a loaded plug-in's resources declare the action.
    virtual bool IsValidAction(ActionID action) const = 0;
    // Sets a property of an action (recorded; a server shows none).
    virtual void SetActionProperty(ActionID action, int32_t property, const PMString& text) = 0;
};

class IMenuManager : public IPMUnknown {
public:
    // Adds an entry. Levels of `menuPath` are separated by ":", "&" marks a
    // level's mnemonic. A last level "-" adds a separator; a path ending in
    // ":" with action 0 adds the submenu its last level names, titled by that
    // level's translation; any other path names the menu the action goes into.
    virtual void AddMenuItem(const PMString& menuPath, ActionID action) = 0;
};

// One added entry, as the menu interface understood it.
struct MenuEntryRecord {
    enum class Kind { kAction, kSeparator, kSubmenu };
    std::string path;                // as given
    ActionID action = 0;
    Kind kind = Kind::kAction;
    std::vector<std::string> menu;   // the levels the entry goes into, mnemonics removed
    std::string title;               // a submenu's title (its key translated)
};

struct ActionPropertyRecord {
    ActionID action = 0;
    int32_t property = 0;
    std::string text;
};

}  // namespace host
