/*
 * Registers a factory for every command data holder declared in command_data_impls.h, each under
 * its own implementation ID, so bosses that bind those IDs can create them.
 */
#include "command_data_impls.h"

#include "doc_impl.h"
#include "impl_ids.h"
#include "registrations.h"

namespace host::doc {

// Each entry pairs one holder class with its ID; a holder that is not added here cannot be created
// through the registry.
void RegisterCommandDataImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<BoolDataImpl>(kBoolDataImpl));
    registry.Add(HostEntry<UIDDataImpl>(kUIDDataImpl));
    registry.Add(HostEntry<IntDataImpl>(kIntDataImpl));
    registry.Add(HostEntry<PointerDataImpl>(kPointerDataImpl));
    registry.Add(HostEntry<SpreadPairDataImpl>(kSpreadPairDataImpl));
    registry.Add(HostEntry<NewLayerCmdDataImpl>(kNewLayerCmdDataImpl));
    registry.Add(HostEntry<ApplyMasterCmdDataImpl>(kApplyMasterCmdDataImpl));
    registry.Add(HostEntry<NewSpreadCmdDataImpl>(kNewSpreadCmdDataImpl));
    registry.Add(HostEntry<GraphicAttrCmdDataImpl>(kGraphicAttrCmdDataImpl));
    registry.Add(HostEntry<CreateFrameCmdDataImpl>(kCreateFrameCmdDataImpl));
    registry.Add(HostEntry<PlaceFileCmdDataImpl>(kPlaceFileCmdDataImpl));
    registry.Add(HostEntry<CreateTextFrameCmdDataImpl>(kCreateTextFrameCmdDataImpl));
    registry.Add(HostEntry<ReplaceStoryTextCmdDataImpl>(kReplaceStoryTextCmdDataImpl));
}

}  // namespace host::doc
