// The print-hook shells that every exporting plug-in (Vespren, Plenwise)
// registers: the print-data helper strategy with its service provider, and
// the print-setup provider with its service provider. The host calls them
// during every print or export of the session, so each stays inert unless
// the plug-in's own export has set the hooks active (common/hooks_active.h).
// The hook bodies belong to the deliverables, which derive from these shells.
#pragma once

#include <cstdint>

#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/service_provider.h"

// A service provider that names one service of this plug-in. The name is
// "<plug-in>:" followed by the service's own part.
class PluginServiceProvider : public host::CServiceProvider {
public:
    PluginServiceProvider(host::IPMUnknown* boss, host::ServiceID service, const char* namePart, bool withClassPrefix);
    ~PluginServiceProvider() override;

    void GetName(host::PMString* name) override;
    host::ServiceID GetDefaultServiceID() override { return service_; }
    int32_t GetInstantiationPolicy() override { return 0; }
    int32_t GetPrecedence() override { return 0; }

private:
    host::ServiceID service_;
    const char* namePart_;
    bool withClassPrefix_;
};

// "<plug-in>:PrintDataHelperStrategyService", service 2566.
class PluginPrintDataHelperStrategyService : public PluginServiceProvider {
public:
    explicit PluginPrintDataHelperStrategyService(host::IPMUnknown* boss);
};

// "<plug-in>:<prefix>PrintSetupService", service 2561.
class PluginPrintSetupService : public PluginServiceProvider {
public:
    explicit PluginPrintSetupService(host::IPMUnknown* boss);
};

// The selectors this plug-in's export claims from the print data.
class PluginPrintDataHelperStrategy : public host::CPMUnknown<host::IPrintDataHelperStrategy> {
public:
    explicit PluginPrintDataHelperStrategy(host::IPMUnknown* boss) : CPMUnknown(boss) {}

    // False for every selector while the hooks are inactive; during the
    // plug-in's export true for 30, 32, 33, 34, 35, 61 and 118 only.
    bool IsHandled(const host::IPrintData* printData, int32_t selector) const override;
    int32_t AllowOtherStrategies() const override { return 1; }
};

// Every hook does nothing and leaves the handled flag alone; a deliverable
// overrides the hooks it uses, each starting with the hooks-active test.
class PluginPrintSetupProvider : public host::CPrintSetupProvider {
public:
    explicit PluginPrintSetupProvider(host::IPMUnknown* boss) : CPrintSetupProvider(boss) {}
    ~PluginPrintSetupProvider() override;

    void StartPrint(int16_t*, host::IPrintData*) override {}
    void BeforePrintDialog(int16_t*, host::IPrintData*) override {}
    void SetPrintToFile(int16_t*, host::IPrintData*) override {}
    void AfterPrintDialog(int16_t*, host::IPrintData*) override {}
    void SetOutputOptions(int16_t*, host::IPrintData*) override {}
    void BeforePageSelection(int16_t*, host::IPrintData*) override {}
    void SetPageSelection(int16_t*, host::IPrintData*, host::IPrintPageSelection*) override {}
    void BeforeSetupCommand(int16_t*, host::IPrintData*) override {}
    void AfterSetupCommand(int16_t*, host::IPrintData*) override {}
    void BeforeGatherFonts(int16_t*, host::IPrintData*) override {}
    void AfterGatherFonts(int16_t*, host::IPrintData*) override {}
    void BeforeGatherImages(int16_t*, host::IPrintData*) override {}
    void AfterGatherImages(int16_t*, host::IPrintData*) override {}
    void BeforeSeparations(int16_t*, host::IPrintData*) override {}
    void AfterSeparations(int16_t*, host::IPrintData*) override {}
    void BeforeFlattening(int16_t*, host::IPrintData*) override {}
    void AfterFlattening(int16_t*, host::IPrintData*) override {}
    void BeforeOutputPages(int16_t*, host::IPrintData*) override {}
    void BeforeOutputPage(int16_t*, host::IPrintData*) override {}
    void AfterOutputPage(int16_t*, host::IPrintData*) override {}
    void AfterOutputPages(int16_t*, host::IPrintData*) override {}
    void EndPrint(int16_t*, host::IPrintData*) override {}

protected:
    // One counted host interface a hook may keep across hooks of one output;
    // released with the provider.
    host::IPMUnknown* HeldInterface() const { return held_.get(); }
    void HoldInterface(host::IPMUnknown* counted) { held_.reset(counted); }

private:
    host::InterfacePtr<host::IPMUnknown> held_;
};
