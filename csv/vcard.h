// Contacts as address books export them: vCard files (.vcf) of versions 2.1, 3.0 and 4.0, read for
// the parts an address label is made of.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesk {

// What an address, a phone number or a mail address is marked as, to choose one of several.
struct VcardMarks {
    bool Work = false;
    bool Home = false;
    int Preference = 0;  // 1, the most preferred, to 100; 0 where it is not marked preferred
    friend bool operator==(const VcardMarks&, const VcardMarks&) = default;
};

struct VcardAddress {
    VcardMarks Marks;
    // The post office box, the extended address and the street, each of their lines a line of
    // Street (LF between them).
    std::string Street;
    std::string Locality, Region, Code, Country;
    friend bool operator==(const VcardAddress&, const VcardAddress&) = default;
};

struct VcardValue {
    VcardMarks Marks;
    std::string Text;
    friend bool operator==(const VcardValue&, const VcardValue&) = default;
};

// One contact. Its texts are as the card's bytes give them after its escapes, QUOTED-PRINTABLE
// and CHARSET: UTF-8 where the file was, with LF for a line break.
struct Vcard {
    std::size_t Line = 0;               // the line of its BEGIN:VCARD, counted from 1
    std::string FullName;               // FN
    std::string GivenName, FamilyName;  // of N, each a blank between its several names
    std::string Organisation;           // ORG's name, its units left out
    std::vector<VcardAddress> Addresses;
    std::vector<VcardValue> Phones, Emails;
    friend bool operator==(const Vcard&, const Vcard&) = default;
};

// Where a vCard file stops making sense: the card (counted from 1; 0 outside any) and the line.
struct VcardError {
    std::size_t Card = 0;
    std::size_t Line = 0;
    std::string Problem;  // in words, e.g. "the card has no END:VCARD"
};

struct VcardFile {
    // Every card read; after an error, those before the one it is in.
    std::vector<Vcard> Cards;
    std::optional<VcardError> Error;
};

// What the values' bytes are in where a card does not say (CHARSET).
struct VcardText {
    // The file was converted to UTF-8 as a whole: the values as they stand are UTF-8, and CHARSET
    // says only what a QUOTED-PRINTABLE value's bytes are in.
    bool Converted = false;
    // The encoding the file is in, where it was named (an iconv name): that of a
    // QUOTED-PRINTABLE value without CHARSET.
    std::optional<std::string> Encoding;
};

// Whether the text is a vCard file: the first of its lines that holds anything is BEGIN:VCARD.
bool IsVcardText(std::string_view text);

// Reads every card of a vCard file. Takes any bytes and never fails otherwise.
// - Lines end at CR LF, LF or CR. A line that starts with a blank or a tab goes on the line
//   before it: in 3.0 and 4.0 without that blank, in 2.1 with it (2.1 folds at a blank). A
//   QUOTED-PRINTABLE value goes on past a line that ends with '='.
// - A line is [GROUP.]NAME[;PARAM...]:VALUE; names and parameters are read in any letter case.
//   In 2.1 a parameter may stand alone (TEL;WORK;PREF, ADR;HOME;QUOTED-PRINTABLE).
// - In a value, \n and \N are a line break, and \\ \, \; \: the character itself; a ';' that is
//   not escaped separates the parts of N, ORG and ADR, and in 3.0 and 4.0 a ',' the several
//   values of a part (a line each in the street).
// - Blank lines, lines without a ':' (the data of a photo, as some phones write it), the
//   properties not read, and a card inside a card (2.1's AGENT) are passed over.
// - Refused: a version other than 2.1, 3.0 and 4.0, a card that is never ended, END:VCARD
//   without its BEGIN, anything outside a card, and a CHARSET iconv cannot read the value in.
VcardFile ReadVcards(std::string_view text, const VcardText& encoding = {});

// Which of a card's addresses (and phone numbers and mail addresses) a label takes: the one
// marked for work or home, where the card has one so marked; among those, or all of them
// otherwise, the most preferred (PREF), else the first.
enum class VcardChoice { Preferred, Work, Home };

// The choice an option names: "work" or "home"; none for any other.
std::optional<VcardChoice> AddressNamed(std::string_view name);

const VcardAddress* ChosenAddress(const Vcard& card, VcardChoice choice);
const VcardValue* ChosenValue(const std::vector<VcardValue>& values, VcardChoice choice);

}  // namespace labeldesk
