// Shared by the export tests: the postcard and letter with real placed files
// in a temporary folder, the two export commands run the way the plug-ins
// run them, and renderings read back through Ghostscript and a PNG reader
// that shares no code with the host.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_test_support.h"
#include "host/command.h"
#include "host/uid.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace exporttest {

// Runs a command line; its exit code (output discarded unless `output`).
int RunCommand(const std::string& command, std::string* output = nullptr);
// A shell word.
std::string Quote(const std::string& text);

struct Rgb {
    int r = 0, g = 0, b = 0;
};
bool Near(const Rgb& a, const Rgb& b, int tolerance = 12);
std::string Describe(const Rgb& c);

// A rendering at 72 dpi: one pixel per point, (0, 0) at the top left.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Rgb At(int x, int y) const;
    bool Empty() const { return width == 0; }
    bool operator==(const Image&) const = default;
};
// Renders an EPS (cropped to its bounding box) or page `page` of a PDF.
Image Render(const std::string& file, bool eps, int page = 1);
// Renders every page of an EPS (cropped to its bounding box) or a PDF;
// Ghostscript's messages go into `messages`.
std::vector<Image> RenderPages(const std::string& file, bool eps, std::string* messages);
// What Ghostscript renders for a fill in that PostScript colour ("0.4 0.1 0 0 setcmykcolor").
Rgb ReferenceColour(const std::string& setColour);

std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// Placed files the example documents name.
void WriteRedSquareEPS(const std::string& path);
void WriteGreenJPEG(const std::string& path);
// Two pages, cyan then magenta.
void WriteLetterheadPDF(const std::string& path);

// A started host (with the given plug-in objects) and a folder holding the
// examples with their placed files.
class ExportFixture {
public:
    explicit ExportFixture(vdptest::TestHostOptions options = {});
    host::Host& Host() { return *host_; }
    const vdptest::TempFolder& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ / name; }

    // Copies the example into the folder (with its placed files) and opens it.
    host::UIDRef OpenPostcard();
    host::UIDRef OpenLetter();
    host::UIDRef OpenText(const std::string& name, const std::string& documentText);

    // EPS of the pages (0-based) through ApplyPageExportPrefs and command 2575.
    host::ErrorCode ExportEPS(const host::UIDRef& doc, const std::string& out, std::vector<int32_t> pages,
                              double bleed);
    // PDF of the pages (0-based, in order) through command 9477.
    host::ErrorCode ExportPDF(const host::UIDRef& doc, const std::string& out, std::vector<int32_t> pages,
                              double bleed);

private:
    vdptest::TempFolder folder_;
    vdptest::TestHost host_;
};

}  // namespace exporttest
