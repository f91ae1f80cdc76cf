// The merge plug-in and the optimiser as the page-pass tests need them: two
// session modules made in the test, each answering through a function the
// test sets. A request the function does not take is not delivered.
#pragma once

#include <cstdint>
#include <functional>

#include "common/module_records.h"
#include "host/host_ids.h"
#include "kvn/driver_messages.h"
#include "kvn/module_interface.h"
#include "support/fake_plugin.h"

namespace vesprentest {

using PeerAnswer = std::function<bool(ParameterBlock&)>;  // true when it took the request

template <int kWhich>
class FakePeerModule final : public host::CPMUnknown<kvn::IModule> {
public:
    explicit FakePeerModule(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    static PeerAnswer& Answer() {
        static PeerAnswer answer;
        return answer;
    }
    void Execute(ParameterBlock* block) override {
        if (block == nullptr) return;
        block->status = (Answer() && Answer()(*block)) ? 0 : -1;
    }
};
using FakeMergeModule = FakePeerModule<0>;
using FakeOptimiserModule = FakePeerModule<1>;

inline void* PeerArgument(ParameterBlock& block, size_t offset) {
    return block.params != nullptr ? kvn::PointerArgument(*block.params, offset) : nullptr;
}
inline void PeerResult(ParameterBlock& block, int32_t result) {
    if (block.reply != nullptr) block.reply->result = result;
}

// 'AqmM' and 'AqmE' on the session.
inline void AddFakePeers(vdptest::FakePlugIn& plugIn) {
    plugIn.Implementation<FakeMergeModule>(0x7E6B01)
        .Implementation<FakeOptimiserModule>(0x7E6B02)
        .AddIn(host::kSessionBoss, {host::InterfaceBinding{host::PMIID{0x1B9B08}, host::ImplementationID{0x7E6B01}},
                                    host::InterfaceBinding{host::PMIID{0x11B806}, host::ImplementationID{0x7E6B02}}});
}

}  // namespace vesprentest
