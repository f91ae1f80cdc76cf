// The root of every host interface and the reference-counting glue.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "host/host_ids.h"

namespace host {

// Every interface reached through a boss derives from this. Objects live on a
// boss; reference counts belong to the boss, not to the interface.
class IPMUnknown {
public:
    virtual IPMUnknown* QueryInterface(PMIID iid) const = 0;
    virtual int32_t AddRef() const = 0;
    virtual int32_t Release() const = 0;
    virtual ~IPMUnknown() = default;
};

// Glue for implementation classes: queries and counts go to the boss that the
// factory was given. The boss pointer is not counted: the boss owns the object.
template <class I>
class CPMUnknown : public I {
public:
    explicit CPMUnknown(IPMUnknown* boss) : boss_(boss) {}

    IPMUnknown* QueryInterface(PMIID iid) const override {
        if (boss_ == nullptr) return nullptr;
        if (iid == IID_IPMUNKNOWN) {
            boss_->AddRef();
            return boss_;
        }
        return boss_->QueryInterface(iid);
    }
    int32_t AddRef() const override { return boss_ != nullptr ? boss_->AddRef() : 0; }
    int32_t Release() const override { return boss_ != nullptr ? boss_->Release() : 0; }

    IPMUnknown* GetBoss() const { return boss_; }

private:
    IPMUnknown* boss_;
};

// Owns one reference to an interface and releases it on every path.
template <class I>
class InterfacePtr {
public:
    InterfacePtr() = default;
    // Adopts a reference the caller already holds (the result of a query or a create).
    explicit InterfacePtr(I* adopted) : p_(adopted) {}
    // Queries `from` for `iid`; null `from` gives a null pointer.
    InterfacePtr(const IPMUnknown* from, PMIID iid)
        : p_(from != nullptr ? static_cast<I*>(from->QueryInterface(iid)) : nullptr) {}
    // Instantiates `iid` of the object that `ref` (a UIDRef) names.
    template <class Ref>
        requires requires(const Ref& r, PMIID i) {
            { r.Instantiate(i) } -> std::convertible_to<IPMUnknown*>;
        }
    InterfacePtr(const Ref& ref, PMIID iid) : p_(static_cast<I*>(ref.Instantiate(iid))) {}
    InterfacePtr(const InterfacePtr&) = delete;
    InterfacePtr& operator=(const InterfacePtr&) = delete;
    InterfacePtr(InterfacePtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    ~InterfacePtr() { reset(); }

    void reset(I* adopted = nullptr) {
        if (p_ != nullptr) p_->Release();
        p_ = adopted;
    }
    // Gives up ownership without releasing.
    I* forget() { return std::exchange(p_, nullptr); }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    I& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    I* p_ = nullptr;
};

}  // namespace host
