/*
 * Turns the cards of a vCard file into labels by treating each card as a CSV row whose columns are
 * the parts in VcardParts. The templates are settled first, checked for unknown places and bound
 * to those columns; then each card is flattened into a row, filled in and gathered as a label
 * source. TakeLabelSources turns the gathered sources into the result. Any refusal found on the
 * way leaves a reason and no labels.
 */
#include "csv/contact_labels.h"

#include <string>
#include <utility>
#include <vector>

namespace labeldesk {

namespace {

// Indexes into a row laid out as VcardParts, so the order here must match that array entry for
// entry: Street is 4, as "ADR.street" is. A part added to one has to be added at the same place in
// the other.
enum Part : std::size_t {
    FullName,
    GivenName,
    FamilyName,
    Organisation,
    Street,
    Locality,
    Region,
    Code,
    Country,
    Phone,
    Email
};

bool HoldsNothing(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A contact's parts in the order of VcardParts, as a CSV row holds a table's columns.
CsvRow PartsOf(const Vcard& card, VcardChoice choice) {
    // Sized for every part at once, so a card without an address, phone or email leaves those
    // columns empty instead of shifting the later ones.
    CsvRow parts(VcardParts.size());
    parts[FullName] =
        HoldsNothing(card.FullName) ? card.GivenName + " " + card.FamilyName : card.FullName;
    parts[GivenName] = card.GivenName;
    parts[FamilyName] = card.FamilyName;
    parts[Organisation] = card.Organisation;
    if (const VcardAddress* address = ChosenAddress(card, choice)) {
        parts[Street] = address->Street;
        parts[Locality] = address->Locality;
        parts[Region] = address->Region;
        parts[Code] = address->Code;
        parts[Country] = address->Country;
    }
    if (const VcardValue* phone = ChosenValue(card.Phones, choice)) parts[Phone] = phone->Text;
    if (const VcardValue* email = ChosenValue(card.Emails, choice)) parts[Email] = email->Text;
    return parts;
}

std::string PartsListed() {
    std::string listed;
    for (std::string_view part : VcardParts)
        listed += (listed.empty() ? "" : ", ") + std::string(part);
    return listed;
}

// The place of a template that names no part of a contact, in a refusal; empty where all do.
std::string UnknownPart(const LabelTemplates& templates) {
    // Points into `templates` instead of copying, to check lines, code and key in one loop.
    std::vector<const FieldTemplate*> all;
    for (const FieldTemplate& line : templates.Lines) all.push_back(&line);
    if (templates.Code) all.push_back(&*templates.Code);
    if (templates.Key) all.push_back(&*templates.Key);
    for (const FieldTemplate* field : all)
        for (const TemplatePart& part : field->Parts) {
            if (part.What != TemplatePart::Kind::Place) continue;
            // Both names go through ColumnKey, so a place is known by the same folding whichever
            // way it is written.
            bool known = false;
            for (std::string_view name : VcardParts)
                known = known || ColumnKey(name) == ColumnKey(part.Text);
            if (!known)
                return "the place {" + part.Text + "} names no part of a contact; the parts are " +
                       PartsListed();
        }
    return "";
}

// Looks at the lines alone: a label with only a code or a sort key filled in counts as having
// none.
bool HasLines(const LabelRecord& label) {
    for (const std::string& line : label.Lines)
        if (!line.empty()) return true;
    return false;
}

}  // namespace

CsvLabels LabelsFromVcards(const VcardFile& file, std::optional<TextEncoding> encoding,
                           const CsvReading& reading) {
    CsvLabels taken;
    taken.FromVcards = true;
    const bool ownLayout = !reading.Templates;
    // A copy, because a default key may be added to it below while `reading` stays as the caller
    // gave it.
    LabelTemplates templates =
        ownLayout ? *ParseTemplates(VcardLines).Templates : *reading.Templates;
    const bool ownKey = !templates.Key;
    if (ownKey) templates.Key = ParseTemplates("", std::nullopt, VcardKey).Templates->Key;
    if (std::string unknown = UnknownPart(templates); !unknown.empty()) {
        taken.Refusal = std::move(unknown);
        return taken;
    }
    // Comes after the default key is in place, so that key is bound along with the rest.
    BindTemplates(templates, CsvRow(VcardParts.begin(), VcardParts.end()));

    std::vector<LabelSource> labels;
    std::string refusal;
    // Stops at the first refused card; the labels gathered before it are still looked at below.
    for (std::size_t at = 0; at < file.Cards.size() && refusal.empty(); ++at) {
        const Vcard& card = file.Cards[at];
        const std::string place =
            "card " + std::to_string(at + 1) + " (line " + std::to_string(card.Line) + ")";
        CsvRow parts = PartsOf(card, reading.Address);
        // Compared after PartsOf, so a name put together from given and family names counts too.
        // Templates given by the caller keep both parts.
        if (ownLayout && ColumnKey(parts[Organisation]) == ColumnKey(parts[FullName]))
            parts[Organisation].clear();
        // The number passed counts labels, not cards: if card 2 of three gives no line, card 3 is
        // filled as number 2, while its Number below is 3.
        const FilledLabel filled = FillTemplates(templates, parts, labels.size() + 1);
        if (!HasLines(filled.Label)) continue;
        // Checked only once the card is known to give a line, so blank cards after the last
        // allowed label refuse nothing. A mailing has no such limit here.
        if (!reading.Mailing && labels.size() == MaxLabels) {
            refusal = place + ": more than " + std::to_string(MaxLabels) +
                      " labels; a data file holds at most " + std::to_string(MaxLabels);
        } else if (std::string tooMany = TooManyLines(templates, filled); !tooMany.empty()) {
            refusal = place + ": " + tooMany +
                      (ownLayout ? ": say which parts make the lines with --lines, as --lines "
                                   "'{FN}|{ADR.street}|{ADR.code} {ADR.locality}|{ADR.country}'"
                                 : "");
        } else {
            LabelSource& label = labels.emplace_back(SourceOfFilled(templates, filled, ""));
            label.Number = at + 1;
            label.Place = place;
            // Marks the key as one that may be cut only when it came from the default template.
            label.Cut[FieldIndex(Field::SortKey)] = ownKey;
        }
    }
    // Runs even when a card was refused, so that a problem in an earlier label is reported before
    // that refusal.
    if (!TakeLabelSources(labels, encoding, reading.Cut, taken, reading.Mailing)) return taken;
    // The file's own error counts only if no card was refused, since the cards read stand before
    // it. A Card of 0 leaves the card out of the message.
    if (refusal.empty() && file.Error)
        refusal = (file.Error->Card ? "card " + std::to_string(file.Error->Card) + ", " : "") +
                  "line " + std::to_string(file.Error->Line) + ": " + file.Error->Problem;
    if (!refusal.empty()) {
        taken.Labels.clear();
        taken.Rows.clear();
        taken.Places.clear();
        taken.Refusal = std::move(refusal);
    }
    return taken;
}

}  // namespace labeldesk
