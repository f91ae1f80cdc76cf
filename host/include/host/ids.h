// Distinct number types for the host's object model.
//
// Class, interface, implementation and service numbers come from separate
// spaces that reuse the same values (0x11B806 is at once an interface, an
// implementation and a command class of one plug-in), so each space gets its
// own type and the compiler refuses to mix them.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

template <class Tag>
class TypedID {
public:
    constexpr TypedID() = default;
    constexpr explicit TypedID(uint32_t value) : value_(value) {}
    constexpr uint32_t Get() const { return value_; }
    constexpr bool IsValid() const { return value_ != 0; }
    friend constexpr bool operator==(TypedID, TypedID) = default;
    friend constexpr auto operator<=>(TypedID, TypedID) = default;

private:
    uint32_t value_ = 0;
};

using ClassID = TypedID<struct ClassIDTag>;
using PMIID = TypedID<struct InterfaceIDTag>;
using ImplementationID = TypedID<struct ImplementationIDTag>;
using ServiceID = TypedID<struct ServiceIDTag>;

}  // namespace host

template <class Tag>
struct std::hash<host::TypedID<Tag>> {
    size_t operator()(host::TypedID<Tag> id) const noexcept { return std::hash<uint32_t>{}(id.Get()); }
};
