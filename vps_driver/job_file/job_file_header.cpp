/*
 * Writes the head of a VPS job file through one JobFileWriter. It writes the version line, then a
 * comment block reporting the job: creation time, records and pages, the error and warning lists,
 * the job name, fonts, picture count and dialog settings. After that come the font files copied
 * whole, the job-name line, an optional duplex line and the page size. The writer keeps the first
 * failure, so later writes do nothing and WriteVpsHeader returns that result from its last line.
 * The output time is unknown while writing, so a fixed-length blank line stands in its place and
 * its offset goes back to the caller to patch in place.
 */
#include "job_file/job_file_header.h"

#include <cstring>
#include <limits>
#include <string>

#include "common/date_time_text.h"
#include "common/file_layer.h"
#include "common/outside_input.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file/postscript_text.h"
#include "messages/driver_message.h"
#include "report/report_lists.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "work_files/job_files.h"

namespace vespren {
namespace {

// "%%" and 69 dashes, 71 bytes in all, as the static_assert checks.
constexpr std::string_view kRule = "%%---------------------------------------------------------------------";
static_assert(kRule.size() == 2 + 69);
// Its length must equal kOutputTimeLineBytes (55), so writing the time over it later changes no
// byte after the line.
constexpr std::string_view kOutputTimePlaceholder = "%%                                                     ";
static_assert(kOutputTimePlaceholder.size() == kOutputTimeLineBytes);

// A report lists at most this many entries; the rest wait for the saved report.
constexpr int32_t kReportLineLimit = 50;

std::string_view YesNo(uint8_t value) { return value != 0 ? "Yes" : "No"; }

std::string Number(int64_t value) { return std::to_string(value); }

// The whole list of the job so far: one line per CR-ended entry, "%% " and
// the entry (its TAB kept). Bytes after the last CR are not an entry yet.
void WriteReport(JobFileWriter& writer, MemHandle list, std::string_view none, std::string_view more) {
    // A null handle, an empty handle and a handle whose block is null all lead to the single
    // "none" line.
    const int32_t size = list != nullptr ? HandleSize(list) : 0;
    if (size <= 0 || *list == nullptr) {
        writer.WriteCommentLine(none);
        return;
    }
    const std::string_view bytes(static_cast<const char*>(*list), static_cast<size_t>(size));
    int32_t entries = 0;
    size_t start = 0;
    // Each CR-ended span from `start` becomes one line: "a\tb\rc\r" gives "%% a\tb" and "%% c".
    // With 51 entries, the first 50 are written, then the 51st writes the `more` line instead and
    // the report ends. With exactly 50 entries, no `more` line is written.
    for (size_t end = bytes.find('\r'); end != std::string_view::npos; end = bytes.find('\r', start)) {
        if (++entries > kReportLineLimit) {
            writer.WriteCommentLine(more);
            return;
        }
        writer.WriteCommentLine("%% ", bytes.substr(start, end - start));
        start = end + 1;
    }
    // Bytes holding no CR at all, such as "partial", count as no entries.
    if (entries == 0) writer.WriteCommentLine(none);
}

// The document's name as the source line shows it: its base name filtered
// like a job name, then its own extension as it is.
std::string SourceDocumentText() {
    // Base and extension are both taken from the unfiltered name, so only the base passes through
    // FilterJobNameChars.
    uint8_t name[kPStringFieldSize];
    PStrFromCStr(name, Job().documentName);
    uint8_t base[kPStringFieldSize];
    PStrBaseName(name, base);
    FilterJobNameChars(base);
    uint8_t extension[kPStringFieldSize];
    PStrExtension(name, extension);
    return std::string(PStrView(base)).append(PStrView(extension));
}

std::string PageSetsText(const DriverSettings& settings) {
    switch (settings.pageSetMode) {
        case kPageSetsAll: return "All";
        // The set count follows the mode, so "Specify" with 4 sets shows "Specify, 4". An unknown
        // mode gives an empty value, and the line shows its label only.
        case kPageSetsSpecify: return "Specify, " + Number(settings.pageSetCount);
        case kPageSetsSubset: return "Subset, " + Number(settings.pageSetCount);
        case kPageSetsAdjustAutomatically: return "Adjust Automatically";
        default: return {};
    }
}

// Walks picture entries from index 0 until GetPictureEntry reports none, counting only those used
// at least once.
int32_t PicturesInUse() {
    int32_t count = 0;
    for (int32_t i = 0;; ++i) {
        int32_t uses = 0;
        if (!GetPictureEntry(i, nullptr, &uses)) return count;
        if (uses > 0) ++count;
    }
}

// A font path that names a pipe, a device or a folder: the font is left out
// (reading it could hold the job for ever) and the job says so.
void ReportFontLeftOut(const char* path) {
    // The message is both shown to the user and added to the job's error list.
    const std::string text = std::string("The font file \"") + path +
                             "\" is not a regular file and was left out of the job file.";
    uint8_t message[kPStringFieldSize];
    PStrFromCStr(message, text.c_str());
    ShowDriverMessage(message, kOkButtonSet);
    AppendReportLine(Job().errorList, PStrView(message));
}

// Each font file whole, opened read-only and closed on every path. A font
// that does not end its last line would swallow the line after it.
void WriteFontFiles(JobFileWriter& writer) {
    // Stops as soon as the writer has failed or the font list ends.
    for (int32_t i = 0; writer.Result() == 0; ++i) {
        PathOwner file;
        if (!GetFontEntry(i, nullptr, file.holder())) return;
        const char* path = file.c_str() != nullptr ? file.c_str() : "";
        InputFile font(path);
        if (font.NotRegular()) {
            ReportFontLeftOut(path);
            continue;
        }
        // Descriptors travel as int16 in the file layer.
        if (!font || font.get() > std::numeric_limits<int16_t>::max()) {
            writer.Refuse(kFileOpenFailed);
            return;
        }
        writer.CopyFileIntoJob(static_cast<int16_t>(font.get()), font.Size());
        // Adds a line end only when the font's last byte was neither CR nor LF, so the next
        // PostScript line starts on a line of its own.
        if (!writer.AtLineStart()) writer.WriteLineEnd();
    }
}

// Only indices 1 to 3 name a duplex mode. Any other gives an empty view, and WriteVpsHeader then
// writes no duplex line.
std::string_view DuplexLine(int32_t duplexIndex) {
    switch (duplexIndex) {
        case 1: return "%SCIPPD: DFE OM_Duplex_Mode PB_Duplex_None";
        case 2: return "%SCIPPD: DFE OM_Duplex_Mode PB_DupHeadToToe";
        case 3: return "%SCIPPD: DFE OM_Duplex_Mode PB_DupHeadToHead";
        default: return {};
    }
}

}  // namespace

int16_t WriteVpsHeader(JobFileWriter& writer, std::string_view title, int64_t* placeholderOffset) {
    const DriverJob& job = Job();
    // With 12 pages processed and 2 omitted, "Pages Output" and the job-name line both show 10.
    const int32_t pagesOutput = job.jobFilePages - job.jobFilePagesOmitted;

    writer.WriteJobLine("%!VPS-1.5");
    writer.WriteJobLine(kRule);
    writer.WriteCommentLine("%%Creator:\t\t\t\tKVN TG VPS Driver v", job.versionText);
    uint8_t date[kPStringFieldSize];
    uint8_t time[kPStringFieldSize];
    DateText(kLongDate, date);
    TimeText(time);
    writer.WriteCommentLine("%%CreationDate:\t\t", std::string(PStrView(date)).append(", ").append(PStrView(time)));
    writer.WriteCommentLine("%%Optimization:\t\t", PStrView(job.presetName));
    writer.WriteCommentLine("%%Title:\t\t\t", title);
    writer.WriteCommentLine("%%Source Document:\t\t", SourceDocumentText());
    // The last record is the one before the next to output, widened to 64 bits before subtracting.
    // First record 1 and next record 26 give "From 1 to 25".
    writer.WriteCommentLine("%%Records Processed:\tFrom ",
                            Number(job.jobFileFirstRecord) + " to " + Number(int64_t{job.nextOutputRecord} - 1));
    // Files already written plus one is this file's number: with 0 written and 3 jobs, "1 of 3".
    writer.WriteCommentLine("%%Job Number:\t\t\t", Number(int64_t{job.filesWritten} + 1) + " of " + Number(job.jobCount));
    writer.WriteCommentLine("%%Pages Processed:\t\t", Number(job.jobFilePages));
    writer.WriteCommentLine("%%Pages Output:\t\t", Number(pagesOutput));
    writer.WriteCommentLine("%%Pages Skipped:\t\t", Number(job.jobFilePagesOmitted));
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%% Output Time");
    // Offset counts buffered bytes too, so it is the placeholder line's first byte even before any
    // flush.
    if (placeholderOffset != nullptr) *placeholderOffset = writer.Offset();
    writer.WriteCommentLine(kOutputTimePlaceholder);
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%% Error Report");
    WriteReport(writer, job.errorList, "%%\tNo Errors",
                "%% \tMore than 50 errors - Choose \"Save Report\" to view the full list");
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%% Warning Report");
    WriteReport(writer, job.warningList, "%%\tNo Warnings",
                "%% \tMore than 50 warnings - Choose \"Save Report\" to view the full list");
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%% VPS Job Name");
    // Filled only when jobFilePath is set; otherwise the line shows `title` instead.
    char named[kPStringFieldSize * 4] = {};
    if (job.jobFilePath != nullptr) GetPathFileName(named, sizeof named, job.jobFilePath);
    writer.WriteCommentLine("%%\t", job.jobFilePath != nullptr ? std::string_view(named) : title,
                            ", " + Number(pagesOutput) + " pages");
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%%Fonts (Count: ", Number(job.fontCount), ")");
    // Asks only for the names here; the files themselves are copied after the comment block ends.
    for (int32_t i = 0;; ++i) {
        uint8_t name[kPStringFieldSize];
        if (!GetFontEntry(i, name, nullptr)) break;
        writer.WriteCommentLine("%%\t", PStrView(name));
    }
    writer.WriteCommentLine("%%");
    writer.WriteCommentLine("%%Picture Objects (Count: ", Number(PicturesInUse()), ")");
    writer.WriteCommentLine("%%");
    WriteDialogSettings(writer);
    writer.WriteJobLine(kRule);

    WriteFontFiles(writer);
    // Builds the PostScript name literal that setvpsjobname takes.
    std::string name("/");
    AppendPostScriptName(name, PStrView(job.jobName));
    writer.WriteJobLine(name, " setvpsjobname");
    if (const std::string_view duplex = DuplexLine(job.duplexIndex); !duplex.empty()) writer.WriteJobLine(duplex);
    uint8_t width[kPStringFieldSize];
    uint8_t height[kPStringFieldSize];
    FixedToText(job.paperWidth, width);
    FixedToText(job.paperHeight, height);
    // Yields a line such as "<< /PageSize[W H]   >> setpagedevice", with W and H as FixedToText
    // renders the paper size. The returned result also carries any failure met earlier in the
    // header.
    std::string size("<< /PageSize[");
    size.append(PStrView(width)).append(" ").append(PStrView(height));
    return writer.WriteJobLine(size, "]   >> setpagedevice");
}

// Reads the current Settings() and writes one comment line each.
int16_t WriteDialogSettings(JobFileWriter& writer) {
    const DriverSettings& settings = Settings();
    const VpsSettings& vps = settings.vps;
    writer.WriteCommentLine("%%Dialog Settings");
    writer.WriteCommentLine("%%\tBase Job Name: ", PStrView(Job().jobName));
    writer.WriteCommentLine("%%\tPage Sets per Job: ", PageSetsText(settings));
    writer.WriteCommentLine("%%\tPreset: ", PStrView(settings.vpsPresetName));
    std::string paper(PStrView(vps.paperSelectionText));
    paper.append(", ").append(PStrView(vps.paperWidthText)).append(" X ").append(PStrView(vps.paperHeightText));
    writer.WriteCommentLine("%%\tPaper Selection: ", paper);
    writer.WriteCommentLine("%%\tDuplex Mode: ", PStrView(vps.duplexText));
    writer.WriteCommentLine("%%\tBleed: ", PStrView(vps.bleedText));
    writer.WriteCommentLine("%%\tDownload Fonts: ", YesNo(vps.downloadFonts));
    writer.WriteCommentLine("%%\tDownload PPD: ", YesNo(vps.downloadPpd));
    writer.WriteCommentLine("%%\tVPS Element Type: ", PStrView(vps.elementTypeText));
    writer.WriteCommentLine("%%\tVPS Element Format: ", PStrView(vps.elementFormatText));
    writer.WriteCommentLine("%%\tVPS Element OPI: ", PStrView(vps.elementOpiText));
    writer.WriteCommentLine("%%\tVPS Line Feed Type: ", PStrView(vps.lineFeedText));
    writer.WriteCommentLine("%%\tPrint Optimization: ", YesNo(vps.printOptimization));
    writer.WriteCommentLine("%%\tEnable Plenwise: ", YesNo(vps.enablePlenwise));
    writer.WriteCommentLine("%%\tCreate Zip File Container: ", YesNo(vps.createZipContainer));
    writer.WriteCommentLine("%%\tDestination: ", PStrView(vps.destinationText));
    // destinationFolder is a fixed char field, so strnlen bounds its length to kPathFieldSize even
    // without a terminating NUL. Only a folder or a printer destination adds its own line.
    if (vps.destinationIndex == kDestinationFolder)
        writer.WriteCommentLine("%%\tFolder: ", std::string_view(vps.destinationFolder,
                                                                strnlen(vps.destinationFolder, kPathFieldSize)));
    else if (vps.destinationIndex == kDestinationPrinter)
        writer.WriteCommentLine("%%\tPrinter: ", PStrView(vps.printerName));
    return writer.Result();
}

}  // namespace vespren
