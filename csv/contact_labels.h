// Labels made of an address book's contacts: a label for each card of a vCard file, its lines the
// contact's name and address, or made by templates that name the parts of a contact.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "csv/label_csv.h"
#include "csv/vcard.h"

namespace labeldesk {

// The parts of a contact a template names, as it names a CSV table's columns ({ADR.street}).
constexpr std::array<std::string_view, 11> VcardParts{
    "FN",         "N.given",  "N.family",    "ORG", "ADR.street", "ADR.locality",
    "ADR.region", "ADR.code", "ADR.country", "TEL", "EMAIL"};

// A contact's label without templates: the name, the organisation (left out where it is the name
// itself, as for a company's card), each line of the street, the postal code and the town, and the
// country; the empty ones left out and the lines below moving up.
constexpr std::string_view VcardLines =
    "{FN}|{ORG}|{ADR.street}|{ADR.code} {ADR.locality}|{ADR.country}";
// The sort key without a template of its own: the family name, cut to its field.
constexpr std::string_view VcardKey = "{N.family}";

// The labels of the cards, in order, as LabelsFromCsv gives those of rows: each card's parts are
// filled into the templates of `reading` (or VcardLines and VcardKey), a contact's address
// chosen by `reading.Address`. FN is the name, or where a card has none, the given and family
// names. A card that gives no line is passed over and takes no number. A label that comes to more
// than five lines is refused by its card, as is a template's place that names no part, and the
// first error of the file after the labels before it.
CsvLabels LabelsFromVcards(const VcardFile& file, std::optional<TextEncoding> encoding = {},
                           const CsvReading& reading = {});

}  // namespace labeldesk
