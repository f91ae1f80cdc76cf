// The user-interface helpers on a server without user interface.
#include <gtest/gtest.h>

#include "common/host_ui.h"
#include "support/test_host.h"

namespace {

TEST(HostUiTest, ServerHasNoDialogsOrPanels) {
    vdptest::TestHost h({});
    EXPECT_EQ(OpenPluginDialog(259, 1), 0);
    EXPECT_EQ(SetPanelWidgetState(0x10FE00, 0x10FE00, 0x10FD02, 0x10FE0F, 1), 0);
    EXPECT_EQ(GetChildCount(nullptr), -1);
}

TEST(HostUiTest, NoHostAnswersLikeNoDialog) { EXPECT_EQ(OpenPluginDialog(259, 1), 0); }

}  // namespace
