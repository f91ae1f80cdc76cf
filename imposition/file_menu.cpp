/*
 * Places the plug-in's entries in the host's File menu at start-up. AddFileMenuEntries gets the
 * action manager through the execution context's session and application, obtains the menu manager
 * from that same object, adds every entry of kEntries in array order, then sets a property on each
 * of kActions the host reports valid. If any link in that chain is missing, the call ends without
 * adding anything.
 */
#include "file_menu.h"

#include <array>

#include "host/action_manager.h"
#include "host/pm_unknown.h"
#include "host/session.h"
#include "plugin_ids.h"

namespace foldwright {
namespace {

// One menu item: the menu path it goes under and the action it runs.
struct MenuEntry {
    const char* path;
    host::ActionID action;
};

constexpr const char* kSubmenuPath = "Main:&File:0x1E6400kFLDWFileMenuKey";
constexpr const char* kSubmenuSeparatorPath = "Main:&File:0x1E6400kFLDWFileMenuKey:-";

// Added in this order, so the submenu's own entry comes before its items and the separators fall
// between the items where listed.
constexpr std::array kEntries{
    MenuEntry{"Main:&File:-", kFileMenuSeparatorAction},
    MenuEntry{"Main:&File:0x1E6400kFLDWFileMenuKey:", 0},
    MenuEntry{kSubmenuPath, kActions[0]},
    MenuEntry{kSubmenuPath, kActions[1]},
    MenuEntry{kSubmenuSeparatorPath, kSubmenuSeparatorActions[0]},
    MenuEntry{kSubmenuPath, kActions[2]},
    MenuEntry{kSubmenuSeparatorPath, kSubmenuSeparatorActions[1]},
    MenuEntry{kSubmenuPath, kActions[3]},
    MenuEntry{kSubmenuPath, kActions[4]},
    MenuEntry{kSubmenuPath, kActions[5]},
    MenuEntry{kSubmenuPath, kActions[6]},
    MenuEntry{kSubmenuSeparatorPath, kSubmenuSeparatorActions[2]},
};

// Returns null when there is no session or no application; the application reference is released
// on return.
host::IPMUnknown* QueryActionManager() {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return nullptr;
    host::InterfacePtr<host::IApplication> application(static_cast<host::IApplication*>(session->QueryApplication()));
    return application ? application->QueryActionManager() : nullptr;
}

}  // namespace

void AddFileMenuEntries() {
    host::InterfacePtr<host::IActionManager> actions(static_cast<host::IActionManager*>(QueryActionManager()));
    if (!actions) return;
    host::InterfacePtr<host::IMenuManager> menus(actions.get(), host::IID_IMENUMANAGER);
    if (!menus) return;
    // Separators and the submenu entry are added too, but no property is set on them below.
    for (const MenuEntry& entry : kEntries) menus->AddMenuItem(host::PMString(entry.path), entry.action);
    // Only the seven entries of kActions are checked and given a property; the host must first
    // report each as valid.
    for (host::ActionID action : kActions)
        if (actions->IsValidAction(action)) actions->SetActionProperty(action, 0, host::PMString(""));
}

}  // namespace foldwright
