// Alerts are recorded with their key and the text a user would see.
#include <gtest/gtest.h>

#include "host/alert.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace {

// Records four alerts in order and checks what each kept: a translatable key with a string in the
// plug-in shows that string, and a key without one shows itself.
TEST(AlertTest, KeysAreTranslatedAndUnknownKeysShowAsThemselves) {
    vdptest::FakePlugIn plugIn;
    // The plug-in supplies the translation that the host looks up for this key.
    plugIn.String("0x7E0000kGreetingKey", "Hello from the test");
    vdptest::TestHost h({.inProcessPlugIns = {&plugIn}});

    host::CAlert::InformationAlert(host::PMString("0x7E0000kGreetingKey", true));
    host::CAlert::WarningAlert(host::PMString("0x7E0000kNoSuchKey", true));
    host::CAlert::ErrorAlert(host::PMString("0x7E0000kGreetingKey", false));
    // No user answers in the test host, so the call returns at once with the default button's
    // number.
    EXPECT_EQ(host::CAlert::ModalAlert(host::PMString("Go on?"), "OK", "Cancel", "", 2, 1), 2)
        << "without a user the default button answers";

    const auto& alerts = h->Alerts();
    // The modal alert is recorded too, which makes the count four.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].kind, host::CAlert::Kind::Information);
    EXPECT_EQ(alerts[0].key, "0x7E0000kGreetingKey");
    EXPECT_EQ(alerts[0].text, "Hello from the test");
    EXPECT_EQ(alerts[1].text, "0x7E0000kNoSuchKey");
    EXPECT_EQ(alerts[2].text, "0x7E0000kGreetingKey") << "a text not marked translatable stays as it is";
    EXPECT_EQ(alerts[3].kind, host::CAlert::Kind::Modal);
}

}  // namespace
