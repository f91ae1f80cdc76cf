#include "delivery/deliver_job.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "common/message_table.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "delivery/spool_to_printer.h"
#include "job/driver_job.h"
#include "job/job_state_machine.h"
#include "job/system_reason.h"
#include "messages/driver_message.h"
#include "messages/outbound_messages.h"
#include "report/report_lists.h"
#include "settings/driver_settings.h"
#include "delivery/file_copy.h"
#include "job_file/job_file_names.h"
#include "zip/zip_container.h"

namespace vespren {
namespace {

// Driver messages of the delivery step.
constexpr int32_t kPrinterFailedMessage = 9;
constexpr int32_t kZipToPrinterMessage = 31;
constexpr int32_t kZipToFolderMessage = 32;
constexpr int32_t kZipCopyFailedMessage = 33;
constexpr int32_t kZipFailedMessage = 39;
constexpr int32_t kJobToPrinterMessage = 44;
constexpr int32_t kJobToFolderMessage = 45;
constexpr int32_t kJobCopyFailedMessage = 46;

// The copy's result when no destination folder is set, or a relative one
// (a settings file written by hand): either way the copy would land in
// whatever folder the server runs in.
constexpr int16_t kNoDestinationFolder = -120;

// The message is shown and goes into the job's error list, with the
// system's reason when one is known.
void ReportDeliveryError(int32_t message, std::string_view reason = {}) {
    uint8_t text[kPStringFieldSize];
    GetMessageText(text, message);
    AppendReason(text, reason);
    ShowDriverMessage(text, kOkButtonSet);
    AppendReportLine(Job().errorList, PStrView(text));
}

// The copy into the destination folder; `delivered` receives the path the
// file now has there.
int16_t CopyToDestination(const char* source, const char* folder, bool zipping, PathBlock* delivered) {
    ShowProgress(zipping ? kZipToFolderMessage : kJobToFolderMessage, 0);
    int16_t result = kNoDestinationFolder;
    int osError = 0;
    if (IsAbsolutePath(folder)) {
        PathOwner target;
        char name[1024];
        GetPathFileName(name, sizeof name, source);
        SetPath(target.holder(), folder);
        AppendPathName(target.holder(), name);
        if (target.c_str() != nullptr && std::strcmp(target.c_str(), source) == 0) {
            SetPath(delivered, source);
            return 0;
        }
        bool same = false;
        result = CopyFileTo(source, target.c_str(), &same, nullptr, 0, &osError);
        if (result == 0) {
            SetPath(delivered, target.c_str());
            return 0;
        }
        // The folder reached the file under another spelling: it is there already.
        if (same) {
            SetPath(delivered, source);
            return 0;
        }
    }
    ReportDeliveryError(zipping ? kZipCopyFailedMessage : kJobCopyFailedMessage,
                        osError > 0 ? std::strerror(osError) : "");
    return result;
}

// The container's writer keeps no error of its own, so the system's error
// number as the build gave up is taken, but only when it is one a failing
// disk or folder gives: any other may be left over from a look that was
// meant to fail (a name not there yet) and would mislead.
bool IsStorageReason(int osError) {
    switch (osError) {
        case ENOSPC:
        case EDQUOT:
        case EIO:
        case EROFS:
        case EACCES:
        case EPERM:
        case EFBIG:
        case ENAMETOOLONG: return true;
        default: return false;
    }
}

}  // namespace

void ReplaceExtension(const uint8_t* extension, uint8_t* name) {
    size_t length = name[0] - JobFileExtensionLength(PStrView(name));
    const size_t room = kPStringMaxLength - extension[0];
    if (length > room) {
        const std::string_view text(reinterpret_cast<const char*>(name + 1), length);
        length = Utf8CutLength(text, room);
    }
    name[0] = static_cast<uint8_t>(length);
    PStrAppend(name, extension);
}

uint8_t* CopyPStr(uint8_t* destination, const uint8_t* source) {
    PStrCopy(destination, source);
    return destination;
}

int16_t ReportJobOutput(uint8_t* jobFileName, uint8_t* second, uint8_t* third, char* source, char* delivered,
                        uint8_t* printerName) {
    void* const arguments[6] = {jobFileName, second, third, source, delivered, printerName};
    return SendDelivery(arguments);
}

int16_t DeliverJob() {
    DriverJob& job = Job();
    const VpsSettings& settings = Settings().vps;
    const bool zipping = settings.createZipContainer != 0;
    job.containerBuilt = 0;

    uint8_t jobFileName[kPStringFieldSize] = {};
    GetPathFileNamePString(jobFileName, job.jobFilePath);
    int16_t result = 0;
    bool haveSource = true;
    if (zipping) {
        uint8_t containerName[kPStringFieldSize];
        uint8_t zipExtension[kPStringFieldSize];
        PStrFromCStr(zipExtension, ".zip");
        CopyPStr(containerName, jobFileName);
        ReplaceExtension(zipExtension, containerName);
        SetPath(&job.deliveryPath, job.baseFolder);
        AppendPathPString(&job.deliveryPath, containerName);
        errno = 0;
        if (BuildZipContainer() == 0) {
            job.containerBuilt = 1;
        } else {
            const int osError = errno;
            haveSource = false;
            result = -1;
            ReportDeliveryError(kZipFailedMessage, IsStorageReason(osError) ? std::strerror(osError) : "");
        }
    } else {
        SetPath(&job.deliveryPath, job.jobFilePath);
    }

    PathOwner source;
    PathOwner delivered;
    uint8_t printerName[kPStringFieldSize] = {};
    if (haveSource) {
        SetPath(source.holder(), job.deliveryPath);
        if (settings.destinationIndex == kDestinationFolder) {
            result = CopyToDestination(job.deliveryPath, settings.destinationFolder, zipping, delivered.holder());
        } else if (settings.destinationIndex == kDestinationPrinter) {
            ShowProgress(zipping ? kZipToPrinterMessage : kJobToPrinterMessage, 0);
            uint8_t documentName[kPStringFieldSize];
            GetPathFileNamePString(documentName, job.deliveryPath);
            std::string reason;
            if (SpoolToPrinter(job.deliveryPath, documentName, job.printerName, job.printerSpoolFlag, &reason) == 0) {
                CopyPStr(printerName, job.printerName);
            } else {
                ReportDeliveryError(kPrinterFailedMessage, reason);
                result = 1;
            }
        }
    }
    FreePath(&job.deliveryPath);

    uint8_t second[kPStringFieldSize] = {};
    uint8_t third[kPStringFieldSize] = {};
    ReportJobOutput(jobFileName, second, third, haveSource ? *source.holder() : nullptr, *delivered.holder(),
                    printerName);
    return result;
}

}  // namespace vespren
