#include "placed_content.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "placed_eps.h"
#include "placed_jpeg.h"
#include "placed_pdf.h"

namespace host::exp {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Placed content runs from a counted subfile of the host's own file under
// `stopped`: an error in it, or text it leaves unfinished, ends only the
// content, and the rest of its bytes are skipped. The content may redefine any
// name, write into userdict and leave the operand and dictionary stacks in
// any state, so what runs after it depends on nothing it can reach:
//  - the state is a read-only array built before it runs:
//      [operand count, dictionary count, subfile, on-failure proc, clean-up proc, save]
//    reached only through the read-only procedure being executed;
//  - the clean-up's operators are bound as the host's line is read (`//`),
//    before the content exists;
//  - the stacks are cut back to the counts taken before, then the save is
//    restored, which undoes whatever the content wrote into local VM.
// Every object restore finds on a stack was made before the save, as restore
// requires.
// (Lines stay under the 255 characters a DSC reader takes.)
constexpr std::string_view kContainedCleanUp =
    "{ //dup 2 //get //flushfile //$error /newerror false //put\n"
    "  //count 1 //index 0 //get //sub 2 //sub //dup 0 //gt { { 3 -1 //roll //pop } //repeat } { //pop } //ifelse\n"
    "  //countdictstack 1 //index 1 //get //sub //dup 0 //gt { { //end } //repeat } { //pop } //ifelse\n"
    "  //dup 3 //get //exch 5 //get //restore //if } readonly";

// Starts a contained run of `dataBytes` bytes of content: takes the counts,
// opens the subfile, saves. When the content fails, the placeholder over
// `failed` (if given) is drawn after the restore. The caller then sets up the
// graphics state.
}  // namespace

void BeginContained(PSStream& out, size_t dataBytes, const PMRect* failed) {
    out.Format("count countdictstack currentfile %zu () /SubFileDecode filter\n", dataBytes);
    out.Line("{");
    if (failed != nullptr) WritePlaceholder(out, *failed);
    out.Line("} readonly");
    out.Line(kContainedCleanUp);
    out.Line("save 6 array astore readonly");
}

// Builds the run from `body` (which takes the state array and runs the
// subfile) and leaves it on the stack: the caller writes `kRunContained` on
// the line just before the content, which starts right after that line end.
void PrepareContained(PSStream& out, std::string_view body) {
    out.Line("[ 1 index");
    out.Line(body);
    out.Line("  /stopped load 4 index 5 index 4 get /exec load ] cvx readonly exch pop");
}

bool ReadPlacedFile(const std::string& path, std::string& bytes, std::string* reason) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *reason = std::filesystem::exists(path, ec) ? "not a file" : "missing";
        return false;
    }
    if (std::filesystem::file_size(path, ec) > kMaxPlacedFileBytes) {
        *reason = "too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "unreadable";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *reason = "unreadable";
        return false;
    }
    bytes = std::move(s).str();
    return true;
}

void WritePlaceholder(PSStream& out, const PMRect& r) {
    out.Line("gsave 0.85 setgray");
    WriteRectPath(out, r, " fill");
    const std::string l = PSNumber(r.Left()), t = PSNumber(r.Top()), rt = PSNumber(r.Right()),
                      b = PSNumber(r.Bottom());
    out.Line("0.5 setgray 1 setlinewidth");
    out.Format("newpath %s %s moveto %s %s lineto %s %s moveto %s %s lineto stroke\n", l.c_str(), t.c_str(),
               rt.c_str(), b.c_str(), rt.c_str(), t.c_str(), l.c_str(), b.c_str());
    out.Line("grestore");
}

namespace {

// A placed file as the export draws it: the EPS of a PDF page or an EPS as
// Ghostscript drew it (`postscript` in `eps`, over `box`), or a JPEG.
struct Usable {
    enum class Kind { kEPS, kJPEG } kind = Kind::kEPS;
    std::string eps;
    std::string_view postscript;
    double box[4] = {0, 0, 0, 0};
    JPEGInfo jpeg;
};

// What of `bytes` (the file at `path`) can be drawn, through the checks each
// kind of file has (each cached per distinct file); false with the reason.
bool MakeUsable(std::string_view b, const std::string& path, int32_t index, Usable& usable, std::string* reason) {
    if (StartsWith(b, "%PDF")) {
        if (!ConvertPDFPage(path, index < 1 ? 1 : index, usable.eps, reason)) return false;
        const auto parsed = ParseEPS(usable.eps, reason);
        if (!parsed) return false;
        usable.postscript = parsed->postscript;
        std::copy(parsed->box, parsed->box + 4, usable.box);
        return true;
    }
    if (StartsWith(b, "\xFF\xD8")) {
        auto info = ParseJPEG(b, reason);
        if (!info || !JPEGDecodes(b.substr(0, info->size), reason)) return false;
        usable.kind = Usable::Kind::kJPEG;
        usable.jpeg = *info;
        return true;
    }
    const auto eps = ParseEPS(b, reason);
    if (!eps) {
        if (*reason == "not an EPS file") *reason = "unsupported file type";
        return false;
    }
    // The file is drawn alone first; what the host places is that drawing,
    // in a space with the file's box at 0 0.
    if (!NormaliseEPS(*eps, usable.eps, reason)) return false;
    usable.postscript = usable.eps;
    usable.box[2] = eps->box[2] - eps->box[0];
    usable.box[3] = eps->box[3] - eps->box[1];
    return true;
}

// Verdicts of PlacedFileProblem by path, page, size and modification time.
std::mutex problemsMutex;
std::unordered_map<std::string, std::string>& Problems() {
    static std::unordered_map<std::string, std::string> problems;
    return problems;
}
constexpr size_t kMaxProblems = 100'000;

}  // namespace

std::string PlacedFileProblem(const std::string& path, int32_t index) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const std::string key = path + '\n' + std::to_string(index) + '\n' + std::to_string(st.st_size) + '\n' +
                            std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    {
        const std::lock_guard<std::mutex> lock(problemsMutex);
        if (const auto found = Problems().find(key); found != Problems().end()) return found->second;
    }
    std::string bytes, problem;
    Usable usable;
    if (ReadPlacedFile(path, bytes, &problem)) {
        const std::string_view b = bytes;
        // A file of a kind the host does not draw at all is said where it
        // is drawn; only the kinds it draws are checked.
        const bool drawnKind = StartsWith(b, "%PDF") || StartsWith(b, "\xFF\xD8") || ParseEPS(b, &problem);
        problem.clear();
        if (drawnKind && !MakeUsable(b, path, index, usable, &problem) && problem.empty()) problem = "unusable";
    }
    const std::lock_guard<std::mutex> lock(problemsMutex);
    if (Problems().size() >= kMaxProblems) Problems().clear();
    Problems().emplace(key, problem);
    return problem;
}

std::string WritePlacedFile(PSStream& out, const std::string& path, int32_t index, const PMRect& bounds) {
    std::string reason;
    std::string bytes;
    Usable usable;
    if (bounds.IsEmpty()) {
        reason = "empty frame";
    } else if (ReadPlacedFile(path, bytes, &reason) && MakeUsable(bytes, path, index, usable, &reason)) {
        if (usable.kind == Usable::Kind::kJPEG)
            WriteJPEG(out, bytes, usable.jpeg, bounds);
        else
            WriteEPS(out, usable.postscript, usable.box, bounds, FileName(path));
        return {};
    }
    WritePlaceholder(out, bounds);
    return reason.empty() ? "unusable" : reason;
}

}  // namespace host::exp
