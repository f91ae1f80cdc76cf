// The host's registries: implementation classes, boss classes with their
// add-ins, services and string tables, and the set of live bosses.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "boss.h"
#include "host/plugin.h"

namespace host {

class ObjectModel final : public IImplementationRegistry {
public:
    void Add(const RegistrationEntry& entry) override;
    void AddResources(const ResourceTable& resources, const std::vector<PMIID>& withheldSessionInterfaces);
    // Classes and class interfaces that resources added from now on lose.
    void Withhold(std::vector<ClassID> classes, std::vector<std::pair<ClassID, PMIID>> interfaces) {
        withheldClasses_ = std::move(classes);
        withheldInterfaces_ = std::move(interfaces);
    }

    const RegistrationEntry* FindImplementation(ImplementationID id) const;
    bool HasClass(ClassID cls) const { return classes_.count(cls) != 0; }
    // Creates a boss with no reference yet; null for an unknown class.
    Boss* NewBoss(ClassID cls, BossDatabase* db = nullptr);
    IPMUnknown* CreateObject(ClassID cls, PMIID iid);
    struct ServiceProvider {
        ClassID cls;
        std::string plugIn;  // name of the plug-in that registered it
    };
    std::vector<ServiceProvider> ServiceProviders(ServiceID service) const;
    // Makes each provider of `service`, in the order registered, and hands
    // `add` its service-provider interface (a reference the caller now
    // holds); a provider that cannot be made is left out. Every export
    // makes its print hooks' providers this way, without a list of them.
    template <class Add>
    void MakeServiceProviders(ServiceID service, Add&& add) {
        for (const ServiceProvider& entry : ProvidersOf(service))
            if (IPMUnknown* provider = CreateObject(entry.cls, IID_IK2SERVICEPROVIDER)) add(provider);
    }
    // The providers of `service`, in the order registered.
    const std::vector<ServiceProvider>& ProvidersOf(ServiceID service) const {
        static const std::vector<ServiceProvider> kNone;
        auto it = services_.find(service);
        return it != services_.end() ? it->second : kNone;
    }
    const std::string* FindString(const std::string& key) const;

    // Every boss is on one list through links of its own, so making and
    // dropping one (several per page exported) allocates nothing here.
    void BossCreated(Boss* boss) {
        boss->liveNext_ = liveFirst_;
        boss->livePrev_ = nullptr;
        if (liveFirst_ != nullptr) liveFirst_->livePrev_ = boss;
        liveFirst_ = boss;
        ++liveCount_;
    }
    void BossDestroyed(Boss* boss) {
        if (boss->livePrev_ != nullptr)
            boss->livePrev_->liveNext_ = boss->liveNext_;
        else
            liveFirst_ = boss->liveNext_;
        if (boss->liveNext_ != nullptr) boss->liveNext_->livePrev_ = boss->livePrev_;
        --liveCount_;
    }
    std::vector<Boss*> LiveBosses() const;
    size_t LiveBossCount() const { return liveCount_; }

    size_t ImplementationCount() const { return implementations_.size(); }

private:
    std::unordered_map<ImplementationID, RegistrationEntry> implementations_;
    struct BossClass {
        std::vector<InterfaceBinding> bindings;
        // Prepared on the first boss made since the registries last changed.
        const BossLayout* layout = nullptr;
    };
    std::unordered_map<ClassID, BossClass> classes_;
    // Every layout prepared so far: a boss keeps pointing at its own even
    // when a later plug-in changes its class.
    std::vector<std::unique_ptr<BossLayout>> layouts_;
    // By service: an export asks for three services' providers, and the
    // whole list of every service registered was gone through for each.
    std::unordered_map<ServiceID, std::vector<ServiceProvider>> services_;
    std::unordered_map<std::string, std::string> strings_;
    Boss* liveFirst_ = nullptr;
    size_t liveCount_ = 0;
    std::vector<ClassID> withheldClasses_;
    std::vector<std::pair<ClassID, PMIID>> withheldInterfaces_;

    bool IsWithheld(ClassID cls) const;
    bool IsWithheld(ClassID cls, PMIID iid) const;
    const BossLayout& LayoutOf(BossClass& bossClass) {
        return bossClass.layout != nullptr ? *bossClass.layout : PrepareLayout(bossClass);
    }
    const BossLayout& PrepareLayout(BossClass& bossClass);
    void RegistriesChanged();
};

}  // namespace host
