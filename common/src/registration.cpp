#include "common/registration.h"

const host::RegistrationEntry*& RegistrationListHead() {
    // A function-local static is ready before any static initialiser uses it.
    static const host::RegistrationEntry* head = nullptr;
    return head;
}

host::IPlugIn* ThisPlugInObject(const host::ResourceTable& resources) {
    static host::PlugInObject plugIn(RegistrationListHead(), resources);
    return &plugIn;
}
