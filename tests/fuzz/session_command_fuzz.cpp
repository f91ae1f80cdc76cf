// The command file an outside party writes to steer a running job, read as
// the driver reads it at a due range: whatever the file holds, the job is
// cancelled only by a "sessioncommand" element asking for "cancel", and a
// file that cancels is never also reported as broken.
#include <fstream>

#include "common/registration.h"
#include "fuzz_support.h"
#include "host/id_file.h"
#include "job/driver_job.h"
#include "plugin_resources.h"
#include "status/status_channels.h"
#include "support/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Host& h = FuzzHost(ThisPlugInObject(vespren::Resources()));
    static const vdptest::TempFolder folder;
    static host::IDFile commandFile(folder / "command.xml");
    std::ofstream(commandFile.GetPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    vespren::DriverJob& job = vespren::Job();
    job = vespren::DriverJob{};
    job.commandFile = &commandFile;
    job.commandFileInterval = 0;
    job.percentComplete = 0;
    vespren::ChannelUse() = {};
    h.ClearAlerts();
    uint8_t cancel = 0;
    vespren::ReadSessionCommand(&cancel);
    job.commandFile = nullptr;

    const std::string text = FuzzText(data, size);
    if (cancel != 0) {
        // The element's name cannot be written as references; its value can.
        FUZZ_CHECK(text.find("<sessioncommand") != std::string::npos, text);
        FUZZ_CHECK(h.Alerts().empty(), text);
    }
    FUZZ_CHECK(cancel == 0 || cancel == 1, text);
    h.ClearAlerts();
    return 0;
}
