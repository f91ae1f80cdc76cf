// User-interface objects of the host. A server has none of them: the
// application offers no dialog manager and the session no panel manager, so
// code that reaches for them finds null and stops.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

struct DialogDescription {
    int32_t locale;
    uint32_t pluginId;
    uint32_t resourceType;  // 'VIEW'
    int32_t resourceId;
    int32_t last;
};

class IDialog : public IPMUnknown {
public:
    virtual void Open(IPMUnknown* parent, int32_t flag) = 0;
};

// Interface 284 of the application.
class IDialogMgr : public IPMUnknown {
public:
    // Returns a counted dialog or null.
    virtual IDialog* CreateNewDialog(const DialogDescription& description, int32_t& kind, int32_t a, int32_t b,
                                     int32_t c) = 0;
};

// Interface 288 of the session.
class IPanelMgr : public IPMUnknown {
public:
    virtual IPMUnknown* GetPanel(int32_t kind, int32_t panelId) = 0;  // not counted
};

// Interface 1582 of a panel.
class IPanelViewSource : public IPMUnknown {
public:
    virtual IPMUnknown* GetView() = 0;  // not counted
};

// Interface 1543 of a view.
class IViewWidgets : public IPMUnknown {
public:
    virtual IPMUnknown* FindWidget(const int32_t& widgetId, int32_t depth) = 0;  // not counted
    virtual void Invalidate(int32_t a, int32_t b) = 0;
    virtual void Redraw(int32_t a) = 0;
};

// Interface 1580 of a widget.
class IWidgetState : public IPMUnknown {
public:
    virtual void SetValue(const int32_t& value, int32_t a, int32_t b, int32_t c) = 0;
    virtual void SetState(int32_t state) = 0;
};

struct WLocaleSetting {
    static int32_t GetLocale() { return 0; }  // the C/English locale
};

}  // namespace host
