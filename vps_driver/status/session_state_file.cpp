// The status file: two lines, the XML declaration and one "sessionstate"
// element. A watcher may read it at any moment, so the new text goes into a
// temporary file beside it that is renamed over it: the file holds either
// the old document or the new one, never a mix or a cut one.
#include <string>

#include "common/replacing_file.h"
#include "host/id_file.h"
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

// A site may point the status path at the file its watcher reads through a
// link: that file is replaced (made when it is not there yet) and the link
// stays. Whoever can write the folder cannot steer the text elsewhere: the
// temporary file's name is not known beforehand and is never opened through
// a link. A file marked read-only gets nothing.
void ReplaceStatusFile(const host::IDFile& file, const std::string& text) {
    ReplacingFile replacing(file.GetPath(), LinkAtPath::kReplaceTarget);
    replacing.Write(text);
    replacing.Commit();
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
