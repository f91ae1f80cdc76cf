// Plenwise's document classes: per-document preferences, page-item tag data
// with its set-data command (the replacement frames' records live in the tag
// data's blob), and the document-watch trio.
#include "document_classes.h"

#include <array>

#include "common/doc_watch.h"
#include "common/frame_tag_set_data_cmd.h"
#include "common/page_item_helpers.h"
#include "common/registration.h"
#include "host/host_ids.h"
#include "plugin_ids.h"

// Each class below only inherits its base's constructors or fixes its base's arguments. Their
// behaviour comes from the common base classes, and the registrations at the end bind each class
// to its implementation ID.
class PLNWDocPrefs final : public PluginDocPrefs {
public:
    using PluginDocPrefs::PluginDocPrefs;
};
class PLNWFrameTagData final : public PluginFrameTagData {
public:
    using PluginFrameTagData::PluginFrameTagData;
};
class PLNWFrameTagDataPersist final : public PluginFrameTagDataPersist {
public:
    using PluginFrameTagDataPersist::PluginFrameTagDataPersist;
};
class PLNWFrameTagSetDataCmd final : public PluginFrameTagSetDataCmd {
public:
    // Binds the command to the frame tag data interface, the same data the tag-data classes above
    // provide, and passes the command's string key.
    explicit PLNWFrameTagSetDataCmd(host::IPMUnknown* boss)
        : PluginFrameTagSetDataCmd(boss, plenwise::IID_IPLNWFRAMETAGDATA, "0x11b800kPLNWFrameTagSetDataCmdKey") {}
};
class PLNWDocWatchServiceProvider final : public PluginDocWatchServiceProvider {
public:
    explicit PLNWDocWatchServiceProvider(host::IPMUnknown* boss)
        : PluginDocWatchServiceProvider(boss, "PLNW DocWatch Responder Service") {}
};
class PLNWDocWatchResponder final : public PluginDocWatchResponder {
public:
    // The responder is given the observer's interface ID, which links it to PLNWDocWatchObserver
    // below.
    explicit PLNWDocWatchResponder(host::IPMUnknown* boss)
        : PluginDocWatchResponder(boss, plenwise::IID_IPLNWDOCWATCHOBSERVER) {}
};
class PLNWDocWatchObserver final : public PluginDocWatchObserver {
public:
    explicit PLNWDocWatchObserver(host::IPMUnknown* boss)
        : PluginDocWatchObserver(boss, plenwise::IID_IPLNWDOCWATCHOBSERVER) {}
};

// Plenwise's runs take frames out of groups; text frames inside groups stay.
std::span<const host::ClassID> GroupLeafClasses() {
    // A function-local static array, so the returned span stays valid after the call. Frame items
    // are the only leaf class listed.
    static constexpr std::array kLeaves{host::kFrameItemBoss};
    return kLeaves;
}

namespace {
using namespace plenwise;
// Only the preferences and the tag data's persist class are registered persistent; the plain tag
// data and the rest are not.
const ImplementationRegistration<PLNWDocPrefs, Persistence::kPersistent> gDocPrefs(kPLNWDocPrefsImpl);
const ImplementationRegistration<PLNWFrameTagData> gFrameTagData(kPLNWFrameTagDataImpl);
const ImplementationRegistration<PLNWFrameTagDataPersist, Persistence::kPersistent> gFrameTagDataPersist(
    kPLNWFrameTagDataPersistImpl);
const ImplementationRegistration<PLNWFrameTagSetDataCmd> gFrameTagSetDataCmd(kPLNWFrameTagSetDataCmdImpl);
const ImplementationRegistration<PLNWDocWatchServiceProvider> gDocWatchServiceProvider(kPLNWDocWatchServiceProviderImpl);
const ImplementationRegistration<PLNWDocWatchResponder> gDocWatchResponder(kPLNWDocWatchResponderImpl);
const ImplementationRegistration<PLNWDocWatchObserver> gDocWatchObserver(kPLNWDocWatchObserverImpl);
}  // namespace
