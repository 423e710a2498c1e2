// What a label printer's driver sends to the printer, turned back into the picture the printer
// would burn: the DYMO LabelWriter's command stream (printer-driver-dymo's raster2dymolw and CUPS'
// own rastertolabel) and the Brother QL's raster (printer-driver-ptouch's rastertoptch), one
// picture a label, each dot of ink a true. Pictures are also read from the PGM or PBM files
// pdftoppm writes, to set a drawn page beside what a driver made of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace labeldesk {

struct RasterPicture {
    int Width = 0;                  // dots across the print head
    int Height = 0;                 // raster lines, in the order they are fed
    std::vector<std::uint8_t> Ink;  // Width x Height, by lines: 1 where the head burns a dot

    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < Width && y < Height &&
               Ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                   static_cast<std::size_t>(x)] != 0;
    }
    long InkDots() const;
    // The smallest rectangle holding every dot of ink; all zero for a blank picture.
    struct Box {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    Box InkBox() const;
    RasterPicture Cropped(const Box& box) const;
    // Turned a quarter clockwise `quarters` times.
    RasterPicture Turned(int quarters) const;
    // As a PGM file, ink black on white, for zbarimg and for a person to look at.
    void WritePgm(const std::filesystem::path& path) const;
};

// A driver's stream decoded, or why it could not be.
struct DecodedRaster {
    std::vector<RasterPicture> Labels;
    std::string Error;  // empty when the whole stream was read
    // The settings the stream carried, as the printer was told them (DYMO: ESC L's label length in
    // lines; Brother: the media's width and length in millimetres from ESC i z).
    int LabelLength = 0;
    int MediaWidth = 0;
    int MediaLength = 0;
};

// The DYMO LabelWriter's commands: ESC B (dot tab, in bytes), ESC D (bytes per line), ESC L (label
// length), ESC f 1 n (n blank lines), SYN and a line's bytes, ETB and a line in runs of one colour
// (a byte each: the high bit the colour, the rest the run's length less one), ESC G or ESC E at a
// label's end; the rest of the settings (ESC h, ESC e, ESC Q, ESC @, ESC q n, ESC A ...) are read
// past. The picture is as wide as the widest line reaches.
DecodedRaster DecodeDymoRaster(const std::string& stream);

// The Brother QL raster: the invalidate zeros, ESC @, the ESC i settings, M (compression: 2 is
// TIFF's PackBits), g with a line's length and bytes, Z for a blank line, FF between labels and
// SUB after the last. Its lines come mirrored, the head's far dot first: the picture sets them
// the right way round.
DecodedRaster DecodeBrotherRaster(const std::string& stream);

// A P5 (PGM, dark below half counted as ink) or P4 (PBM) file, as pdftoppm writes them.
std::optional<RasterPicture> ReadNetpbm(const std::filesystem::path& path);

// How far `printed` is from `drawn`, after cropping each to its ink: the share of dots of ink in
// either that have none within two dots of them in the other (two renderers round a glyph's or a
// module's edge a dot apart), or 1 where their ink boxes differ in size by more than `slack` dots.
double PictureDifference(const RasterPicture& drawn, const RasterPicture& printed, int slack = 3);

}  // namespace labeldesk
