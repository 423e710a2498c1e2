/*
 * Writes labels as length-prefixed fields and reads them back. A stream is a first line that names
 * the encoding, then seven fields for each label; the reader takes them in the order the writer
 * adds them, so the two must change together. Reading gives either every label or a Failure with
 * no labels.
 */
#include "printer/label_stream.h"

#include <charconv>

namespace labeldesk {

namespace {

constexpr std::string_view Utf8Name = "utf-8";
constexpr std::string_view Cp437Name = "cp437";

// The length counts bytes, not characters: "AB" becomes "2:AB" and a newline, an empty field "0:"
// and a newline. The closing newline lets the reader notice a wrong length.
void AddField(std::string& stream, std::string_view field) {
    stream += std::to_string(field.size());
    stream += ':';
    stream += field;
    stream += '\n';
}

// Takes one LENGTH:BYTES\n field from the front of `rest`; false where it is not one.
bool TakeField(std::string_view& rest, std::string& field) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
    const std::size_t digits = static_cast<std::size_t>(end - rest.data());
    // At most nine digits, so the sums with length below cannot overflow. The test against the
    // size comes before rest[digits], which would otherwise read past the end of a field cut off
    // after its digits.
    if (error != std::errc() || digits == 0 || digits > 9 || digits >= rest.size() ||
        rest[digits] != ':')
        return false;
    rest.remove_prefix(digits + 1);
    // The length itself is refused too, as the newline must still follow the bytes. By now the
    // prefix is gone from `rest`, so a caller must stop at the first false.
    if (rest.size() <= length || rest[length] != '\n') return false;
    field.assign(rest.substr(0, length));
    rest.remove_prefix(length + 1);
    return true;
}

}  // namespace

std::string LabelStreamStartIn(TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return std::string(LabelStreamStart);
    // The start without its newline, so that the name still fits on the first line.
    std::string start(LabelStreamStart.substr(0, LabelStreamStart.size() - 1));
    return start + " " + std::string(Utf8Name) + "\n";
}

void AddToLabelStream(std::string& stream, const LabelToPrint& label) {
    AddField(stream, label.Code);
    AddField(stream, label.SortKey);
    for (std::string_view line : label.Lines) AddField(stream, line);
}

LabelStreamRead ReadLabelStream(std::string_view stream) {
    LabelStreamRead read;
    const std::string_view format = LabelStreamStart.substr(0, LabelStreamStart.size() - 1);
    const std::size_t lineEnd = stream.find('\n');
    const std::string_view first = stream.substr(0, lineEnd);
    // What follows the format must be a space or the line's end, or "labeldesk labels 10" would
    // pass for format 1.
    if (lineEnd == std::string_view::npos || !first.starts_with(format) ||
        (first.size() > format.size() && first[format.size()] != ' ')) {
        read.Failure = "the labels given are not in labeldesk's label stream";
        return read;
    }
    // A stream of an encoding this program does not know is refused, not drawn as another's.
    const bool hasName = first.size() > format.size();
    const std::string_view named = hasName ? first.substr(format.size() + 1) : Cp437Name;
    if (named == Utf8Name) {
        read.Encoding = TextEncoding::Utf8;
    } else if (named != Cp437Name) {
        read.Failure = "the label stream's labels are in \"" + std::string(named.substr(0, 32)) +
                       "\", which is neither " + std::string(Cp437Name) + " nor " +
                       std::string(Utf8Name);
        return read;
    }
    // Nothing after the first line is a valid stream of no labels.
    std::string_view rest = stream.substr(lineEnd + 1);
    while (!rest.empty()) {
        StreamedLabel label;
        bool whole = TakeField(rest, label.Code) && TakeField(rest, label.SortKey);
        // Once a field fails, `whole` keeps the later ones from being taken out of the middle of
        // it.
        for (std::string& line : label.Lines) whole = whole && TakeField(rest, line);
        if (!whole) {
            // Counted from 1: after two good labels the sentence names label 3.
            read.Failure = "label " + std::to_string(read.Labels.size() + 1) +
                           " of the label stream is cut short or garbled";
            read.Labels.clear();
            return read;
        }
        read.Labels.push_back(std::move(label));
    }
    return read;
}

}  // namespace labeldesk
