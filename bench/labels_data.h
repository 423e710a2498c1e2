// Data files for the benchmark, made the same way on every run so that runs compare.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace labeldesk::bench {

// `count` labels of seven CR LF lines. Wide labels fill every field to its width (189 bytes a
// label), to make a large file out of fewer labels.
inline std::string LabelFileBytes(long count, bool wide = false) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * (wide ? 189 : 70));
    char line[64];
    for (long label = 1; label <= count; ++label) {
        std::snprintf(line, sizeof line, wide ? "CODE%011ld\r\n" : "L%05ld\r\n", label);
        bytes += line;
        std::snprintf(line, sizeof line, wide ? "SORT%06ld\r\n" : "K%05ld\r\n", label % 1000000);
        bytes += line;
        for (int row = 1; row <= 5; ++row) {
            if (wide)
                std::snprintf(line, sizeof line, "Line %d of label %-14ld\r\n", row, label);
            else
                std::snprintf(line, sizeof line, row <= 3 ? "Line %d of %ld\r\n" : "\r\n", row,
                              label);
            bytes += line;
        }
    }
    return bytes;
}

// The code that LabelFileBytes gives label `label` of a narrow file.
inline std::string NarrowCode(long label) {
    char code[24];
    std::snprintf(code, sizeof code, "L%05ld", label);
    return code;
}

// `count` labels with every field full (code 15 characters, sort key 10, lines 30) and every
// character other than the same character of the labels either side, so that a step from one
// label to the next changes nearly every cell of the form. Codes start with "D" and the label's
// number, so they are all different; only those six characters may match a neighbour's.
inline std::string DistinctLabelFileBytes(long count) {
    static constexpr char Glyphs[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr long GlyphCount = sizeof Glyphs - 1;
    constexpr std::array<int, 7> Widths{15, 10, 30, 30, 30, 30, 30};
    std::string bytes;
    char number[24];
    for (long label = 1; label <= count; ++label) {
        for (std::size_t field = 0; field < Widths.size(); ++field) {
            std::string text;
            if (field == 0) {
                std::snprintf(number, sizeof number, "D%05ld", label);
                text = number;
            }
            // A step of 7 along the glyphs from one label to the next never comes back to the
            // same glyph within a few labels.
            for (auto at = static_cast<long>(text.size()); at < Widths[field]; ++at)
                text += Glyphs[(label * 7 + at * 5 + static_cast<long>(field) * 11) % GlyphCount];
            bytes += text + "\r\n";
        }
    }
    return bytes;
}

// The code of label `label` of Cp437LabelFileBytes.
inline std::string Cp437Code(long label) { return "G" + NarrowCode(label).substr(1); }

// Code page 437 bytes the labels of Cp437LabelFileBytes are made of: the frames' line drawing
// (which a terminal without UTF-8 shows from its line-drawing set), accented letters (shown as
// plain letters there) and blocks (shown in reverse video there).
inline constexpr std::string_view Cp437Lines = "\xC4\xCD\xB3\xBA";  // ─ ═ │ ║
inline constexpr std::string_view Cp437Joints =
    "\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1\xC5\xC9\xBB\xC8\xBC\xCC\xB9\xCB\xCA\xCE";  // ┌┐└┘├┤┬┴┼╔╗╚╝╠╣╦╩╬
inline constexpr std::string_view Cp437Letters =
    "\x82\x81\x85\x87\x94\x84\x8A\x88\xA4\xA0\xA1\xA2\xA3\x8E\x99\x9A\xE1";  // éüàçöäèêñáíóúÄÖÜß
inline constexpr std::string_view Cp437Blocks = "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE";  // ░▒▓█▄▀▌▐

// `count` labels whose five lines are full (30 characters) of code page 437 glyphs in runs:
// a line drawn with one glyph, joints and corners, accented letters, blocks, each run of two to
// six, chosen afresh for every line, so that neighbouring labels differ in most of their cells.
// Codes ("G" and the label's number) and sort keys are ASCII.
inline std::string Cp437LabelFileBytes(long count) {
    std::string bytes;
    std::uint32_t state = 437;
    auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) % below;
    };
    for (long label = 1; label <= count; ++label) {
        bytes += Cp437Code(label) + "\r\n" + "K" + NarrowCode(label).substr(1) + "\r\n";
        for (int line = 0; line < 5; ++line) {
            std::string shown;
            while (shown.size() < 30) {
                const std::uint32_t kind = next(4);
                const std::size_t length = 2 + next(5);
                const char along = Cp437Lines[next(static_cast<std::uint32_t>(Cp437Lines.size()))];
                for (std::size_t at = 0; at < length && shown.size() < 30; ++at) {
                    const std::string_view from = kind == 1   ? Cp437Joints
                                                  : kind == 2 ? Cp437Letters
                                                  : kind == 3 ? Cp437Blocks
                                                              : std::string_view();
                    shown +=
                        from.empty() ? along : from[next(static_cast<std::uint32_t>(from.size()))];
                }
            }
            bytes += shown + "\r\n";
        }
    }
    return bytes;
}

// The accented letters of AccentedLabelFileBytes, each as UTF-8 and as its code page 437 byte.
struct AccentedLetter {
    std::string_view Utf8;
    char Cp437;
};
inline constexpr std::array<AccentedLetter, 25> AccentedLetters{{
    {"ä", '\x84'}, {"ö", '\x94'}, {"ü", '\x81'}, {"Ä", '\x8E'}, {"Ö", '\x99'},
    {"Ü", '\x9A'}, {"ß", '\xE1'}, {"é", '\x82'}, {"è", '\x8A'}, {"ê", '\x88'},
    {"ë", '\x89'}, {"à", '\x85'}, {"â", '\x83'}, {"ç", '\x87'}, {"ñ", '\xA4'},
    {"á", '\xA0'}, {"í", '\xA1'}, {"ó", '\xA2'}, {"ú", '\xA3'}, {"å", '\x86'},
    {"Å", '\x8F'}, {"É", '\x90'}, {"æ", '\x91'}, {"Æ", '\x92'}, {"ô", '\x93'},
}};

// UTF-8 text of ASCII and the letters above as code page 437 bytes.
inline std::string AccentedInCp437(std::string_view utf8) {
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::string_view rest = utf8.substr(at);
        std::size_t taken = 1;
        char byte = rest[0];
        for (const AccentedLetter& letter : AccentedLetters)
            if (rest.substr(0, letter.Utf8.size()) == letter.Utf8) {
                byte = letter.Cp437;
                taken = letter.Utf8.size();
            }
        bytes += byte;
        at += taken;
    }
    return bytes;
}

// `text`, blanks and `number`, `width` characters in all (a letter above is one character of two
// bytes): the text cut where it leaves the number no room.
inline std::string AccentedFilled(std::string_view text, long number, std::size_t width) {
    const std::string tail = " " + std::to_string(number);
    std::string kept;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && characters + tail.size() == width) break;
        characters += starts;
        kept += text[at];
    }
    return kept + std::string(width - characters - tail.size(), ' ') + tail;
}

// `count` labels of names and addresses in German, French, Spanish and Nordic spellings, their
// codes ASCII ("U" and the label's number) and nearly every other field holding an accented
// letter, in UTF-8 or, with `utf8` false, as the same labels' code page 437 twin: each letter its
// one byte there, which no UTF-8 reading takes. Wide labels fill every field to its width, to
// make a large file out of fewer labels.
inline std::string AccentedLabelFileBytes(long count, bool utf8, bool wide = false) {
    static constexpr std::array<std::string_view, 8> Names{
        "Jürgen Müller", "Zoë Bähr",         "José Núñez",      "Åsa Ångström",
        "Hélène Côté",   "Sören Ærö Hansen", "Françoise Léger", "Oscar Ibáñez"};
    static constexpr std::array<std::string_view, 8> Streets{
        "Hauptstraße", "Rue de la Paix", "Calle Mayor", "Ölgasse",
        "Grünerlökka", "Avenue Émile",   "Königsallee", "Paseo de Gràcia"};
    static constexpr std::array<std::string_view, 8> Cities{
        "Köln", "Zürich", "Málaga", "Göteborg", "Genève", "Århus", "Düsseldorf", "Córdoba"};
    std::string text;
    auto add = [&](const std::string& field) { text += field + "\r\n"; };
    for (long label = 1; label <= count; ++label) {
        const auto pick = [label](const auto& list, long step) {
            return std::string(list[static_cast<std::size_t>((label * step) % 8)]);
        };
        const std::string name = pick(Names, 1), street = pick(Streets, 3), city = pick(Cities, 5);
        const std::string number = std::to_string(label % 997 + 1);
        char code[24];
        std::snprintf(code, sizeof code, wide ? "U%014ld" : "U%05ld", label);
        add(code);
        if (wide) {
            add(AccentedFilled(city, label % 100, 10));
            add(AccentedFilled(name, label, 30));
            add(AccentedFilled(street + " " + number, label, 30));
            add(AccentedFilled(city, label, 30));
            add(AccentedFilled("Für " + name, label, 30));
            add(AccentedFilled("Größe " + number, label, 30));
        } else {
            add(city);
            add(name);
            add(street + " " + number);
            add(std::to_string(10000 + label * 37 % 90000) + " " + city);
            add(label % 3 == 0 ? "Überweisung erbeten" : "");
            add("");
        }
    }
    return utf8 ? text : AccentedInCp437(text);
}

// The seven fields of label `label` (from 1) of a file of CR LF lines.
inline std::array<std::string, 7> LabelFields(const std::string& fileBytes, long label) {
    std::array<std::string, 7> fields;
    std::size_t at = 0;
    for (long line = 0; line < (label - 1) * 7; ++line) {
        std::size_t end = fileBytes.find("\r\n", at);
        if (end == std::string::npos) return fields;
        at = end + 2;
    }
    for (std::string& field : fields) {
        std::size_t end = fileBytes.find("\r\n", at);
        if (end == std::string::npos) break;
        field = fileBytes.substr(at, end - at);
        at = end + 2;
    }
    return fields;
}

}  // namespace labeldesk::bench
