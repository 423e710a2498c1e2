/*
 * Turns the text of a vCard file into contacts and picks one address, phone or mail address from
 * several. ReadVcards cuts the text into lines, joins continued ones, parses each into a Property
 * and hands the names it uses to DecodedValue and TakeProperty, which fills the open card. Bytes
 * are decoded before values are split, and values are split before their backslash escapes are
 * undone, so the order of these steps matters. Many helpers pass string views, so the text or line
 * beneath must outlive them. The first error ends the reading, and the cards finished by then are
 * kept.
 */
#include "csv/vcard.h"

#include <utility>

#include "csv/input_text.h"

namespace labeldesk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Changes ASCII letters alone, whatever the locale, so the bytes of a UTF-8 character pass through
// untouched.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
    std::string upper;
    for (char c : text) upper += UpperAscii(c);
    return upper;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsBlankLine(std::string_view line) { return Trimmed(line).empty(); }

bool StartsWithBlank(std::string_view line) { return !line.empty() && IsBlank(line[0]); }

// The lines of the text, each without its line end: CR LF, LF or CR.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r' && text[at] != '\n') continue;
        lines.push_back(text.substr(start, at - start));
        // CR LF is one line end: without this step its LF would give an extra empty line and every
        // later line number would be off.
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    // A last line without a line end still counts, while a text that ends in one gives no empty
    // line after it.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The text split at each `separator` that stands outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    // A quote that is never closed hides the separators after it, so the rest becomes one piece.
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') quoted = !quoted;
        if (!quoted && text[at] == separator) {
            pieces.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    // Pushed even when empty, so the result has at least one piece; ReadProperty relies on this
    // when it takes head[0].
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string_view Unquoted(std::string_view text) {
    text = Trimmed(text);
    // The length check keeps a lone quote from being taken as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// A line of the card taken apart: its name without the group, what its parameters say, and its
// value as it stands.
struct Property {
    // In upper case, so the comparisons further on can be exact.
    std::string Name;
    VcardMarks Marks;
    bool QuotedPrintable = false;
    std::optional<std::string> Charset;
    // A view into the line given to ReadProperty, valid only as long as that line is neither
    // changed nor destroyed.
    std::string_view Value;
};

// Where the value starts: after the first ':' outside quotes (a parameter's value may hold one).
std::size_t ValueStart(std::string_view line) {
    // In ADR;LABEL="a:b":x the first ':' is inside quotes and is passed over; the value is x. A
    // line whose only ':' follows an unclosed quote gives npos.
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"') quoted = !quoted;
        if (!quoted && line[at] == ':') return at + 1;
    }
    return std::string_view::npos;
}

std::optional<int> PreferenceOf(std::string_view text) {
    text = Trimmed(text);
    // Three digits are enough for 100, the highest preference, and the limit keeps the sum below
    // from overflowing. "007" gives 7; "0" and "101" give none.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 100) return std::nullopt;
    return number;
}

void MarkPreferred(VcardMarks& marks, int preference) {
    // The lowest number wins whatever the order, and 0 means none so far: TYPE=pref together with
    // PREF=50 leaves 1.
    if (marks.Preference == 0 || preference < marks.Preference) marks.Preference = preference;
}

// Reads a line into `property`; false for a line without a ':', which is none.
bool ReadProperty(std::string_view line, Property& property) {
    const std::size_t start = ValueStart(line);
    if (start == std::string_view::npos) return false;
    property.Value = line.substr(start);
    // start - 1 is the place of the ':', so item1.TEL;TYPE=work:123 gives the pieces item1.TEL and
    // TYPE=work.
    const std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, start - 1), ';');
    std::string_view name = Trimmed(head[0]);
    // Drops the group, so item1.TEL is read as TEL.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    property.Name = Upper(name);
    for (std::size_t at = 1; at < head.size(); ++at) {
        const std::size_t equals = head[at].find('=');
        // A parameter alone, as 2.1 writes them, is a type or an encoding.
        const std::string key =
            equals == std::string_view::npos ? "" : Upper(Trimmed(head[at].substr(0, equals)));
        const std::string_view values =
            equals == std::string_view::npos ? head[at] : head[at].substr(equals + 1);
        // A quoted value may list several (4.0's TYPE="work,voice").
        std::vector<std::string_view> pieces;
        // Split twice, since commas may stand between quoted values and inside them:
        // "work,voice",pref is first cut into "work,voice" and pref, then the quotes go and the
        // first piece becomes work and voice.
        for (std::string_view piece : SplitOutsideQuotes(values, ','))
            for (std::string_view each : SplitOutsideQuotes(Unquoted(piece), ','))
                pieces.push_back(Trimmed(each));
        for (std::string_view piece : pieces) {
            const std::string value = Upper(piece);
            if (key == "CHARSET") {
                // Kept in the letter case it was written in, as it is quoted in error messages; a
                // later CHARSET replaces an earlier one.
                property.Charset = std::string(piece);
            } else if (key == "ENCODING" || (key.empty() && value == "QUOTED-PRINTABLE")) {
                // Other encodings leave the flag unset, and the value is then taken as it stands.
                if (value == "QUOTED-PRINTABLE") property.QuotedPrintable = true;
            } else if (key == "PREF") {
                if (const std::optional<int> preference = PreferenceOf(value))
                    MarkPreferred(property.Marks, *preference);
            } else if (key == "TYPE" || key.empty()) {
                if (value == "WORK") property.Marks.Work = true;
                if (value == "HOME") property.Marks.Home = true;
                if (value == "PREF") MarkPreferred(property.Marks, 1);
            }
        }
    }
    return true;
}

// Whether a line's parameters say QUOTED-PRINTABLE, which must be known before its value is
// joined to the lines after it.
bool IsQuotedPrintable(std::string_view line) {
    // Looks at the first physical line only; the Property is thrown away, and ReadVcards parses
    // again once the line is joined.
    Property property;
    return ReadProperty(line, property) && property.QuotedPrintable;
}

bool IsEndLine(std::string_view line) { return Upper(Trimmed(line)) == "END:VCARD"; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "=XX" as the byte XX; anything else, a '=' that is not followed by two hex digits too, as it is.
std::string QuotedPrintableDecoded(std::string_view value) {
    std::string bytes;
    for (std::size_t at = 0; at < value.size(); ++at) {
        // The length is checked first so that the two digits are never read past the end. "=C3"
        // gives 12 * 16 + 3 = 195, and the index then skips both digits.
        if (value[at] == '=' && at + 2 < value.size() && HexDigit(value[at + 1]) >= 0 &&
            HexDigit(value[at + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(value[at + 1]) * 16 + HexDigit(value[at + 2]));
            at += 2;
        } else {
            bytes += value[at];
        }
    }
    return bytes;
}

// The value's bytes as UTF-8, its line breaks LF; a refusal otherwise.
std::optional<std::string> DecodedValue(const Property& property, const VcardText& text,
                                        std::string& decoded) {
    std::string bytes = property.QuotedPrintable ? QuotedPrintableDecoded(property.Value)
                                                 : std::string(property.Value);
    // A QUOTED-PRINTABLE value hides its bytes from a conversion of the whole file, so it needs
    // its own CHARSET or else the file's encoding. A plain value in a converted file is UTF-8
    // already, and converting it again would garble it. With no charset found the bytes stay as
    // they are.
    std::optional<std::string> charset;
    if (property.QuotedPrintable)
        charset = property.Charset ? property.Charset : text.Encoding;
    else if (!text.Converted)
        charset = property.Charset;
    if (charset && !IsUtf8Name(*charset)) {
        if (!IsKnownEncoding(*charset))
            return "the CHARSET \"" + *charset + "\" is no encoding iconv knows";
        std::string utf8;
        if (!ConvertToUtf8(bytes, *charset, utf8)) return "the value is not valid " + *charset;
        bytes = std::move(utf8);
    }
    // Done after the conversion, since in some encodings, such as UTF-16, a CR byte can be half of
    // another character. "=0D=0A" ends up as a single LF.
    decoded.clear();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\r') {
            decoded += '\n';
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
        } else {
            decoded += bytes[at];
        }
    }
    return std::nullopt;
}

// The pieces of a value between the `separator`s that no backslash escapes, each still escaped.
std::vector<std::string_view> SplitUnescaped(std::string_view value, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\') {
            // Skips the escaped character, so "a\;b;c" gives "a\;b" and "c". The backslash stays
            // because a piece may be split again at commas before Unescaped runs.
            ++at;
        } else if (value[at] == separator) {
            pieces.push_back(value.substr(start, at - start));
            start = at + 1;
        }
    }
    pieces.push_back(value.substr(start));
    return pieces;
}

std::string Unescaped(std::string_view text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A backslash at the very end escapes nothing and is kept.
        if (text[at] != '\\' || at + 1 == text.size()) {
            plain += text[at];
            continue;
        }
        // Steps over the escaped character too, so in "\\n" the second backslash is used up and
        // the n stays a letter. An unknown escape keeps its backslash.
        const char next = text[++at];
        if (next == 'n' || next == 'N')
            plain += '\n';
        else if (next == '\\' || next == ',' || next == ';' || next == ':')
            plain += next;
        else
            plain.append({'\\', next});
    }
    return plain;
}

// The values of a part: one in 2.1, else each between the unescaped commas; empty ones gone.
std::vector<std::string> ValuesOf(std::string_view part, bool version21) {
    std::vector<std::string> values;
    for (std::string_view piece :
         version21 ? std::vector<std::string_view>{part} : SplitUnescaped(part, ',')) {
        std::string value = Unescaped(piece);
        // Only blank values are dropped; the others keep the blanks around them.
        if (!Trimmed(value).empty()) values.push_back(std::move(value));
    }
    return values;
}

std::string Joined(const std::vector<std::string>& values, std::string_view between) {
    std::string joined;
    for (const std::string& value : values) {
        // Tests the text so far, not the position, which works because ValuesOf lets no empty
        // value through.
        if (!joined.empty()) joined += between;
        joined += value;
    }
    return joined;
}

// Reads a property the labels use into the card.
void TakeProperty(const Property& property, std::string_view value, bool version21, Vcard& card) {
    // Split while still escaped, so an escaped ';' stays inside its part.
    const std::vector<std::string_view> parts = SplitUnescaped(value, ';');
    // A card may leave out trailing parts; those read as empty.
    auto part = [&](std::size_t at) { return at < parts.size() ? parts[at] : std::string_view(); };
    const std::string& name = property.Name;
    // The first FN that holds text stays and later ones are ignored; ORG, and N with its two names
    // together, follow the same rule.
    if (name == "FN" && card.FullName.empty()) {
        card.FullName = Unescaped(value);
    } else if (name == "N" && card.FamilyName.empty() && card.GivenName.empty()) {
        card.FamilyName = Joined(ValuesOf(part(0), version21), " ");
        card.GivenName = Joined(ValuesOf(part(1), version21), " ");
    } else if (name == "ORG" && card.Organisation.empty()) {
        card.Organisation = Unescaped(part(0));
    } else if (name == "ADR") {
        // Each ADR adds an address, even an empty one. For ";;12 Main St;Springfield;IL;62701;USA"
        // parts 0 and 1 are empty, so Street is "12 Main St" and Locality is "Springfield".
        VcardAddress& address = card.Addresses.emplace_back();
        address.Marks = property.Marks;
        std::vector<std::string> street;
        for (std::size_t at = 0; at < 3; ++at)
            for (std::string& line : ValuesOf(part(at), version21)) street.push_back(line);
        address.Street = Joined(street, "\n");
        address.Locality = Joined(ValuesOf(part(3), version21), ", ");
        address.Region = Joined(ValuesOf(part(4), version21), ", ");
        address.Code = Joined(ValuesOf(part(5), version21), ", ");
        address.Country = Joined(ValuesOf(part(6), version21), ", ");
    } else if (name == "TEL" || name == "EMAIL") {
        std::string text = Unescaped(value);
        // 4.0 may give a number as a tel: address.
        if (name == "TEL" && Upper(std::string_view(text).substr(0, 4)) == "TEL:") text.erase(0, 4);
        (name == "TEL" ? card.Phones : card.Emails).push_back({property.Marks, std::move(text)});
    }
}

// Must name every property TakeProperty handles, or that branch is never reached. Names not listed
// are not decoded either, so an unknown CHARSET on them does not refuse the file.
bool IsTaken(std::string_view name) {
    for (std::string_view taken : {"FN", "N", "ORG", "ADR", "TEL", "EMAIL"})
        if (name == taken) return true;
    return false;
}

// Returns a pointer into `items`, valid while the vector is unchanged, or null when it is empty.
template <typename Marked>
const Marked* Chosen(const std::vector<Marked>& items, VcardChoice choice) {
    auto wanted = [choice](const VcardMarks& marks) {
        return (choice == VcardChoice::Work && marks.Work) ||
               (choice == VcardChoice::Home && marks.Home);
    };
    // Looked up beforehand, because one item with the wanted mark rules out all those without it.
    // For Preferred nothing is wanted, so every item competes.
    bool anyWanted = false;
    for (const Marked& item : items) anyWanted = anyWanted || wanted(item.Marks);
    const Marked* chosen = nullptr;
    for (const Marked& item : items) {
        if (anyWanted && !wanted(item.Marks)) continue;
        if (!chosen) chosen = &item;
        const int preference = item.Marks.Preference;
        // The strict comparison lets the earlier of two equals stand: preferences 0, 50, 20, 20
        // choose the third item.
        if (preference > 0 &&
            (chosen->Marks.Preference == 0 || preference < chosen->Marks.Preference))
            chosen = &item;
    }
    return chosen;
}

}  // namespace

bool IsVcardText(std::string_view text) {
    // Only the first line that is not blank decides; a text without one is no vCard file.
    for (std::string_view line : LinesOf(text)) {
        if (IsBlankLine(line)) continue;
        return Upper(Trimmed(line)) == "BEGIN:VCARD";
    }
    return false;
}

VcardFile ReadVcards(std::string_view text, const VcardText& encoding) {
    VcardFile file;
    const std::vector<std::string_view> lines = LinesOf(text);
    // Holds a value exactly while depth is above 0; the errors and the check after the loop depend
    // on that.
    std::optional<Vcard> card;
    std::size_t depth = 0, cards = 0;
    bool version21 = false;
    auto fail = [&](std::size_t line, std::string problem) {
        // The card number is given only while a card is open; `cards` itself also counts those
        // already finished.
        file.Error = VcardError{card ? cards : 0, line, std::move(problem)};
        return std::move(file);
    };
    for (std::size_t at = 0; at < lines.size(); ++at) {
        // Taken before lines are joined, so an error names the first line of a continued one.
        const std::size_t number = at + 1;
        // A blank line, or one that goes on a line passed over: a photo's data after an empty
        // line, as some phones write it.
        if (IsBlankLine(lines[at]) || StartsWithBlank(lines[at])) continue;
        // A copy, because joining changes it; property.Value points into it, so it is complete
        // before ReadProperty runs.
        std::string line(lines[at]);
        if (IsQuotedPrintable(line)) {
            // "caf=C3=" followed by "=A9" becomes "caf=C3=A9". The join stops before END:VCARD, so
            // a stray '=' on a card's last value cannot swallow the card's end.
            while (!line.empty() && line.back() == '=' && at + 1 < lines.size() &&
                   !IsEndLine(lines[at + 1])) {
                line.pop_back();
                line += lines[++at];
            }
        } else {
            // "12 Main" and " St" give "12 Main St" in 2.1 and "12 MainSt" otherwise. Lines folded
            // before VERSION is read follow the 3.0 rule.
            while (at + 1 < lines.size() && StartsWithBlank(lines[at + 1]))
                line += version21 ? lines[++at] : lines[++at].substr(1);
        }
        Property property;
        if (!ReadProperty(line, property)) {
            if (depth == 0)
                return fail(number, "the line stands outside a card (BEGIN:VCARD to END:VCARD)");
            continue;
        }
        const std::string value = Upper(Trimmed(property.Value));
        if (property.Name == "BEGIN" && value == "VCARD") {
            // Only the outermost BEGIN opens a card; an inner one just raises the depth, so that
            // its END does not close the contact.
            if (depth++ == 0) {
                card.emplace().Line = number;
                ++cards;
                version21 = false;
            }
            continue;
        }
        if (property.Name == "END" && value == "VCARD") {
            if (depth == 0) return fail(number, "END:VCARD stands where no card was begun");
            if (--depth == 0) {
                file.Cards.push_back(std::move(*card));
                // Moving the contents out leaves the optional filled, so without the reset the
                // finished card would still count as open.
                card.reset();
            }
            continue;
        }
        if (depth == 0)
            return fail(number, "the line stands outside a card (BEGIN:VCARD to END:VCARD)");
        // A card inside the card, as 2.1's AGENT holds one, is not the contact.
        if (depth > 1) continue;
        // Reached only at depth 1, so an inner card's VERSION does not change how the outer one is
        // read.
        if (property.Name == "VERSION") {
            if (value == "2.1")
                version21 = true;
            else if (value == "3.0" || value == "4.0")
                version21 = false;
            else
                return fail(number, "the card is of version \"" +
                                        std::string(Trimmed(property.Value)) +
                                        "\"; the versions read are 2.1, 3.0 and 4.0");
            continue;
        }
        if (!IsTaken(property.Name)) continue;
        std::string decoded;
        if (std::optional<std::string> problem = DecodedValue(property, encoding, decoded))
            return fail(number, std::move(*problem));
        TakeProperty(property, decoded, version21, *card);
    }
    // Reports the outermost BEGIN, also when it was an inner card that lacked its END.
    if (card) return fail(card->Line, "the card has no END:VCARD");
    return file;
}

// Matches lower case exactly; "Work" gives none.
std::optional<VcardChoice> AddressNamed(std::string_view name) {
    if (name == "work") return VcardChoice::Work;
    if (name == "home") return VcardChoice::Home;
    return std::nullopt;
}

// The pointer leads into `card`, which must outlive it; null when the card has no address.
const VcardAddress* ChosenAddress(const Vcard& card, VcardChoice choice) {
    return Chosen(card.Addresses, choice);
}

const VcardValue* ChosenValue(const std::vector<VcardValue>& values, VcardChoice choice) {
    return Chosen(values, choice);
}

}  // namespace labeldesk
