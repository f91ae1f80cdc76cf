/*
 * Helpers for the export tests that run outside programs through a shell, read renderings back as
 * pixels, write placed files and drive the host's EPS and PDF export commands. A rendering takes
 * two steps: Ghostscript writes a PNG at 72 dpi, then the python script turns it into a binary PPM
 * that ReadPPM loads into an Image, whose At indexes its RGB triples. ExportFixture owns a
 * temporary folder and a test host. Its Open methods write the files a document names before
 * opening it, and its Export methods apply page export preferences and then build and execute the
 * command. Every path that goes into a command line passes through Quote, because RunCommand hands
 * the whole line to a shell.
 */
#include "export_test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/export_settings.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/export_commands.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/page_list.h"
#include "host/session.h"

namespace exporttest {

// Wraps the text in single quotes, so spaces, $, % and double quotes stay literal. Each embedded
// single quote becomes '\'' (close the quote, add an escaped quote, reopen), so it's becomes
// 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Appends 2>&1 so stderr reaches the same pipe as stdout. All output is read before pclose, so a
// command that writes a lot cannot block on a full pipe. Returns -1 when popen fails or the
// command did not exit normally, for example when a signal killed it; otherwise returns its exit
// status.
int RunCommand(const std::string& command, std::string* output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = pclose(p);
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each channel must differ by at most tolerance, bounds included. The {-1, -1, -1} that At and
// ReferenceColour return on failure is therefore never near a real 0..255 colour at the default
// tolerance.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Rgb& c) {
    std::string text(1, '(');
    text += std::to_string(c.r);
    text += ", ";
    text += std::to_string(c.g);
    text += ", ";
    text += std::to_string(c.b);
    text += ')';
    return text;
}

// Returns {-1, -1, -1} for a point outside the image instead of reading past the buffer. Pixels
// are stored row by row, 3 bytes each, so (x 2, y 1) in an image 4 wide starts at byte (1*4+2)*3 =
// 18.
Rgb Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

namespace {

// The header is read as whitespace-separated tokens, and the single get() consumes the one
// whitespace byte before the binary samples. max is read but not used, so each sample is taken as
// one byte. A wrong magic number or a dimension of zero or less returns an empty Image.
Image ReadPPM(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    Image image;
    if (magic != "P6" || w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

// VDP_SOURCE_DIR comes from the build, so the script is found in the source tree whatever the
// working directory.
std::string Script(const char* name) { return std::string(VDP_SOURCE_DIR) + "/tests/host/" + name; }

int gRenderCount = 0;

// Renders at 72 dpi, so one pixel is one point. If either Ghostscript or the PNG reader exits
// non-zero, this returns an empty Image. The intermediate files live in a folder that exists only
// for this call.
Image RenderWith(const std::string& gsArgs) {
    vdptest::TempFolder tmp;
    const std::string png = tmp / "render.png";
    const std::string ppm = tmp / "render.ppm";
    if (RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=" + Quote(png) + " " + gsArgs) != 0)
        return {};
    if (RunCommand("python3 " + Quote(Script("png_pixels.py")) + " " + Quote(png) + " " + Quote(ppm)) != 0) return {};
    ++gRenderCount;
    return ReadPPM(ppm);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// For a PDF, FirstPage and LastPage are both set to page, which is 1-based, so exactly one page is
// rendered. For an EPS, page is ignored and EPSCrop sizes the image to the bounding box.
Image Render(const std::string& file, bool eps, int page) {
    if (eps) return RenderWith("-dEPSCrop " + Quote(file));
    return RenderWith("-dFirstPage=" + std::to_string(page) + " -dLastPage=" + std::to_string(page) + " " + Quote(file));
}

// Ghostscript's exit code is ignored, and its combined output goes to messages. p%03d numbers the
// pages from 1. The loop stops at the first missing number or the first conversion that fails.
// Each page reuses page.ppm, which is read before the next conversion overwrites it.
std::vector<Image> RenderPages(const std::string& file, bool eps, std::string* messages) {
    vdptest::TempFolder tmp;
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=" + Quote(tmp / "p%03d.png") +
                   (eps ? " -dEPSCrop " : " ") + Quote(file),
               messages);
    std::vector<Image> pages;
    for (int page = 1;; ++page) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.png", page);
        if (!Exists(tmp / name)) break;
        const std::string ppm = tmp / "page.ppm";
        if (RunCommand("python3 " + Quote(Script("png_pixels.py")) + " " + Quote(tmp / name) + " " + Quote(ppm)) != 0)
            break;
        pages.push_back(ReadPPM(ppm));
    }
    return pages;
}

// Renders a 4 by 4 pixel page filled with the colour and reads the interior pixel (1, 1). Tests
// therefore compare against Ghostscript's own CMYK to RGB result instead of fixed numbers.
Rgb ReferenceColour(const std::string& setColour) {
    const Image image = RenderWith("-g4x4 -c " + Quote(setColour + " 0 0 4 4 rectfill showpage"));
    return image.Empty() ? Rgb{-1, -1, -1} : image.At(1, 1);
}

std::string ReadText(const std::string& path) { return doctest::ReadFile(path); }

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void WriteRedSquareEPS(const std::string& path) {
    WriteBytes(path,
               "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
               "1 0 0 setrgbcolor 0 0 100 100 rectfill\nshowpage\n%%EOF\n");
}

// -g60x60 sets the size in pixels. The parent folder is created first because the postcard's photo
// lives in a subfolder.
void WriteGreenJPEG(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeg -g60x60 -sOutputFile=" + Quote(path) +
        " -c '0 1 0 setrgbcolor 0 0 60 60 rectfill showpage'");
}

void WriteLetterheadPDF(const std::string& path) {
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + Quote(path) +
        " -c '<< /PageSize [144 72] >> setpagedevice 1 0 0 0 setcmykcolor 0 0 144 72 rectfill showpage "
        "0 1 0 0 setcmykcolor 0 0 144 72 rectfill showpage'");
}

ExportFixture::ExportFixture(vdptest::TestHostOptions options) : host_(std::move(options)) {}

// The placed files are written before the document opens, under the names the example refers to,
// so its links resolve inside the temporary folder.
host::UIDRef ExportFixture::OpenPostcard() {
    WriteRedSquareEPS(Path("logo.eps"));
    WriteGreenJPEG(Path("photos/customer.jpg"));
    const std::string path = Path("postcard.json");
    doctest::WriteFile(path, doctest::ReadFile(doctest::ExamplePath("postcard.json")));
    return host_->OpenDocument(path);
}

host::UIDRef ExportFixture::OpenLetter() {
    WriteLetterheadPDF(Path("letterhead.pdf"));
    const std::string path = Path("letter.json");
    doctest::WriteFile(path, doctest::ReadFile(doctest::ExamplePath("letter.json")));
    return host_->OpenDocument(path);
}

host::UIDRef ExportFixture::OpenText(const std::string& name, const std::string& documentText) {
    const std::string path = Path(name);
    doctest::WriteFile(path, documentText);
    return host_->OpenDocument(path);
}

// All four bleed values come from one argument. The second argument to ApplyPageExportPrefs is
// false here and true in ExportPDF, which is the only difference between the two calls. If any
// interface is missing, for example because a host option withholds it, this returns kFailure
// without running the command.
host::ErrorCode ExportFixture::ExportEPS(const host::UIDRef& doc, const std::string& out, std::vector<int32_t> pages,
                                         double bleed) {
    using namespace host;
    const uint8_t noStyle[1] = {0};
    ApplyPageExportPrefs(pages, false, false, bleed, bleed, bleed, bleed, 0, 0, 0, 0, noStyle);
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kEPSExportCmdBoss));
    InterfacePtr<IEPSExportCmdData> data(cmd.get(), IID_IEPSEXPORTCMDDATA);
    InterfacePtr<IIntData> openAfter(cmd.get(), IID_IEPSEXPORTOPENAFTER);
    InterfacePtr<IDocument> document(doc, IID_IDOCUMENT);
    if (!data || !document || !openAfter) return kFailure;
    data->Set(IDFile(out), document.get(), 1, nullptr);
    openAfter->Set(0);
    return CmdUtils::ExecuteCommand(cmd.get());
}

// The workspace's current PDF preferences are copied into the command, so only the pages and the
// target differ between tests. The 0-based indices become page UIDs in the given order with
// duplicates kept, so {0, 1, 0} exports three pages. The list is set both as the command's item
// list and, after Clear, as its page range. If any of the six interfaces is missing, this returns
// kFailure.
host::ErrorCode ExportFixture::ExportPDF(const host::UIDRef& doc, const std::string& out, std::vector<int32_t> pages,
                                         double bleed) {
    using namespace host;
    const uint8_t noStyle[1] = {0};
    ApplyPageExportPrefs(pages, true, false, bleed, bleed, bleed, bleed, 0, 0, 0, 0, noStyle);
    InterfacePtr<IPMUnknown> workspace(GetExecutionContextSession()->QueryWorkspace());
    InterfacePtr<IPDFExportPrefs> current(workspace.get(), IID_IPDFEXPORTPREFS);
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    InterfacePtr<IPDFExportPrefs> prefs(cmd.get(), IID_IPDFEXPORTPREFS);
    InterfacePtr<ISysFileData> file(cmd.get(), IID_ISYSFILEDATA);
    InterfacePtr<IUIDData> document(cmd.get(), IID_IUIDDATA);
    InterfacePtr<IPageList> pageList(doc, IID_IPAGELIST);
    InterfacePtr<IPageRangeData> range(cmd.get(), IID_IPAGERANGEDATA);
    if (!current || !prefs || !file || !document || !pageList || !range) return kFailure;
    prefs->CopyPrefs(current.get());
    document->Set(doc);
    file->Set(IDFile(out));
    UIDList list(doc.GetDataBase());
    for (int32_t p : pages) list.Append(pageList->GetNthPageUID(p));
    cmd->SetItemList(list);
    range->Clear();
    range->SetDataBase(doc.GetDataBase());
    for (int32_t i = 0; i < list.Length(); ++i) range->AppendPage(list.GetRef(i));
    return CmdUtils::ExecuteCommand(cmd.get());
}

}  // namespace exporttest
