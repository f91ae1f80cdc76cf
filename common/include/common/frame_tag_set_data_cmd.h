// The command that copies tag data onto page items (<P>FrameTagSetDataCmd).
// Its boss carries the tag data to copy (the plain class); its item list
// names the items. Each item gets the four parts, the value and a copy of
// the blob of its own; labels are left alone.
#pragma once

#include "host/command.h"
#include "host/ids.h"

class PluginFrameTagSetDataCmd : public host::Command {
public:
    // `tagDataIID`: the plug-in's tag-data interface; `nameKey`: the string
    // key that names the command.
    PluginFrameTagSetDataCmd(host::IPMUnknown* boss, host::PMIID tagDataIID, const char* nameKey)
        : Command(boss), tagDataIID_(tagDataIID), nameKey_(nameKey) {}
    ~PluginFrameTagSetDataCmd() override = default;

    int32_t ChangesSelection() const override { return 0; }
    void Do() override;
    void DoNotify() override;
    host::PMString* CreateName() override;

private:
    void CopyTagDataToItems();

    host::PMIID tagDataIID_;
    const char* nameKey_;
};
