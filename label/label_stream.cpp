/*
 * Writes labels as a stream of length-prefixed fields and reads such a stream back. A writer takes
 * one of the two starts, then appends the labels one after another; nothing marks the end or gives
 * a count. The reader works from front to back: the first line settles version and encoding, these
 * decide how many settings lines follow, and the rest is labels until no byte is left. A stream
 * that fails at any step gives a Failure sentence and no labels.
 */
#include "label/label_stream.h"

#include <charconv>

namespace labeldesk {

namespace {

// What the first line starts with, before the version.
constexpr std::string_view Format = "labeldesk labels ";
constexpr std::string_view Utf8Name = "utf-8";
constexpr std::string_view Cp437Name = "cp437";

// The length counts bytes, not characters or cells: "AB 1" becomes "4:AB 1\n", and an empty field
// "0:\n".
void AddField(std::string& stream, std::string_view field) {
    stream += std::to_string(field.size());
    stream += ':';
    stream += field;
    stream += '\n';
}

enum class Taking { Taken, Garbled, TooLong };

// Takes one LENGTH:BYTES\n field from the front of `rest`.
Taking TakeField(std::string_view& rest, std::string& field) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
    const std::size_t digits = static_cast<std::size_t>(end - rest.data());
    // from_chars stops at the first character that is no digit, so `digits` is where the colon
    // must stand. The size is compared before rest[digits] is read, since the digits may run to
    // the end of the stream.
    if (error != std::errc() || digits == 0 || digits > 9 || digits >= rest.size() ||
        rest[digits] != ':')
        return Taking::Garbled;
    // Judged on the stated length alone, before the bytes are looked for: a huge length is TooLong
    // even where the stream ends soon after.
    if (length > MostFieldBytes) return Taking::TooLong;
    rest.remove_prefix(digits + 1);
    // The closing newline must be there too, hence <= and not <: "3:abc" leaves 3 bytes for a
    // length of 3 and is garbled, "3:abc\n" leaves 4 and passes.
    if (rest.size() <= length || rest[length] != '\n') return Taking::Garbled;
    field.assign(rest.substr(0, length));
    rest.remove_prefix(length + 1);
    return Taking::Taken;
}

// How many of DescribedSettingNames a stream of `version` carries in its header: none for version
// 1 and for a version this program does not know.
std::size_t SettingsCarriedBy(std::string_view version) {
    if (version == "2") return Version2SettingCount;
    if (version == std::to_string(SettingsStreamVersion)) return DescribedSettingCount;
    return 0;
}

}  // namespace

std::string LabelStreamStartIn(TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return std::string(LabelStreamStart);
    // The start without its newline, so that the encoding's name still lands on the first line:
    // "labeldesk labels 1 utf-8\n".
    std::string start(LabelStreamStart.substr(0, LabelStreamStart.size() - 1));
    return start + " " + std::string(Utf8Name) + "\n";
}

std::string LabelStreamStartFor(const SheetSettings& settings, TextEncoding encoding) {
    std::string start(Format);
    start += std::to_string(SettingsStreamVersion);
    // Code page 437 goes unnamed, as the reader takes a first line without a name for it.
    if (encoding == TextEncoding::Utf8) start += " " + std::string(Utf8Name);
    return start + "\n" + DescribeSettings(settings);
}

void AddToLabelStream(std::string& stream, const LabelRecord& label) {
    AddField(stream, label.LabelCode);
    AddField(stream, label.SortKey);
    // The order of the fields is all that tells them apart, so it must stay the one
    // ReadLabelStream takes them in.
    for (std::string_view line : label.Lines) AddField(stream, line);
}

LabelStreamRead ReadLabelStream(std::string_view stream) {
    LabelStreamRead read;
    const std::size_t lineEnd = stream.find('\n');
    const std::string_view first = stream.substr(0, lineEnd);
    std::string_view version;
    if (first.starts_with(Format)) {
        version = first.substr(Format.size());
        // Without a space find gives npos and the whole remainder is the version; "3 utf-8" gives
        // "3".
        version = version.substr(0, version.find(' '));
    }
    if (lineEnd == std::string_view::npos || !first.starts_with(Format) || version.empty() ||
        version.find_first_not_of("0123456789") != std::string_view::npos) {
        read.Failure = "the labels given are not in labeldesk's label stream";
        return read;
    }
    // A stream of a version this program does not know is refused, not read as another's: one of
    // a newer form may carry what this one would leave out.
    const std::size_t carried = SettingsCarriedBy(version);
    // Versions are compared as text, so "01" is refused although it is all digits. Version 1 is
    // let through by name because it, too, carries no settings.
    if (version != "1" && carried == 0) {
        read.Failure = "the label stream is of version " + std::string(version.substr(0, 12)) +
                       ", which labeldesk-sheet does not read: it reads versions 1 to " +
                       std::to_string(SettingsStreamVersion);
        return read;
    }
    // Where the version ended: either the end of the line or the space before the encoding's name.
    const std::size_t namedAt = Format.size() + version.size();
    // A stream of an encoding this program does not know is refused, not drawn as another's.
    const bool hasName = first.size() > namedAt;
    const std::string_view named = hasName ? first.substr(namedAt + 1) : Cp437Name;
    if (named == Utf8Name) {
        read.Encoding = TextEncoding::Utf8;
    } else if (named != Cp437Name) {
        read.Failure = "the label stream's labels are in \"" + std::string(named.substr(0, 32)) +
                       "\", which is neither " + std::string(Cp437Name) + " nor " +
                       std::string(Utf8Name);
        return read;
    }
    std::string_view rest = stream.substr(lineEnd + 1);
    if (version != "1") {
        // The settings' lines, as many as there are settings, each whole.
        std::vector<std::string_view> lines;
        // The count is tested first, so that the loop stops before the first label's bytes. If the
        // newlines run out early, fewer lines than `carried` reach ReadDescribedSettings.
        for (std::size_t end;
             lines.size() < carried && (end = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(end + 1))
            lines.push_back(rest.substr(0, end));
        SettingsChoice settings = ReadDescribedSettings(lines, carried);
        if (!settings.Settings) {
            read.Failure = std::move(settings.Refusal);
            return read;
        }
        read.Settings = std::move(settings.Settings);
    }
    while (!rest.empty()) {
        LabelRecord label;
        Taking taken = Taking::Taken;
        // Once a field fails, the later calls do nothing, so `taken` keeps the first failure's
        // reason.
        auto take = [&](std::string& field) {
            if (taken == Taking::Taken) taken = TakeField(rest, field);
        };
        take(label.LabelCode);
        take(label.SortKey);
        for (std::string& line : label.Lines) take(line);
        if (taken != Taking::Taken) {
            // The failing label is not yet in Labels, so the count plus one is its number, from 1.
            const std::string which = "label " + std::to_string(read.Labels.size() + 1);
            read.Failure = taken == Taking::TooLong
                               ? which + " of the label stream has a field of more than " +
                                     std::to_string(MostFieldBytes) +
                                     " bytes, far more than any field of a label holds"
                               : which + " of the label stream is cut short or garbled";
            // All or nothing: the labels read before the bad one are dropped too.
            read.Labels.clear();
            return read;
        }
        read.Labels.push_back(std::move(label));
    }
    return read;
}

}  // namespace labeldesk
