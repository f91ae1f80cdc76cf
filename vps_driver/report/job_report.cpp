// The job report: output time, errors, warnings and the job files written,
// one host string with CR LF line ends, handed to Tallowgrain Pro with 1214.
#include <string>
#include <string_view>

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "common/text_template.h"
#include "job/driver_job.h"
#include "messages/driver_message.h"
#include "settings/driver_settings.h"
#include "report/elapsed_time_text.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr const char* kOutputTimeTitleKey = "0x10FE00kTGPDVPSReportOutputTimeTitleKey";
constexpr const char* kSessionCancelledKey = "0x10FE00kTGPDVPSReportSessionCancelledKey";
constexpr const char* kErrorsTitleKey = "0x10FE00kTGPDVPSReportErrorsTitleKey";
constexpr const char* kNoErrorsKey = "0x10FE00kTGPDVPSReportErrorsNoErrorsKey";
constexpr const char* kWarningsTitleKey = "0x10FE00kTGPDVPSReportWarningsTitleKey";
constexpr const char* kNoWarningsKey = "0x10FE00kTGPDVPSReportWarningsNoWarningsKey";
constexpr const char* kFilesPrinterTitleKey = "0x10FE00kTGPDVPSReportFilesPrinterTitleKey";
constexpr const char* kFilesDiskTitleKey = "0x10FE00kTGPDVPSReportFilesDiskTitleKey";
constexpr const char* kNoFilesKey = "0x10FE00kTGPDVPSReportFilesNoFilesKey";
constexpr const char* kFileSessionCancelledKey = "0x10FE00kTGPDVPSReportFileSessionCancelledKey";

// The key is looked up in the plug-in's string table, and the translated text is returned.
host::PMString Translated(const char* key) {
    host::PMString text(key, true);
    text.Translate();
    return text;
}

// The list's lines with CR LF in place of each CR.
void AppendListLines(host::PMString& report, MemHandle list) {
    // Reads the whole block as bytes, so the caller must pass a handle with a non-null block,
    // which HasLines checks. The reserve leaves room for one extra byte per eight for the added
    // LFs.
    const std::string_view bytes(static_cast<const char*>(*list), static_cast<size_t>(HandleSize(list)));
    std::string lines;
    lines.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        if (c == '\r')
            lines += kLineEnd;
        else
            lines += c;
    }
    report.Append(lines);
}

// A null handle, a null block and a size of zero all count as an empty list.
bool HasLines(MemHandle list) { return list != nullptr && *list != nullptr && HandleSize(list) > 0; }

// Writes the translated title, then the list or the translated empty text, then a blank line that
// closes the section.
void AppendSection(host::PMString& report, const char* titleKey, MemHandle list, const char* emptyKey) {
    report.Append(Translated(titleKey));
    report.Append(kLineEnd);
    if (HasLines(list)) {
        AppendListLines(report, list);
    } else {
        report.Append(Translated(emptyKey));
        report.Append(kLineEnd);
    }
    report.Append(kLineEnd);
}

// "^0 files ... records ^1 to ^2" with the files written and the record range.
host::PMString FilesHeading(int32_t filesWritten, int32_t firstRecord, int32_t lastRecord) {
    // The heading template differs for printer and disk destinations.
    const bool toPrinter = Settings().vps.destinationIndex == kDestinationPrinter;
    uint8_t templateText[kPStringFieldSize];
    PMStringToPString(Translated(toPrinter ? kFilesPrinterTitleKey : kFilesDiskTitleKey), templateText,
                      static_cast<int32_t>(sizeof templateText));
    uint8_t files[kPStringFieldSize], first[kPStringFieldSize], last[kPStringFieldSize];
    PStrFromLong(filesWritten, files);
    PStrFromLong(firstRecord, first);
    PStrFromLong(lastRecord, last);
    uint8_t expanded[kPStringFieldSize];
    // The files count, first record and last record fill ^0, ^1 and ^2 in that order.
    ExpandTemplate(templateText, expanded, {files, first, last});
    host::PMString heading;
    PStringToPMString(heading, expanded);
    return heading;
}

}  // namespace

// The report has five parts in a fixed order: output time, errors, warnings, files and, for a
// failed job, a closing notice. It is assembled in one PMString and sent once at the end.
void BuildAndSendJobReport() {
    DriverJob& job = Job();
    host::PMString report;

    report.Append(Translated(kOutputTimeTitleKey));
    report.Append(kLineEnd);
    report.Append(std::string_view("\t"));
    uint8_t elapsed[kPStringFieldSize];
    ElapsedTimeText(job.jobStartTime, job.jobEndTime, elapsed, true);
    report.Append(PStrView(elapsed));
    report.Append(kLineEnd);
    report.Append(kLineEnd);

    // A failed job gets the cancelled notice before its errors section, and a second notice after
    // the files.
    if (job.jobFailed != 0) report.Append(Translated(kSessionCancelledKey));

    AppendSection(report, kErrorsTitleKey, job.errorList, kNoErrorsKey);
    AppendSection(report, kWarningsTitleKey, job.warningList, kNoWarningsKey);

    int32_t first = job.jobFirstRecord;
    // jobEndRecord lies one past the last record, so with a first record of 1 and an end of 11 the
    // heading reads 1 to 10.
    int32_t last = job.jobEndRecord - 1;
    int32_t firstCopy = first;
    int32_t lastCopy = last;
    int16_t useCopies = 0;
    // Both pairs start as the job's own range; when SendRecordNumbers returns useCopies non-zero,
    // the copy pair replaces the record pair in the heading.
    SendRecordNumbers(&first, &last, &firstCopy, &lastCopy, &useCopies);
    if (useCopies != 0) {
        first = firstCopy;
        last = lastCopy;
    }
    report.Append(FilesHeading(job.filesWritten, first, last));
    report.Append(kLineEnd);
    // Without a files-list handle the section is only its heading; an existing but empty list gets
    // the no-files text.
    if (job.filesList != nullptr) {
        if (HasLines(job.filesList)) {
            AppendListLines(report, job.filesList);
        } else {
            report.Append(Translated(kNoFilesKey));
            report.Append(kLineEnd);
        }
        report.Append(kLineEnd);
    }

    if (job.jobFailed != 0) report.Append(Translated(kFileSessionCancelledKey));

    // Converted to UTF-8 once and sent as one byte block with its length.
    const std::string bytes = report.GetUTF8String();
    SendDriverText(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace vespren
