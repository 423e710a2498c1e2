#include "console/text_encoding.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "console/cp437.h"
#include "console/utf8.h"

namespace labeldesk {

namespace {

// The Hangul letters that compose into syllables, a leading consonant with a vowel and that with
// a trailing consonant, by rule rather than by table.
constexpr bool IsConjoiningJamo(char32_t character) {
    return character >= 0x1100 && character <= 0x11FF;
}

// The characters with a canonical decomposition that composition does not give back, though
// utf8proc excludes none of them from it: those that decompose to one other character (the
// Ångström and ohm signs, the CJK compatibility ideographs, the Greek letters with oxia) and
// those whose decomposition starts with a mark. In code point order.
struct CodePointRange {
    char32_t First, Last;
};
constexpr CodePointRange ComposedToAnother[] = {
    {0x0340, 0x0341},   {0x0343, 0x0344}, {0x0374, 0x0374}, {0x037E, 0x037E}, {0x0387, 0x0387},
    {0x0F73, 0x0F73},   {0x0F75, 0x0F75}, {0x0F81, 0x0F81}, {0x1F71, 0x1F71}, {0x1F73, 0x1F73},
    {0x1F75, 0x1F75},   {0x1F77, 0x1F77}, {0x1F79, 0x1F79}, {0x1F7B, 0x1F7B}, {0x1F7D, 0x1F7D},
    {0x1FBB, 0x1FBB},   {0x1FBE, 0x1FBE}, {0x1FC9, 0x1FC9}, {0x1FCB, 0x1FCB}, {0x1FD3, 0x1FD3},
    {0x1FDB, 0x1FDB},   {0x1FE3, 0x1FE3}, {0x1FEB, 0x1FEB}, {0x1FEE, 0x1FEF}, {0x1FF9, 0x1FF9},
    {0x1FFB, 0x1FFB},   {0x1FFD, 0x1FFD}, {0x2000, 0x2001}, {0x2126, 0x2126}, {0x212A, 0x212B},
    {0x2329, 0x232A},   {0xF900, 0xFA0D}, {0xFA10, 0xFA10}, {0xFA12, 0xFA12}, {0xFA15, 0xFA1E},
    {0xFA20, 0xFA20},   {0xFA22, 0xFA22}, {0xFA25, 0xFA26}, {0xFA2A, 0xFA6D}, {0xFA70, 0xFAD9},
    {0x2F800, 0x2FA1D},
};

bool ComposesToAnother(char32_t character) {
    if (character < ComposedToAnother[0].First) return false;
    const auto* after =
        std::upper_bound(std::begin(ComposedToAnother), std::end(ComposedToAnother), character,
                         [](char32_t c, const CodePointRange& range) { return c < range.First; });
    return character <= after[-1].Last;
}

}  // namespace

CharacterLook LookAt(char32_t character) {
    // Below the combining marks every character is settled, and takes a cell but for the
    // controls and the soft hyphen (a format character).
    if (character < 0x300) {
        const bool shown =
            (character >= 0x20 && character < 0x7F) || (character >= 0xA0 && character != 0xAD);
        return {shown ? 1 : 0, true};
    }
    if (Cp437ByteOfGlyph(character) != 0) return {1, true};
    return LookUpProperties(character);
}

CharacterLook LookUpProperties(char32_t character) {
    if (!HasUtf8Form(character)) return {};
    const utf8proc_property_t& property =
        *utf8proc_get_property(static_cast<utf8proc_int32_t>(character));
    CharacterLook look;
    switch (property.category) {
        case UTF8PROC_CATEGORY_CN:  // unassigned
        case UTF8PROC_CATEGORY_CC:  // control
        case UTF8PROC_CATEGORY_CF:  // format: zero-width joiners, direction marks
        case UTF8PROC_CATEGORY_CS:  // surrogate
        case UTF8PROC_CATEGORY_CO:  // private use: no terminal agrees on it
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_MN:  // a combining mark that composed with nothing
        case UTF8PROC_CATEGORY_ME:
            break;
        default:
            look.Cells = std::min(static_cast<int>(property.charwidth), 2);
    }
    const bool mark = property.category == UTF8PROC_CATEGORY_MN ||
                      property.category == UTF8PROC_CATEGORY_MC ||
                      property.category == UTF8PROC_CATEGORY_ME;
    // A canonical decomposition (a compatibility one is no business of NFC) is composed back to
    // the character, but where the character is excluded from composition or stands for another.
    const bool decomposes = property.decomp_seqindex != UINT16_MAX && property.decomp_type == 0;
    look.Settled = property.combining_class == 0 && !mark && !IsConjoiningJamo(character) &&
                   !(decomposes && (property.comp_exclusion || ComposesToAnother(character)));
    return look;
}

std::string ComposedUtf8ByUtf8proc(std::string_view utf8) {
    if (!IsUtf8(utf8) || utf8.find('\0') != std::string_view::npos) return std::string(utf8);
    const std::string text(utf8);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> composed(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str())), &std::free);
    if (!composed) return text;
    return reinterpret_cast<const char*>(composed.get());
}

std::string ComposedUtf8(std::string_view utf8) {
    // Text that is not UTF-8 is given back as it is, as the long way gives it.
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Character read = DecodeUtf8(utf8.substr(at));
        if (read.How != Utf8Character::Read::Whole) return std::string(utf8);
        if (!LookAt(read.Character).Settled) return ComposedUtf8ByUtf8proc(utf8);
        at += read.Length;
    }
    return std::string(utf8);
}

std::optional<std::size_t> SettledFit(std::string_view utf8, int width) {
    std::size_t fitted = 0;
    int used = 0;
    bool full = false;
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            // A run of printable ASCII at once, a cell a byte.
            std::size_t end = at;
            while (end < utf8.size() && static_cast<unsigned char>(utf8[end] - 0x20) < 0x5F) ++end;
            if (end == at) return std::nullopt;
            const std::size_t run = end - at, room = static_cast<std::size_t>(width - used);
            if (!full && run > room) {
                fitted = at + room;
                used = width;
                full = true;
            } else if (!full) {
                fitted = end;
                used += static_cast<int>(run);
            }
            at = end;
            continue;
        }
        const Utf8Character read = DecodeUtf8(utf8.substr(at));
        if (read.How != Utf8Character::Read::Whole) return std::nullopt;
        const CharacterLook look = LookAt(read.Character);
        if (!look.Settled || look.Cells == 0) return std::nullopt;
        const std::size_t length = read.Length;
        const int cells = look.Cells;
        // What lies past the cut is looked at too: a mark there would compose with the character
        // before it.
        full = full || used + cells > width;
        if (!full) {
            used += cells;
            fitted = at + length;
        }
        at += length;
    }
    return fitted;
}

std::u32string CharactersOf(std::string_view bytes, TextEncoding encoding) {
    std::u32string characters;
    if (encoding == TextEncoding::Cp437) {
        // Every byte gives its glyph here, control codes included, and 0 gives a space, unlike
        // CharacterOfByte, which keeps 0 apart.
        for (char byte : bytes) characters += Cp437ToUnicode(static_cast<std::uint8_t>(byte));
        return characters;
    }
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view) {
        characters += character;
        return true;
    });
    return characters;
}

std::optional<std::string> BytesOf(char32_t character, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        std::string bytes;
        if (!AppendUtf8(bytes, character)) return std::nullopt;
        return bytes;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte) return std::nullopt;
    return std::string(1, static_cast<char>(*byte));
}

int TextWidth(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return static_cast<int>(bytes.size());
    int width = 0;
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view) {
        width += CellWidth(character);
        return true;
    });
    return width;
}

std::string FitToWidth(std::string_view bytes, int width, TextEncoding encoding) {
    // Also guards the cast below: a negative width would become a huge size and let the whole text
    // through.
    if (width <= 0) return {};
    if (encoding == TextEncoding::Cp437)
        return std::string(bytes.substr(0, static_cast<std::size_t>(width)));
    std::string fitted;
    int used = 0;
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view piece) {
        const int cells = CellWidth(character);
        // Stops before a character that would pass the limit, never splitting it: with width 5,
        // three two-cell characters give two, using 4 cells. Characters of no width still fit once
        // the limit is reached.
        if (used + cells > width) return false;
        used += cells;
        fitted += piece;
        return true;
    });
    return fitted;
}

}  // namespace labeldesk
