/*
 * Gives the driver tests pixels to compare: it runs shell commands and captures their output, has
 * Ghostscript render element files or whole job files into binary PPM files, and reads each PPM
 * back into a Raster of packed RGB bytes. RenderElement and RunJobFile each write their image
 * files, read them and then delete them, so a returned Raster holds no tie to disk.
 * RenderStreamPages first has a Python composer write numbered page PostScript files into a
 * folder, then renders those pages in order. DifferentPixels and DarkPixels count pixels through
 * At, which answers black for any point outside the raster.
 */
#include "raster_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/program_run.h"

namespace vesprentest {

// Each channel is compared on its own, so at the default tolerance 24 a pixel 20 off on all three
// channels is near, but one 25 off on a single channel is not.
bool Rgb::Near(Rgb o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
}

Rgb Raster::At(int x, int y) const {
    // Outside the raster the answer is the default Rgb, all channels 0, which IsDark counts as
    // dark; a DarkPixels rectangle reaching past the edge counts those points too.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Rows run top to bottom with three bytes per pixel: in a raster 10 wide, pixel (2, 1) starts
    // at byte (1 * 10 + 2) * 3 = 36; size_t keeps the product out of int overflow.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Counts over the half-open rectangle [left, right) by [top, bottom); an empty or inverted
// rectangle gives 0.
int Raster::DarkPixels(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += At(x, y).IsDark() ? 1 : 0;
    return n;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields no bytes, so the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    // Only standard output comes through the pipe; callers append 2>&1 to capture error messages
    // as well.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose waits for the command to end; its exit status is dropped, which is why RunJobFile
    // echoes it into the output.
    pclose(pipe);
    return out;
}

namespace {

// A raw RGB raster as Ghostscript's ppmraw device writes it; empty (width 0)
// when the file holds none.
Raster ReadRaster(const std::string& path) {
    Raster raster;
    const std::string bytes = ReadWholeFile(path);
    std::istringstream in(bytes);
    // The header's fields, each possibly after comment lines ("# ...").
    auto field = [&in]() {
        std::string token;
        while (in >> token && token[0] == '#') in.ignore(1 << 20, '\n');
        return token;
    };
    const std::string magic = field();
    raster.width = std::atoi(field().c_str());
    raster.height = std::atoi(field().c_str());
    const int maxValue = std::atoi(field().c_str());
    // Consumes the single whitespace byte that ends the header; without it the pixel data would
    // start one byte early.
    in.get();
    // Only 8-bit binary PPM is accepted; a missing file leaves every field empty or 0 and so
    // returns the empty raster callers treat as a failed render.
    if (magic != "P6" || raster.width <= 0 || raster.height <= 0 || maxValue != 255) return {};
    raster.rgb.resize(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height) * 3);
    // A short file leaves the remaining pixel bytes at 0, as resize filled them.
    in.read(reinterpret_cast<char*>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size()));
    return raster;
}

}  // namespace

Raster RenderElement(const std::string& file, std::string* error) {
    const bool pdf = std::filesystem::path(file).extension() == ".pdf";
    const std::string out = file + ".ppm";
    // -dEPSCrop sizes an EPS page to its bounding box; a PDF keeps its own page size. The output
    // goes beside the input, so a.eps renders into a.eps.ppm.
    const std::string command = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 ") +
                                (pdf ? "" : "-dEPSCrop ") + "-sOutputFile='" + out + "' '" + file + "' 2>&1";
    const std::string messages = CommandOutput(command);
    Raster raster = ReadRaster(out);
    // The image is removed whether or not it could be read.
    std::filesystem::remove(out);
    if (raster.width == 0 && error != nullptr) *error = "Ghostscript rendered nothing: " + messages;
    return raster;
}

std::vector<Raster> RunJobFile(const std::string& stream, std::string* messages) {
    namespace fs = std::filesystem;
    const fs::path file = fs::absolute(stream);
    const fs::path pages = file.parent_path() / (file.filename().string() + ".pages");
    // Pages go into a folder named after the job file plus ".pages"; %d numbers them from 1.
    fs::create_directories(pages);
    const std::string procset = std::string(VDP_SOURCE_DIR) + "/tests/support/vps_procset.ps";
    // External elements are opened by their names, beside the job file.
    const std::string command = "cd '" + file.parent_path().string() +
                                "' && gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile='" +
                                (pages / "page%d.ppm").string() + "' '" + procset + "' '" + file.string() +
                                "' 2>&1; echo \"exit $?\"";
    // The procset is run before the job file so the job finds its VPS operators; cd lets relative
    // element names resolve, and -dNOSAFER lets the job open them.
    const std::string output = CommandOutput(command);
    if (messages != nullptr) *messages = output;
    std::vector<Raster> rasters;
    // Reads page1.ppm, page2.ppm and so on, stopping at the first number with no file.
    for (int n = 1; fs::exists(pages / ("page" + std::to_string(n) + ".ppm")); ++n)
        rasters.push_back(ReadRaster((pages / ("page" + std::to_string(n) + ".ppm")).string()));
    fs::remove_all(pages);
    return rasters;
}

int DifferentPixels(const Raster& a, const Raster& b, int tolerance) {
    // Mismatched sizes count both areas: 10x10 against 10x12 gives 100 + 120 = 220, more than any
    // same-size comparison can reach.
    if (a.width != b.width || a.height != b.height) return a.width * a.height + b.width * b.height;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += a.At(x, y).Near(b.At(x, y), tolerance) ? 0 : 1;
    return n;
}

std::vector<Raster> RenderStreamPages(const std::string& stream, const std::string& folder, std::string* listing) {
    std::filesystem::create_directories(folder);
    const std::string composer = std::string(VDP_SOURCE_DIR) + "/tests/support/vps_pages.py";
    *listing = CommandOutput("python3 " + vdptest::ShellQuoted(composer) + " " + vdptest::ShellQuoted(stream) + " " +
                             vdptest::ShellQuoted(folder) + " 2>&1");
    std::vector<Raster> pages;
    for (int n = 1;; ++n) {
        const std::string page = folder + "/page" + std::to_string(n) + ".ps";
        if (!std::filesystem::exists(page)) break;
        std::string error;
        // A page that fails keeps its empty raster in place, so page n stays at index n - 1, and
        // its error is added to the listing.
        pages.push_back(RenderElement(page, &error));
        if (pages.back().width == 0) *listing += "\n" + page + ": " + error;
    }
    return pages;
}

}  // namespace vesprentest
