/*
 * Turns a job file's JSON text into a JobDescription, then checks the required members and ranges
 * and resolves relative paths. Comments and trailing commas are accepted, and nesting depth is
 * bounded. Typed Get overloads leave the struct default in place for absent members and set error
 * on a wrong type. Object returns a nested object or null. ReadJobDescription reads the file, uses
 * the file's absolute folder as the base, and prefixes any error with the path.
 */
#include "job_description.h"

#include <rapidjson/document.h>

#include <filesystem>

#include "common/json_nesting.h"
#include "record_source.h"

namespace kvn_merge {
namespace {

namespace fs = std::filesystem;

// Empty and absolute paths come back unchanged; others are joined to base and normalised
// lexically, without touching the disk: base "/jobs/a" with "../data/x.csv" gives
// "/jobs/data/x.csv".
std::string Resolve(const std::string& base, const std::string& path) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(base) / path).lexically_normal().string();
}

// Reads member `name` when present; false when it has the wrong type.
bool Get(const rapidjson::Value& object, const char* name, std::string& out, std::string& error) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) return true;
    if (!it->value.IsString()) {
        error = std::string("\"") + name + "\" must be a string";
        return false;
    }
    out = it->value.GetString();
    return true;
}
// IsInt holds only for integers that fit in int32, so 3.0 or 4294967296 fails with the message
// below.
bool Get(const rapidjson::Value& object, const char* name, int32_t& out, std::string& error) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) return true;
    if (!it->value.IsInt()) {
        error = std::string("\"") + name + "\" must be an integer";
        return false;
    }
    out = it->value.GetInt();
    return true;
}
bool Get(const rapidjson::Value& object, const char* name, bool& out, std::string& error) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) return true;
    if (!it->value.IsBool()) {
        error = std::string("\"") + name + "\" must be true or false";
        return false;
    }
    out = it->value.GetBool();
    return true;
}

// A member of the wrong type returns null, like an absent one, but leaves error set; callers then
// skip its section, and the check after all sections turns it into a failure.
const rapidjson::Value* Object(const rapidjson::Value& parent, const char* name, std::string& error) {
    const auto it = parent.FindMember(name);
    if (it == parent.MemberEnd()) return nullptr;
    if (!it->value.IsObject()) error = std::string("\"") + name + "\" must be an object";
    return it->value.IsObject() ? &it->value : nullptr;
}

}  // namespace

bool ParseJobDescription(std::string_view text, const std::string& baseFolder, JobDescription& job,
                         std::string& error) {
    // The job is reset first, so nothing from an earlier parse survives and absent members keep
    // their defaults.
    job = JobDescription{};
    error.clear();
    rapidjson::Document doc;
    std::string parseError;
    if (!ParseJsonWithinNesting<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text, doc,
                                                                                                      parseError)) {
        error = "not JSON: " + parseError;
        return false;
    }
    if (!doc.IsObject()) {
        error = "a job file holds one JSON object";
        return false;
    }
    // The && chain stops at the first wrong-typed member, so error names only that member and the
    // later ones are not read.
    bool ok = Get(doc, "document", job.document, error) && Get(doc, "data", job.dataSource, error) &&
              Get(doc, "dataFolder", job.dataFolder, error) &&
              Get(doc, "recordsPerPageSet", job.recordsPerPageSet, error) &&
              Get(doc, "pageSetsPerBatch", job.pageSetsPerBatch, error) &&
              Get(doc, "mergeMode", job.mergeMode, error) && Get(doc, "restartAfter", job.restartAfter, error) &&
              Get(doc, "pageNameField", job.pageNameField, error) &&
              Get(doc, "impositionTemplate", job.impositionTemplate, error) && Get(doc, "jobKind", job.jobKind, error) &&
              Get(doc, "pendingPictures", job.pendingPictures, error);
    if (!ok) return false;
    if (const auto* records = Object(doc, "records", error)) {
        if (!Get(*records, "first", job.firstRecord, error) || !Get(*records, "last", job.lastRecord, error))
            return false;
    }
    if (const auto* options = Object(doc, "options", error)) {
        if (!Get(*options, "baseJobName", job.baseJobName, error) ||
            !Get(*options, "pageSetsPerJob", job.pageSetsPerJob, error) ||
            !Get(*options, "jobFolder", job.jobFolder, error))
            return false;
    }
    if (const auto* status = Object(doc, "status", error)) {
        if (!Get(*status, "file", job.statusFile, error) || !Get(*status, "fileInterval", job.statusFileInterval, error) ||
            !Get(*status, "commandFile", job.commandFile, error) ||
            !Get(*status, "commandFileInterval", job.commandFileInterval, error) ||
            !Get(*status, "url", job.statusUrl, error) || !Get(*status, "urlInterval", job.statusUrlInterval, error))
            return false;
    }
    if (const auto* pictures = Object(doc, "pictureFields", error)) {
        for (const auto& m : pictures->GetObject()) {
            char* end = nullptr;
            // Keys must be whole decimal numbers: "12" passes, while "" (end stays at the start)
            // or "12a" (end stops at 'a') is rejected.
            const unsigned long uid = std::strtoul(m.name.GetString(), &end, 10);
            if (end == m.name.GetString() || *end != '\0' || !m.value.IsString()) {
                error = "\"pictureFields\" maps item ids to field names";
                return false;
            }
            // Keys that parse to the same number, such as "12" and "012", share one entry, and the
            // later one wins.
            job.pictureFields[static_cast<uint32_t>(uid)] = m.value.GetString();
        }
    }
    if (const auto* frames = Object(doc, "postScriptFrames", error)) {
        for (const auto& m : frames->GetObject()) {
            char* end = nullptr;
            const unsigned long uid = std::strtoul(m.name.GetString(), &end, 10);
            if (end == m.name.GetString() || *end != '\0' || !m.value.IsInt()) {
                error = "\"postScriptFrames\" maps item ids to kinds";
                return false;
            }
            job.postScriptFrames[static_cast<uint32_t>(uid)] = m.value.GetInt();
        }
    }
    if (const auto it = doc.FindMember("fonts"); it != doc.MemberEnd()) {
        if (!it->value.IsArray()) {
            error = "\"fonts\" must be a list";
            return false;
        }
        for (const auto& f : it->value.GetArray()) {
            FontFile font;
            // A font that is not an object leaves error empty, so the generic message fills it,
            // while a wrong-typed name or file keeps Get's more specific message.
            if (!f.IsObject() || !Get(f, "name", font.name, error) || !Get(f, "file", font.file, error)) {
                if (error.empty()) error = "a font is {\"name\", \"file\"}";
                return false;
            }
            job.fonts.push_back(font);
        }
    }
    if (const auto* test = Object(doc, "test", error)) {
        // The versions go through int32 temporaries because Get has no unsigned overload; seeding
        // them with the current values keeps the defaults when the keys are absent.
        int32_t major = static_cast<int32_t>(job.versionMajor), minor = static_cast<int32_t>(job.versionMinor);
        if (!Get(*test, "cancelAfterPageSets", job.cancelAfterPageSets, error) ||
            !Get(*test, "failRecord", job.failRecord, error) || !Get(*test, "versionMajor", major, error) ||
            !Get(*test, "versionMinor", minor, error) || !Get(*test, "forceLongNames", job.forceLongNames, error) ||
            !Get(*test, "completeInsideCall", job.completeInsideCall, error) ||
            !Get(*test, "statusCountsUnanswered", job.statusCountsUnanswered, error) ||
            !Get(*test, "failMerge", job.failMerge, error) ||
            !Get(*test, "unknownPageSetCount", job.unknownPageSetCount, error) ||
            !Get(*test, "cancelInsideOpcode", job.cancelInsideOpcode, error) ||
            !Get(*test, "cancelInsideCount", job.cancelInsideCount, error) ||
            !Get(*test, "cancelByte", job.cancelByte, error) || !Get(*test, "holdAccept", job.holdAccept, error) ||
            !Get(*test, "keepWorkFolderFiles", job.keepWorkFolderFiles, error))
            return false;
        job.versionMajor = static_cast<uint32_t>(major);
        job.versionMinor = static_cast<uint32_t>(minor);
    }
    // Catches an Object error from a section that was present but not an object, which the section
    // checks above passed over.
    if (!error.empty()) return false;
    if (job.document.empty() || job.dataSource.empty()) {
        error = "a job names its \"document\" and its \"data\"";
        return false;
    }
    // A lastRecord of 0 means up to the source's end; otherwise it may be one below firstRecord,
    // an empty range. For first 5, last 4 passes and last 3 fails. A pageSetsPerJob of 0 is
    // allowed.
    if (job.recordsPerPageSet < 1 || job.pageSetsPerBatch < 1 || job.firstRecord < 1 ||
        (job.lastRecord != 0 && job.lastRecord < job.firstRecord - 1) || job.pageSetsPerJob < 0) {
        error = "record range, records per page set, page sets per batch or page sets per job out of range";
        return false;
    }
    // Paths are resolved only after validation, so range errors report nothing about paths;
    // statusUrl is never resolved.
    job.document = Resolve(baseFolder, job.document);
    job.dataSource = Resolve(baseFolder, job.dataSource);
    // The default data folder is the parent of the already resolved data source, so it is absolute
    // whenever baseFolder is.
    job.dataFolder = job.dataFolder.empty() ? fs::path(job.dataSource).parent_path().string()
                                            : Resolve(baseFolder, job.dataFolder);
    // Empty optional paths stay empty, which keeps meaning "not set".
    if (!job.jobFolder.empty()) job.jobFolder = Resolve(baseFolder, job.jobFolder);
    if (!job.statusFile.empty()) job.statusFile = Resolve(baseFolder, job.statusFile);
    if (!job.commandFile.empty()) job.commandFile = Resolve(baseFolder, job.commandFile);
    if (!job.keepWorkFolderFiles.empty()) job.keepWorkFolderFiles = Resolve(baseFolder, job.keepWorkFolderFiles);
    // Font files resolve against the data folder, not the job file's folder, and this step runs
    // after dataFolder is final.
    for (FontFile& font : job.fonts) font.file = Resolve(job.dataFolder, font.file);
    return true;
}

bool ReadJobDescription(const std::string& path, JobDescription& job, std::string& error) {
    std::string text;
    if (!ReadTextFile(path, text, error)) return false;
    // fs::absolute resolves against the current working directory, so a relative job path depends
    // on where the process runs.
    const std::string base = fs::absolute(fs::path(path)).parent_path().string();
    if (!ParseJobDescription(text, base, job, error)) {
        // Parse errors gain the file path as a prefix; read errors come back from ReadTextFile
        // unprefixed.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace kvn_merge
