// The stored-blob targets read an object's stored form, write the object back
// and read that again: what is written must read back to the same bytes.
#pragma once

#include <vector>

#include "fuzz_support.h"
#include "host/pm_stream.h"

template <class Object>
void CheckStoredForm(const uint8_t* data, size_t size) {
    FuzzHost();  // blocks come from the memory service
    Object first(nullptr);
    {
        host::InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReading(std::vector<uint8_t>(data, data + size)));
        first.ReadWrite(in.get(), host::ImplementationID{});
    }
    host::InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
    first.ReadWrite(out.get(), host::ImplementationID{});
    const std::vector<uint8_t> written = out->Data();

    Object second(nullptr);
    {
        host::InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReading(written));
        second.ReadWrite(in.get(), host::ImplementationID{});
    }
    host::InterfacePtr<host::MemoryStream> again(host::MemoryStream::CreateWriting());
    second.ReadWrite(again.get(), host::ImplementationID{});
    FUZZ_CHECK(again->Data() == written, "the written form reads back differently");
}
