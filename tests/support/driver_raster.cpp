/*
 * Turns the byte streams of two label printer languages back into pictures of ink dots, and gives
 * tests the means to crop, turn, save, load and compare them. Each decoder walks its stream one
 * command at a time, gathers raster lines in a LabelLines, and moves them into Labels as one
 * picture when the stream ends a label. Decoding stops at the first thing it can't follow, with
 * Error set and the labels finished by then still in the result. Pictures hold one byte per dot,
 * row by row from the top, 1 for ink and 0 for none.
 */
#include "support/driver_raster.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace labeldesk {

// Counts entries equal to exactly 1, so whatever fills Ink has to store 0 or 1 and not just any
// non-zero value.
long RasterPicture::InkDots() const {
    return static_cast<long>(std::count(Ink.begin(), Ink.end(), std::uint8_t{1}));
}

// Starts from an inside-out box that the first ink dot pulls into shape: left and top only shrink,
// right and bottom only grow.
RasterPicture::Box RasterPicture::InkBox() const {
    int left = Width, top = Height, right = -1, bottom = -1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right is still -1 only when no dot was set; the blank picture gives an empty box, which
    // PictureDifference relies on to spot it.
    if (right < 0) return {};
    // Both edges are inclusive, hence the + 1: ink from column 3 to column 7 is 5 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

// The box is in this picture's coordinates, and its top left corner becomes 0, 0 of the result. An
// empty box gives a picture with no dots.
RasterPicture RasterPicture::Cropped(const Box& box) const {
    RasterPicture part{box.Width, box.Height, {}};
    part.Ink.resize(static_cast<std::size_t>(box.Width) * static_cast<std::size_t>(box.Height));
    for (int y = 0; y < box.Height; ++y)
        for (int x = 0; x < box.Width; ++x)
            part.Ink[static_cast<std::size_t>(y * box.Width + x)] = At(box.Left + x, box.Top + y);
    return part;
}

// Turns clockwise by quarters of a circle. In a picture 3 wide and 2 high, one quarter takes the
// top left dot to x = 1, y = 0 of a picture 2 wide and 3 high, its top right corner.
RasterPicture RasterPicture::Turned(int quarters) const {
    // Brings any count into 0 to 3. The remainder of a negative number is negative in C++, so 4 is
    // added before the second remainder: -1 becomes 3.
    quarters = ((quarters % 4) + 4) % 4;
    const bool across = quarters % 2 == 1;
    // Odd quarters swap width and height; the index below must use turned.Width, not Width, for
    // the rows to fall right.
    RasterPicture turned{across ? Height : Width, across ? Width : Height, {}};
    turned.Ink.resize(Ink.size());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            int tx = x, ty = y;
            if (quarters == 1) tx = Height - 1 - y, ty = x;
            if (quarters == 2) tx = Width - 1 - x, ty = Height - 1 - y;
            if (quarters == 3) tx = y, ty = Width - 1 - x;
            turned.Ink[static_cast<std::size_t>(ty * turned.Width + tx)] = At(x, y);
        }
    return turned;
}

// Ink is written as 0 (black) and bare label as 255 (white), which ReadNetpbm turns back into the
// same dots.
void RasterPicture::WritePgm(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << Width << ' ' << Height << "\n255\n";
    for (std::uint8_t dot : Ink) out.put(dot ? '\0' : '\xff');
}

namespace {

// One label's lines as they come, each as long as it reaches; laid on one width at its end.
class LabelLines {
  public:
    std::vector<std::uint8_t>& NewLine() { return Lines.emplace_back(); }
    // Adds lines of no length; they count towards the height, and Finish fills them with zeros.
    void Blank(int count) { Lines.resize(Lines.size() + static_cast<std::size_t>(count)); }
    bool Empty() const { return Lines.empty(); }
    // The widest line sets the width and shorter ones are padded with zeros on the right. Clearing
    // Lines at the end lets the same object gather the next label.
    RasterPicture Finish() {
        RasterPicture picture;
        for (const auto& line : Lines) picture.Width = std::max(picture.Width, int(line.size()));
        picture.Height = static_cast<int>(Lines.size());
        picture.Ink.assign(static_cast<std::size_t>(picture.Width) * Lines.size(), 0);
        for (std::size_t y = 0; y < Lines.size(); ++y)
            std::copy(Lines[y].begin(), Lines[y].end(),
                      picture.Ink.begin() + static_cast<std::ptrdiff_t>(y * picture.Width));
        Lines.clear();
        return picture;
    }

  private:
    std::vector<std::vector<std::uint8_t>> Lines;
};

// Spreads a byte over eight dots, highest bit leftmost, growing the line with zeros as needed:
// 0xA0 put at 8 sets dots 8 and 10.
void PutBits(std::vector<std::uint8_t>& line, std::size_t at, unsigned char byte) {
    if (line.size() < at + 8) line.resize(at + 8);
    for (int bit = 0; bit < 8; ++bit)
        line[at + static_cast<std::size_t>(bit)] = (byte >> (7 - bit)) & 1;
}

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

// tab and width are counted in bytes and hold from one line to the next until ESC B or ESC D
// changes them. Both start at 0, so a line sent before any ESC D carries no data.
DecodedRaster DecodeDymoRaster(const std::string& stream) {
    DecodedRaster decoded;
    LabelLines label;
    std::size_t tab = 0, width = 0, i = 0;
    const std::size_t size = stream.size();
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(stream[at]); };
    auto fail = [&](const std::string& why) {
        decoded.Error = why;
        return decoded;
    };
    auto endLabel = [&] {
        // With no lines gathered nothing is added, so two label ends in a row don't produce an
        // empty picture.
        if (!label.Empty()) decoded.Labels.push_back(label.Finish());
    };
    while (i < size) {
        const unsigned char c = byte(i);
        if (c == 0x16) {  // SYN: a line as it is
            if (i + 1 + width > size) return fail("a line runs past the end" + At(i));
            std::vector<std::uint8_t>& line = label.NewLine();
            // Data starts tab bytes in; the first PutBits grows the line past that margin, leaving
            // zeros there.
            for (std::size_t b = 0; b < width; ++b) PutBits(line, (tab + b) * 8, byte(i + 1 + b));
            i += 1 + width;
            continue;
        }
        if (c == 0x17) {  // ETB: a line in runs
            std::vector<std::uint8_t>& line = label.NewLine();
            line.assign((tab + width) * 8, 0);
            std::size_t dot = tab * 8;
            ++i;
            // Each byte is one run: the top bit is the colour and the low seven bits the length
            // less one, so 0x83 is four ink dots. No length is sent; the line is over when its
            // runs have filled it exactly, and a run past that point is an error.
            while (dot < (tab + width) * 8) {
                if (i >= size) return fail("a compressed line runs past the end");
                const std::size_t run = (byte(i) & 0x7F) + 1u;
                if (dot + run > (tab + width) * 8)
                    return fail("a compressed line is longer than its bytes per line" + At(i));
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(dot), run, byte(i) >> 7);
                dot += run;
                ++i;
            }
            continue;
        }
        if (c != 0x1B) return fail("not a command" + At(i));
        if (i + 1 >= size) return fail("the stream ends in a command");
        const unsigned char command = byte(i + 1);
        std::size_t arguments = 0;
        switch (command) {
            case 0x1B:
                // Steps over one ESC only, so that the second is looked at again as the possible
                // start of a command.
                ++i;
                continue;  // the run of ESC that brings the printer back in step
            case 'B':
            case 'D':
            case 'q':
                arguments = 1;
                break;
            case 'L':
            case 'Q':
            case 'f':
                arguments = 2;
                break;
            case '@':
            case '*':
            case 'A':
            case 'h':
            case 'i':
            case 'c':
            case 'd':
            case 'e':
            case 'g':
            case 'E':
            case 'G':
                break;
            default:
                return fail("unknown command ESC " + std::to_string(command) + At(i));
        }
        // Checked before the arguments are read, since the next two lines index straight into the
        // stream.
        if (i + 2 + arguments > size) return fail("the stream ends in a command" + At(i));
        const std::size_t first = arguments ? byte(i + 2) : 0;
        const std::size_t second = arguments > 1 ? byte(i + 3) : 0;
        if (command == 'B') tab = first;
        if (command == 'D') width = first;
        // High byte first: arguments 2 and 88 give 600.
        if (command == 'L') decoded.LabelLength = static_cast<int>(first << 8 | second);
        // Only the second argument counts here; it is the number of blank lines to add.
        if (command == 'f') label.Blank(static_cast<int>(second));
        if (command == 'E' || command == 'G') endLabel();
        i += 2 + arguments;
    }
    // The unfinished label is still added to Labels, so a test can look at what did arrive, but
    // the result is an error.
    if (!label.Empty()) {
        endLabel();
        return fail("the stream ends inside a label, with no form feed");
    }
    return decoded;
}

// Unlike the other decoder, each line here brings its own length. packBits and lastWidth carry
// over from line to line and from label to label.
DecodedRaster DecodeBrotherRaster(const std::string& stream) {
    DecodedRaster decoded;
    LabelLines label;
    bool packBits = false;
    std::size_t lastWidth = 0, i = 0;
    const std::size_t size = stream.size();
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(stream[at]); };
    auto fail = [&](const std::string& why) {
        decoded.Error = why;
        return decoded;
    };
    // The head's far dot comes first: the line is laid from the right.
    auto putLine = [&](const std::vector<unsigned char>& bytes) {
        std::vector<std::uint8_t>& line = label.NewLine();
        line.assign(bytes.size() * 8, 0);
        // The first bit sent lands on the last dot: for the two bytes 0x80 0x00, dot 15 is set.
        for (std::size_t b = 0; b < bytes.size(); ++b)
            for (int bit = 0; bit < 8; ++bit)
                line[line.size() - 1 - (b * 8 + static_cast<std::size_t>(bit))] =
                    (bytes[b] >> (7 - bit)) & 1;
        lastWidth = bytes.size();
    };
    while (i < size && byte(i) == 0) ++i;
    while (i < size) {
        const unsigned char c = byte(i);
        if (c == 0x1B) {
            if (i + 1 >= size) return fail("the stream ends in a command");
            if (byte(i + 1) == '@') {
                i += 2;
                continue;
            }
            if (byte(i + 1) != 'i' || i + 2 >= size)
                return fail("unknown command ESC " + std::to_string(byte(i + 1)) + At(i));
            std::size_t arguments = 0;
            switch (byte(i + 2)) {
                case 'S':
                    break;
                case 'z':
                    arguments = 10;
                    break;
                case 'd':
                    arguments = 2;
                    break;
                case 'M':
                case 'K':
                case 'A':
                case 'a':
                case 'R':
                case 'U':
                    arguments = 1;
                    break;
                default:
                    return fail("unknown command ESC i " + std::to_string(byte(i + 2)) + At(i));
            }
            if (i + 3 + arguments > size) return fail("the stream ends in a command" + At(i));
            if (byte(i + 2) == 'z') {
                // The arguments begin at i + 3, so these are the third and fourth of the ten.
                decoded.MediaWidth = byte(i + 5);
                decoded.MediaLength = byte(i + 6);
            }
            i += 3 + arguments;
            continue;
        }
        if (c == 'M') {
            if (i + 1 >= size) return fail("the stream ends in a command");
            packBits = byte(i + 1) == 2;
            i += 2;
            continue;
        }
        if (c == 'g' || c == 'G') {
            if (i + 2 >= size) return fail("the stream ends in a line");
            // The two commands differ in byte order: 'g' sends the length high byte first and 'G'
            // low byte first, so g 0 90 and G 90 0 both mean 90 bytes. The length is that of the
            // data as sent, before any unpacking.
            const std::size_t length = c == 'g' ? (std::size_t{byte(i + 1)} << 8 | byte(i + 2))
                                                : (std::size_t{byte(i + 2)} << 8 | byte(i + 1));
            if (i + 3 + length > size) return fail("a line runs past the end" + At(i));
            std::vector<unsigned char> bytes;
            const std::size_t end = i + 3 + length;
            if (!packBits) {
                bytes.assign(stream.begin() + static_cast<std::ptrdiff_t>(i + 3),
                             stream.begin() + static_cast<std::ptrdiff_t>(end));
            } else {
                for (std::size_t at = i + 3; at < end;) {
                    // PackBits: a count n from 0 to 127 is followed by n + 1 bytes to copy, and
                    // one from -1 to -127 by a single byte to repeat 1 - n times, so 0xFD (-3)
                    // gives four copies. -128 stands for nothing and is passed over.
                    const auto n = static_cast<signed char>(byte(at++));
                    if (n >= 0) {
                        if (at + static_cast<std::size_t>(n) + 1 > end)
                            return fail("a packed line runs past its length" + At(at));
                        for (int k = 0; k <= n; ++k) bytes.push_back(byte(at++));
                    } else if (n != -128) {
                        if (at >= end) return fail("a packed line runs past its length" + At(at));
                        bytes.insert(bytes.end(), static_cast<std::size_t>(1 - n), byte(at++));
                    }
                }
            }
            putLine(bytes);
            i = end;
            continue;
        }
        if (c == 'Z') {
            // A blank line carries no data, so it takes the unpacked width of the line before it.
            // Ahead of any line that width is 0, and Finish pads the line.
            putLine(std::vector<unsigned char>(lastWidth, 0));
            ++i;
            continue;
        }
        // Either byte ends the label; one that follows with no lines in between adds nothing.
        if (c == 0x0C || c == 0x1A) {
            if (!label.Empty()) decoded.Labels.push_back(label.Finish());
            ++i;
            continue;
        }
        return fail("not a command" + At(i));
    }
    if (!label.Empty()) {
        decoded.Labels.push_back(label.Finish());
        return fail("the stream ends inside a label, with no print command");
    }
    return decoded;
}

// Reads binary PGM (P5) and PBM (P4) into dots, and gives nullopt when the file can't be read, the
// header doesn't parse or the data is short. Bytes after the last row are ignored.
std::optional<RasterPicture> ReadNetpbm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, most = 1;
    in >> magic >> width >> height;
    if (magic == "P5") in >> most;
    if (!in || (magic != "P5" && magic != "P4") || width <= 0 || height <= 0) return std::nullopt;
    // Exactly one whitespace byte parts the header from the data. Skipping more could swallow
    // pixels that happen to have a whitespace value; skipping none would shift every one.
    in.get();
    const std::string data{std::istreambuf_iterator<char>(in), {}};
    RasterPicture picture{width, height, {}};
    picture.Ink.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // P4 packs eight dots to a byte and starts each row on a new byte, so a width of 10 takes 2
    // bytes a row.
    const std::size_t rowBytes =
        magic == "P5" ? static_cast<std::size_t>(width) : (static_cast<std::size_t>(width) + 7) / 8;
    if (data.size() < rowBytes * static_cast<std::size_t>(height)) return std::nullopt;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t row = static_cast<std::size_t>(y) * rowBytes;
            const auto value = static_cast<unsigned char>(
                data[row + (magic == "P5" ? static_cast<std::size_t>(x)
                                          : static_cast<std::size_t>(x) / 8)]);
            // A grey value counts as ink when it is darker than half the maximum: with 255, 127 is
            // ink and 128 is not. In P4 a set bit is black already.
            picture.Ink[static_cast<std::size_t>(y * width + x)] =
                magic == "P5" ? value * 2 < most : (value >> (7 - x % 8)) & 1;
        }
    return picture;
}

// Gives the share of ink dots, counted over both pictures, that have no ink near the same place in
// the other: 5 such dots out of 200 give 0.025. Cropping to the ink first means that where the
// image sits on the label doesn't matter. A blank picture, or sizes more than slack dots apart,
// counts as wholly different, even when both are blank.
double PictureDifference(const RasterPicture& drawn, const RasterPicture& printed, int slack) {
    const RasterPicture a = drawn.Cropped(drawn.InkBox());
    const RasterPicture b = printed.Cropped(printed.InkBox());
    if (a.Ink.empty() || b.Ink.empty() || std::abs(a.Width - b.Width) > slack ||
        std::abs(a.Height - b.Height) > slack)
        return 1;
    // Looks at the 5 by 5 square around the dot, so edges may shift by up to two dots. Those
    // positions can lie outside p, and At has to answer for them.
    auto near = [](const RasterPicture& p, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (p.At(x + dx, y + dy)) return true;
        return false;
    };
    long alone = 0, ink = 0;
    // Going both ways catches ink missing from the print as well as ink that was never drawn.
    for (const auto* pair : {&a, &b}) {
        const RasterPicture& other = pair == &a ? b : a;
        for (int y = 0; y < pair->Height; ++y)
            for (int x = 0; x < pair->Width; ++x)
                if (pair->At(x, y)) {
                    ++ink;
                    if (!near(other, x, y)) ++alone;
                }
    }
    // ink can't be 0 here, because each crop that got this far holds at least one dot.
    return static_cast<double>(alone) / static_cast<double>(ink);
}

}  // namespace labeldesk
