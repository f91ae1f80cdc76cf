// Foldwright in a host: its File-menu entries and action properties at
// start-up, and module message 1414, which sets the imposition flag of its
// preferences record and stores the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/module_records.h"
#include "common/registration.h"
#include "foldwright_prefs.h"
#include "host/action_manager.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "kvn/module_interface.h"
#include "plugin_resources.h"
#include "support/test_host.h"

namespace {

using host::MenuEntryRecord;

// The interface ID that Send queries on the session to reach the plug-in's module.
constexpr host::PMIID kFoldwrightModule{0x1E6400};
// Offset of the flag in the stored record; with the 308-byte file the flag test expects, it is the
// last byte.
constexpr size_t kImpositionFlagOffset = 307;

// The whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FoldwrightTest : public ::testing::Test {
protected:
    // Tests call Start themselves so each can choose whether the host is built without an action
    // manager.
    void Start(bool withholdActionManager = false) {
        // The memory service lends the buffer the preferences file is read into.
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
            .plugIns = {vdptest::kMemoryPlugIn},
            .inProcessPlugIns = {ThisPlugInObject(foldwright::Resources())},
            .withholdActionManager = withholdActionManager});
    }

    // Sends a message to Foldwright as another plug-in would; the status word.
    int32_t Send(MessageRecords& message) {
        // When the module cannot be found the expectation fails and the block's status is returned
        // as it stood.
        host::InterfacePtr<kvn::IModule> module(host::GetExecutionContextSession(), kFoldwrightModule);
        EXPECT_TRUE(module);
        if (module) module->Execute(&message.block);
        return message.block.status;
    }
    // Sends message 1414 with its first pointer argument set to value, which may be null to test a
    // missing argument.
    int32_t SendFlag(const int32_t* value) {
        MessageRecords message(1414);
        message.params.pointers[0] = const_cast<int32_t*>(value);
        return Send(message);
    }

    std::string PrefsPath() const { return host_->RoamingFolder() + "/Corvane/Config/KVN Foldwright Module.prf"; }
    // Dereferences the TestHost and then the TestHost itself to reach the running host.
    host::Host& Host() { return **host_; }

    std::unique_ptr<vdptest::TestHost> host_;
};

// Start-up adds a separator to File, a submenu whose path ends in ":" and has action 0, and its
// items and separators; only the seven item actions get properties, in menu order.
TEST_F(FoldwrightTest, StartupAddsTwelveEntriesAndSevenPropertiesInOrder) {
    Start();
    const std::vector<MenuEntryRecord>& entries = Host().MenuEntries();
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Main:&File:-", 0x1E640F},
        {"Main:&File:0x1E6400kFLDWFileMenuKey:", 0},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E6405},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E6406},
        {"Main:&File:0x1E6400kFLDWFileMenuKey:-", 0x1E6410},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E6407},
        {"Main:&File:0x1E6400kFLDWFileMenuKey:-", 0x1E640B},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E640E},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E640C},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E640D},
        {"Main:&File:0x1E6400kFLDWFileMenuKey", 0x1E6412},
        {"Main:&File:0x1E6400kFLDWFileMenuKey:-", 0x1E6411},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].path, expected[i].first) << i;
        EXPECT_EQ(entries[i].action, expected[i].second) << i;
    }
    // How the host reads them: a separator in File, the submenu titled by its key's text, its items.
    EXPECT_EQ(entries[0].kind, MenuEntryRecord::Kind::kSeparator);
    EXPECT_EQ(entries[0].menu, (std::vector<std::string>{"Main", "File"}));
    EXPECT_EQ(entries[1].kind, MenuEntryRecord::Kind::kSubmenu);
    EXPECT_EQ(entries[1].menu, (std::vector<std::string>{"Main", "File"}));
    EXPECT_EQ(entries[1].title, "Imposition");
    EXPECT_EQ(entries[2].kind, MenuEntryRecord::Kind::kAction);
    EXPECT_EQ(entries[2].menu, (std::vector<std::string>{"Main", "File", "0x1E6400kFLDWFileMenuKey"}));
    EXPECT_EQ(entries[4].kind, MenuEntryRecord::Kind::kSeparator);

    // Every property record has property 0 and empty text.
    std::vector<uint32_t> properties;
    for (const host::ActionPropertyRecord& p : Host().ActionProperties()) {
        properties.push_back(p.action);
        EXPECT_EQ(p.property, 0);
        EXPECT_EQ(p.text, "");
    }
    EXPECT_EQ(properties,
              (std::vector<uint32_t>{0x1E6405, 0x1E6406, 0x1E6407, 0x1E640E, 0x1E640C, 0x1E640D, 0x1E6412}));
    EXPECT_TRUE(Host().Alerts().empty());
    host_->Shutdown();
    // The streamed front() runs only when the expectation fails, that is when the audit is not
    // empty.
    EXPECT_TRUE(Host().Audit().empty()) << Host().Audit().front();
}

// Without an action manager, start-up adds no entries or properties and raises no alert.
TEST_F(FoldwrightTest, WithoutAnActionManagerNothingIsAddedOrReported) {
    Start(true);
    EXPECT_TRUE(Host().MenuEntries().empty());
    EXPECT_TRUE(Host().ActionProperties().empty());
    EXPECT_TRUE(Host().Alerts().empty());
    host_->Shutdown();
    EXPECT_TRUE(Host().Audit().empty()) << Host().Audit().front();
}

// A menu item's action is valid, while a separator's ID and an ID declared nowhere are not.
TEST_F(FoldwrightTest, AnActionNoPlugInDeclaresGetsNoProperty) {
    Start();
    host::InterfacePtr<host::IApplication> application(
        static_cast<host::IApplication*>(host::GetExecutionContextSession()->QueryApplication()));
    host::InterfacePtr<host::IActionManager> actions(static_cast<host::IActionManager*>(application->QueryActionManager()));
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->IsValidAction(0x1E6405));
    EXPECT_FALSE(actions->IsValidAction(0x1E640F)) << "a separator is no action";
    EXPECT_FALSE(actions->IsValidAction(0x1E6499));
}

// withParams false sends a block with null params, withValue false sends a null pointer; flagAfter
// is the flag expected in memory and in the file's last byte.
struct FlagCase {
    const char* name;
    bool withParams;
    bool withValue;
    int32_t value;
    uint8_t flagAfter;
};

void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class FoldwrightFlagTest : public FoldwrightTest, public ::testing::WithParamInterface<FlagCase> {};

// The file is removed first, so finding 308 bytes proves the message wrote the record itself.
TEST_P(FoldwrightFlagTest, StoresZeroOrOneAndWritesTheRecordEveryTime) {
    Start();
    const FlagCase& c = GetParam();
    std::filesystem::remove(PrefsPath());
    int32_t status = 0;
    if (c.withParams) {
        status = SendFlag(c.withValue ? &c.value : nullptr);
    } else {
        MessageRecords message(1414);
        message.block.params = nullptr;
        status = Send(message);
    }
    EXPECT_EQ(status, 0);
    // In these cases only 0 gives 0; a value of 2, a missing params block and a null argument all
    // leave the flag at 1, and the status is 0 every time.
    EXPECT_EQ(foldwright::FoldwrightPrefsRecord().impositionFlag, c.flagAfter);
    const std::vector<uint8_t> file = ReadBytes(PrefsPath());
    ASSERT_EQ(file.size(), 308u) << "the record is written";
    EXPECT_EQ(file[kImpositionFlagOffset], c.flagAfter);
}

INSTANTIATE_TEST_SUITE_P(Values, FoldwrightFlagTest,
                         ::testing::Values(FlagCase{"Zero", true, true, 0, 0}, FlagCase{"One", true, true, 1, 1},
                                           FlagCase{"TwoIsIgnored", true, true, 2, 1},
                                           FlagCase{"NoParamRecord", false, false, 0, 1},
                                           FlagCase{"NullArgument", true, false, 0, 1}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// Message 1415 answers -1018, writes no file and leaves the in-memory flag at 1.
TEST_F(FoldwrightTest, OtherOpcodesAnswerMinus1018AndWriteNothing) {
    Start();
    std::filesystem::remove(PrefsPath());
    const int32_t zero = 0;
    MessageRecords message(1415);
    message.params.pointers[0] = const_cast<int32_t*>(&zero);
    EXPECT_EQ(Send(message), -1018);
    EXPECT_FALSE(std::filesystem::exists(PrefsPath()));
    EXPECT_EQ(foldwright::FoldwrightPrefsRecord().impositionFlag, 1);
}

// Stores 0, shuts the host down, then starts a second host on the same application and roaming
// folders with the same two plug-ins; its start-up must load 0 from the file.
TEST_F(FoldwrightTest, TheFlagSurvivesIntoTheNextSession) {
    Start();
    const int32_t zero = 0;
    ASSERT_EQ(SendFlag(&zero), 0);
    const std::string app = host_->AppFolder();
    const std::string roaming = host_->RoamingFolder();
    host_->Shutdown();
    // Resetting the in-memory record to 1 means a 0 read in the next session can only have come
    // from the file.
    foldwright::FoldwrightPrefsRecord().impositionFlag = 1;  // what a fresh library would hold

    host::HostOptions options;
    options.applicationFolder = app;
    options.roamingFolder = roaming;
    options.virtualClock = true;
    {
        // The inner scope destroys the second host before the file is read below.
        host::Host next(std::move(options));
        ASSERT_TRUE(next.LoadPlugIn(vdptest::BuildPlugInPath(vdptest::kMemoryPlugIn)));
        ASSERT_TRUE(next.AddPlugInObject(ThisPlugInObject(foldwright::Resources())));
        next.Startup();
        EXPECT_EQ(foldwright::FoldwrightPrefsRecord().impositionFlag, 0);
        next.Shutdown();
    }
    // Shutting down the second session leaves the stored flag at 0.
    EXPECT_EQ(ReadBytes(PrefsPath())[kImpositionFlagOffset], 0);
}

}  // namespace
