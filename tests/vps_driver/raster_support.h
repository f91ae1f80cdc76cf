// Element files as pixels: Ghostscript renders an EPS (cropped to its
// bounding box) or a PDF page at 72 dpi, so a pixel is a point, and the
// test reads the raw RGB raster it writes. Shares no code with the writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesprentest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool IsWhite() const { return r > 245 && g > 245 && b > 245; }
    bool IsDark() const { return r < 110 && g < 110 && b < 110; }
    // Within `tolerance` of the colour on every channel.
    bool Near(Rgb other, int tolerance = 24) const;
};

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const;
    // Dark pixels inside the rectangle (points from the raster's top-left).
    int DarkPixels(int left, int top, int right, int bottom) const;
};

// Empty raster (width 0) when Ghostscript failed; `error` then says why.
Raster RenderElement(const std::string& file, std::string* error = nullptr);

// Every page of a VPS job stream composed on its sheet (tests/support/
// vps_pages.py, into `folder`) and rendered; a page Ghostscript could not
// render is an empty raster. `listing` gets the composer's output.
std::vector<Raster> RenderStreamPages(const std::string& stream, const std::string& folder, std::string* listing);

// A job file run by Ghostscript as it stands, with the VPS operators of
// tests/support/vps_procset.ps: one raster per page it shows. `messages`
// (may be null) receives Ghostscript's output and "exit N" last.
std::vector<Raster> RunJobFile(const std::string& stream, std::string* messages = nullptr);

// Pixels that differ by more than `tolerance` on a channel; rasters of
// different sizes differ everywhere.
int DifferentPixels(const Raster& a, const Raster& b, int tolerance = 48);

// The whole file as bytes.
std::string ReadWholeFile(const std::string& path);

// The output of a command line.
std::string CommandOutput(const std::string& command);

}  // namespace vesprentest
