// Vespren's document classes: per-document preferences, page-item tag data
// with its set-data command, and the document-watch trio. Vespren registers
// them like Plenwise does, though none of its own code uses them.
#include <array>

#include "common/doc_prefs.h"
#include "common/doc_watch.h"
#include "common/frame_tag_data.h"
#include "common/frame_tag_set_data_cmd.h"
#include "common/page_item_helpers.h"
#include "common/registration.h"
#include "host/host_ids.h"
#include "plugin_ids.h"

// Thin final subclasses that take their base classes' constructors; they exist so that the
// registrations below can name them under Vespren's implementation IDs.
class TGPDDocPrefs final : public PluginDocPrefs {
public:
    using PluginDocPrefs::PluginDocPrefs;
};
class TGPDFrameTagData final : public PluginFrameTagData {
public:
    using PluginFrameTagData::PluginFrameTagData;
};
class TGPDFrameTagDataPersist final : public PluginFrameTagDataPersist {
public:
    using PluginFrameTagDataPersist::PluginFrameTagDataPersist;
};
class TGPDFrameTagSetDataCmd final : public PluginFrameTagSetDataCmd {
public:
    // Hands the base the tag-data interface ID together with the command's key string, which is
    // passed through as it stands.
    explicit TGPDFrameTagSetDataCmd(host::IPMUnknown* boss)
        : PluginFrameTagSetDataCmd(boss, vespren::IID_ITGPDFRAMETAGDATA, "0x10FD00kTGPDFrameTagSetDataCmdKey") {}
};
class TGPDDocWatchServiceProvider final : public PluginDocWatchServiceProvider {
public:
    explicit TGPDDocWatchServiceProvider(host::IPMUnknown* boss)
        : PluginDocWatchServiceProvider(boss, "TGPD DocWatch Responder Service") {}
};
class TGPDDocWatchResponder final : public PluginDocWatchResponder {
public:
    // Passes the same interface ID that TGPDDocWatchObserver passes below.
    explicit TGPDDocWatchResponder(host::IPMUnknown* boss)
        : PluginDocWatchResponder(boss, vespren::IID_ITGPDDOCWATCHOBSERVER) {}
};
class TGPDDocWatchObserver final : public PluginDocWatchObserver {
public:
    explicit TGPDDocWatchObserver(host::IPMUnknown* boss)
        : PluginDocWatchObserver(boss, vespren::IID_ITGPDDOCWATCHOBSERVER) {}
};

// Vespren collects frames and text frames out of groups.
std::span<const host::ClassID> GroupLeafClasses() {
    // A static constexpr array lives for the whole program, so the returned span never dangles.
    static constexpr std::array kLeaves{host::kFrameItemBoss, host::kTextFrameItemBoss};
    return kLeaves;
}

namespace {
using namespace vespren;
// The registrations are namespace-scope constants, built during static initialisation. The doc
// prefs and the tag-data persist class are registered as persistent; the plain tag data and the
// rest are not.
const ImplementationRegistration<TGPDDocPrefs, Persistence::kPersistent> gDocPrefs(kTGPDDocPrefsImpl);
const ImplementationRegistration<TGPDFrameTagData> gFrameTagData(kTGPDFrameTagDataImpl);
const ImplementationRegistration<TGPDFrameTagDataPersist, Persistence::kPersistent> gFrameTagDataPersist(
    kTGPDFrameTagDataPersistImpl);
const ImplementationRegistration<TGPDFrameTagSetDataCmd> gFrameTagSetDataCmd(kTGPDFrameTagSetDataCmdImpl);
const ImplementationRegistration<TGPDDocWatchServiceProvider> gDocWatchServiceProvider(kTGPDDocWatchServiceProviderImpl);
const ImplementationRegistration<TGPDDocWatchResponder> gDocWatchResponder(kTGPDDocWatchResponderImpl);
const ImplementationRegistration<TGPDDocWatchObserver> gDocWatchObserver(kTGPDDocWatchObserverImpl);
}  // namespace
