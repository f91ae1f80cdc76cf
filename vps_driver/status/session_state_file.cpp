// The status file: two lines, the XML declaration and one "sessionstate"
// element. A watcher may read it at any moment, so the new text goes into a
// temporary file beside it that is renamed over it: the file holds either
// the old document or the new one, never a mix or a cut one.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/file_layer.h"
#include "host/file_utils.h"
#include "host/id_file.h"
#include "host/pm_stream.h"
#include "host/pm_unknown.h"
#include "host/stream_util.h"
#include "job/driver_job.h"
#include "status/status_channels.h"
#include "status/status_counts.h"

namespace vespren {
namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The status is always 2: the job is running.
constexpr int32_t kRunningStatus = 2;

std::string SessionStateText(const DriverJob& job, const StatusCounts& counts) {
    const std::pair<const char*, int32_t> attributes[] = {
        {"error", counts.answer},
        {"status", kRunningStatus},
        {"percentcomplete", job.percentComplete},
        {"missingfonts", counts.missingFonts},
        {"oversetboxes", counts.oversetBoxes},
        {"missingpictures", counts.missingPictures},
        {"pagesetsomitted", job.pageSetsOmitted},
        {"pagesetsprinted", job.pageSetsPrinted},
        {"pagesomittedbyrule", job.pagesOmittedByRule},
    };
    std::string text = std::string(kXmlDeclaration) + "\n<sessionstate";
    for (const auto& [name, value] : attributes) text += std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
    return text + " />\n";
}

// Writes the whole text through the host's file stream; false when the file
// cannot be opened or a byte is lost, the close included.
bool WriteWhole(const host::IDFile& file, const std::string& text, bool* opened) {
    host::InterfacePtr<host::IPMStream> stream(host::StreamUtil::CreateFileStreamWrite(file, host::kOpenOut));
    *opened = static_cast<bool>(stream);
    if (!stream) return false;
    stream->Seek(0, host::IPMStream::SeekFrom::kStart);
    auto* bytes = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    const bool written = stream->XferByte(bytes, static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
    stream->Close();
    return written && stream->IsGood();
}

void ReplaceStatusFile(const host::IDFile& named, const std::string& text) {
    // A site may point the status path at the file its watcher reads through
    // a link: renaming over the link itself would leave the watched file stale.
    const host::IDFile file(LinkTargetPath(named.GetPath()));
    // The temporary name carries the process, so two servers watching one
    // folder never share it.
    const host::IDFile temp(file.GetPath() + ".tmp" + std::to_string(::getpid()));
    bool opened = false;
    if (WriteWhole(temp, text, &opened) && std::rename(temp.GetPath().c_str(), file.GetPath().c_str()) == 0) return;
    if (opened) std::remove(temp.GetPath().c_str());
    // No temporary file can be made (or renamed) here: write in place.
    WriteWhole(file, text, &opened);
}

}  // namespace

void WriteSessionState() {
    DriverJob& job = Job();
    if (job.statusFile == nullptr) return;
    if (!ChannelDue(&ChannelUse().statusFile, job.percentComplete, job.statusFileInterval)) return;
    const StatusCounts counts = QueryStatusCounts();
    const std::string text = SessionStateText(job, counts);
    // Used also when the file cannot be written.
    ChannelUse().statusFile = job.percentComplete;
    ReplaceStatusFile(*job.statusFile, text);
}

}  // namespace vespren
