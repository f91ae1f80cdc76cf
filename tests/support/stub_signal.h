// A document signal as the host would send it for one service ID, for tests
// that call a responder directly. It carries no document and counts no
// references: it lives on the test's stack for the length of the call.
#pragma once

#include <cstdint>

#include "host/doc_signals.h"
#include "host/host_ids.h"

namespace vdptest {

class StubSignalData final : public host::IDocumentSignalData {
public:
    host::IPMUnknown* QueryInterface(host::PMIID) const override { return nullptr; }
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }
    host::IDocument* GetDocument() const override { return nullptr; }
    host::UIDRef GetDocumentRef() const override { return {}; }
};

class StubSignal final : public host::ISignalMgr {
public:
    explicit StubSignal(uint32_t service) : service_(service) {}
    host::IPMUnknown* QueryInterface(host::PMIID iid) const override {
        return iid == host::IID_IDOCUMENTSIGNALDATA ? const_cast<StubSignalData*>(&data_) : nullptr;
    }
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }
    host::ServiceID GetServiceID() const override { return host::ServiceID{service_}; }

private:
    uint32_t service_;
    StubSignalData data_;
};

}  // namespace vdptest
