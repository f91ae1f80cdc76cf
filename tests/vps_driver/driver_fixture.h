// What the Vespren tests share: a started host on a virtual clock with the
// memory service, the merge plug-in's stand-in and Vespren's code running in
// the test itself, its state as a fresh library load leaves it. The host's
// idle loop has not run yet, so the driver has not registered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "host/pm_unknown.h"
#include "kvn/driver_messages.h"
#include "kvn/merge_control.h"
#include "support/test_host.h"

namespace vesprentest {

inline constexpr const char* kMergePlugIn = "KVN Merge.so";

// The driver's display name as the string table gives it.
inline constexpr const char* kDriverName = "Vespren VPS";

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether the merge plug-in's stand-in is loaded (a test of its absence says no).
    virtual bool WithMerge() const { return true; }
    // Further plug-in libraries to load after the stand-ins (file names).
    virtual std::vector<std::string> MorePlugIns() const { return {}; }
    // Further plug-ins made in the test, added after Vespren.
    virtual std::vector<host::IPlugIn*> MoreInProcessPlugIns() { return {}; }
    // Host classes the host pretends not to have.
    virtual std::vector<host::ClassID> WithheldClasses() const { return {}; }

    host::Host& Host() { return **host_; }
    kvn::IKVNMergeControl& Merge() { return *merge_; }

    // One run of the driver's idle task, as the host would make it; its delay.
    uint32_t RunIdleTask();
    // Sends the message to the driver through the stand-in; the block's status.
    int32_t Send(kvn::DriverMessage& message);
    // 306 with the given fields (automated, no dialogs unless the fields say so).
    int32_t StartJob(const kvn::StartJobFields& fields = {});
    // The opcodes the stand-in received since the last ClearRecords.
    std::vector<int32_t> ReceivedOpcodes() const;
    // Blocks of the family's memory service now live.
    int32_t LiveBlocks();
    // The texts of the modal alerts the driver showed.
    std::vector<std::string> ModalAlerts();

    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<kvn::IKVNMergeControl> merge_;
};

}  // namespace vesprentest
