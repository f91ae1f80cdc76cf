// Creating bosses by class.
#pragma once

#include "host/pm_unknown.h"

namespace host {

// Creates a boss of `cls` and returns its `iid` interface with one reference,
// or null when the class is unknown, lacks the interface or cannot be made.
IPMUnknown* CreateObject(ClassID cls, PMIID iid);

template <class I>
I* CreateObjectAs(ClassID cls, PMIID iid) {
    return static_cast<I*>(CreateObject(cls, iid));
}

}  // namespace host
