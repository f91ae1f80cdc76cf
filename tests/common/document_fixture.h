// A host with the memory service and the common document classes
// registered under test IDs (tag data on frames, text frames and groups,
// preferences on documents, the set-data command and the watch trio).
#pragma once

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/doc_prefs.h"
#include "common/doc_watch.h"
#include "common/frame_tag_data.h"
#include "common/frame_tag_set_data_cmd.h"
#include "common/memory_runtime.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace doctest {

inline constexpr host::PMIID IID_ITESTDOCPREFS{0x7E5800};
inline constexpr host::PMIID IID_ITESTDOCWATCHOBSERVER{0x7E5804};
inline constexpr host::PMIID IID_ITESTFRAMETAGDATA{0x7E5805};
inline constexpr host::ClassID kTestFrameTagSetDataCmdBoss{0x7E5806};
// A plain number rather than a ClassID; Class() takes it as it is, while the frame-tag boss is
// passed through Get().
inline constexpr uint32_t kTestDocWatchBoss = 0x7E5840;
inline constexpr uint32_t kTestDocPrefsImpl = 0x7E5801;
inline constexpr uint32_t kTestDocWatchServiceProviderImpl = 0x7E5805;
inline constexpr uint32_t kTestDocWatchResponderImpl = 0x7E5806;
inline constexpr uint32_t kTestDocWatchObserverImpl = 0x7E5807;
inline constexpr uint32_t kTestFrameTagDataImpl = 0x7E5808;
inline constexpr uint32_t kTestFrameTagDataPersistImpl = 0x7E5809;
inline constexpr uint32_t kTestFrameTagSetDataCmdImpl = 0x7E580A;

// Binds the common set-data command to the test frame-tag interface and gives it its own string
// key.
class TestFrameTagSetDataCmd final : public PluginFrameTagSetDataCmd {
public:
    explicit TestFrameTagSetDataCmd(host::IPMUnknown* boss)
        : PluginFrameTagSetDataCmd(boss, IID_ITESTFRAMETAGDATA, "0x7E5700kTESTFrameTagSetDataCmdKey") {}
};
// The name given here is what GetName reports in doc_watch_test.
class TestDocWatchServiceProvider final : public PluginDocWatchServiceProvider {
public:
    explicit TestDocWatchServiceProvider(host::IPMUnknown* boss)
        : PluginDocWatchServiceProvider(boss, "TEST DocWatch Responder Service") {}
};
// The responder is told the interface its observer sits under: the same test interface that the
// watch boss binds.
class TestDocWatchResponder final : public PluginDocWatchResponder {
public:
    explicit TestDocWatchResponder(host::IPMUnknown* boss) : PluginDocWatchResponder(boss, IID_ITESTDOCWATCHOBSERVER) {}
};
// The trio's observer, counting what it hears so a test can tell how often
// it is attached.
class TestDocWatchObserver final : public PluginDocWatchObserver {
public:
    // Each new observer overwrites last, and any destroyed observer sets it to null, so tests
    // reach the most recently made observer through it.
    explicit TestDocWatchObserver(host::IPMUnknown* boss) : PluginDocWatchObserver(boss, IID_ITESTDOCWATCHOBSERVER) {
        last = this;
    }
    ~TestDocWatchObserver() override { last = nullptr; }
    // Counting happens after the base Update has run.
    void Update(host::ClassID changedBy, host::ISubject* subject, host::PMIID protocol, void* changer) override {
        PluginDocWatchObserver::Update(changedBy, subject, protocol, changer);
        ++updates;
    }
    static inline TestDocWatchObserver* last = nullptr;
    // Shared by all tests; DocWatchTest zeroes it in its constructor.
    static inline int updates = 0;
};

class DocumentClassesPlugIn {
public:
    // Every class is registered on the fake plug-in before the host is made. The host then takes
    // that plug-in in process, alongside the memory plug-in.
    DocumentClassesPlugIn() {
        using host::ImplementationID;
        plugIn_.Implementation<PluginDocPrefs>(kTestDocPrefsImpl, true)
            .Implementation<PluginFrameTagData>(kTestFrameTagDataImpl)
            .Implementation<PluginFrameTagDataPersist>(kTestFrameTagDataPersistImpl, true)
            .Implementation<TestFrameTagSetDataCmd>(kTestFrameTagSetDataCmdImpl)
            .Implementation<TestDocWatchServiceProvider>(kTestDocWatchServiceProviderImpl)
            .Implementation<TestDocWatchResponder>(kTestDocWatchResponderImpl)
            .Implementation<TestDocWatchObserver>(kTestDocWatchObserverImpl)
            .AddIn(host::kDocBoss, {{IID_ITESTDOCPREFS, ImplementationID{kTestDocPrefsImpl}}})
            .Class(kTestFrameTagSetDataCmdBoss.Get(),
                   {{host::IID_ICOMMAND, ImplementationID{kTestFrameTagSetDataCmdImpl}},
                    {IID_ITESTFRAMETAGDATA, ImplementationID{kTestFrameTagDataImpl}}})
            .Class(kTestDocWatchBoss, {{host::IID_IK2SERVICEPROVIDER, ImplementationID{kTestDocWatchServiceProviderImpl}},
                                       {host::IID_IRESPONDER, ImplementationID{kTestDocWatchResponderImpl}},
                                       {IID_ITESTDOCWATCHOBSERVER, ImplementationID{kTestDocWatchObserverImpl}}})
            .Service(host::kBeforeNewDocSignal, kTestDocWatchBoss);
        // The same persistent frame-tag implementation is added to the frame, text frame and group
        // bosses, so each of these item kinds carries tag data.
        for (host::ClassID cls : {host::kFrameItemBoss, host::kTextFrameItemBoss, host::kGroupItemBoss})
            plugIn_.AddIn(cls, {{IID_ITESTFRAMETAGDATA, ImplementationID{kTestFrameTagDataPersistImpl}}});
        host_ = std::make_unique<vdptest::TestHost>(
            vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}, .inProcessPlugIns = {&plugIn_}});
    }

    // The host lives as long as this object; the returned reference must not outlive it.
    host::Host& Host() { return **host_; }
    host::InterfacePtr<kvn::IKVNMemoryControl> Memory() {
        return host::InterfacePtr<kvn::IKVNMemoryControl>(host::GetExecutionContextSession(),
                                                          kvn::IID_IKVNMEMORYCONTROL);
    }

private:
    vdptest::FakePlugIn plugIn_;
    std::unique_ptr<vdptest::TestHost> host_;
};

// Joins VDP_SOURCE_DIR, "/examples/" and the name, without checking that the file exists.
inline std::string ExamplePath(const std::string& name) { return std::string(VDP_SOURCE_DIR) + "/examples/" + name; }

// Unlike the copy in the app-prefs test, this one skips the copy when the allocation fails or the
// input is empty, and returns the block as it is.
inline BlockOwner BlockOf(const std::vector<uint8_t>& bytes) {
    BlockOwner block(AllocBlock(static_cast<uint32_t>(bytes.size())));
    if (block && !bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

inline std::vector<uint8_t> BytesOf(MemoryBlock block) {
    const auto* b = static_cast<const uint8_t*>(block);
    // A null block gives an empty vector, so a missing blob compares equal to {}.
    return b != nullptr ? std::vector<uint8_t>(b, b + BlockSize(block)) : std::vector<uint8_t>{};
}

// A one-spread document whose layer "L" holds `items` (a JSON list).
inline std::string DocumentWith(const std::string& items, int pages = 1) {
    // Example: pages = 2 gives the pages {"id": 21},{"id": 22} in the one spread.
    std::string pageList;
    for (int p = 0; p < pages; ++p) pageList += std::string(p ? "," : "") + "{\"id\": " + std::to_string(21 + p) + "}";
    // The raw strings splice pageList and items into a fixed document: layer 10 named L, spread
    // 20, and spread layer 30 holding the items. items is pasted in unchecked, so it must already
    // be valid JSON.
    return R"({"format": "vdphost document", "version": 1, "name": "Test.lyt", "pageSize": [612, 792],
               "layers": [{"id": 10, "name": "L"}], "spreads": [{"id": 20, "pages": [)" +
           pageList + R"(], "layers": [{"id": 30, "layer": "L", "items": )" + items + "}]}]}";
}

}  // namespace doctest
