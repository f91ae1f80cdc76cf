/*
 * Small helpers over the host UI: open a plug-in dialog from a view resource, count an object's
 * pages, and set a widget's value and state inside a panel. Each returns 0 (or -1 for the count)
 * when a step along its way finds nothing.
 */
#include "common/host_ui.h"

#include "common/plugin_identity.h"
#include "host/page_list.h"
#include "host/session.h"
#include "host/ui_interfaces.h"

namespace {

constexpr uint32_t kViewResourceType = 0x56494557;  // 'VIEW'
constexpr host::PMIID IID_IPANELVIEWSOURCE{1582};
constexpr host::PMIID IID_IVIEWWIDGETS{1543};
constexpr host::PMIID IID_IWIDGETSTATE{1580};
constexpr int32_t kPanelKind = 1688;
constexpr int32_t kWidgetSearchDepth = 9999;

}  // namespace

int16_t OpenPluginDialog(int32_t resourceId, int32_t dialogKind) {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return 0;
    host::InterfacePtr<host::IPMUnknown> application(session->QueryApplication());
    host::InterfacePtr<host::IDialogMgr> dialogs(application.get(), host::IID_IDIALOGMGR);
    if (!dialogs) return 0;
    // Built from the current locale, this plug-in's ID prefix, the view resource type and the
    // caller's resource ID.
    const host::DialogDescription description{host::WLocaleSetting::GetLocale(), ThisPlugIn().idPrefix,
                                              kViewResourceType, resourceId, 1};
    host::InterfacePtr<host::IDialog> dialog(dialogs->CreateNewDialog(description, dialogKind, 1, 0, 0));
    if (!dialog) return 0;
    dialog->Open(nullptr, 1);
    return 1;
}

int32_t GetChildCount(const host::IPMUnknown* object) {
    host::InterfacePtr<host::IPageList> pages(object, host::IID_IPAGELIST);
    // -1 tells an object without a page list apart from one with no pages.
    return pages ? pages->GetPageCount() : -1;
}

int16_t SetPanelWidgetState(int32_t panelId, int32_t widgetId, int32_t value, int32_t state, int16_t finish) {
    host::InterfacePtr<host::IPanelMgr> panels(host::GetExecutionContextSession(), host::IID_IPANELMGR);
    if (!panels) return 0;
    host::IPMUnknown* panel = panels->GetPanel(kPanelKind, panelId);
    host::InterfacePtr<host::IPanelViewSource> viewSource(panel, IID_IPANELVIEWSOURCE);
    if (!viewSource) return 0;
    host::InterfacePtr<host::IViewWidgets> view(viewSource->GetView(), IID_IVIEWWIDGETS);
    if (!view) return 0;
    // Reached through panel, view source and view in turn; any missing link returns 0 before the
    // widget is touched.
    host::InterfacePtr<host::IWidgetState> widget(view->FindWidget(widgetId, kWidgetSearchDepth), IID_IWIDGETSTATE);
    if (!widget) return 0;
    widget->SetValue(value, 1544, 1543, 1571);
    widget->SetState(state);
    view->Invalidate(0, 0);
    // The view is always invalidated; the redraw happens only when finish is nonzero.
    if (finish != 0) view->Redraw(0);
    return 1;
}
