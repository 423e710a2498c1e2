/*
 * Turns a file's bytes into labels: ReadInputText makes one text of them, IsVcardText picks the
 * vCard or the CSV reader, and a refusal for text that is not UTF-8 gets advice on naming the
 * encoding. LabelsFromInput does this in one go and gives all labels together. InputLabels keeps
 * the text and gives one label a call: cards are parsed whole in its constructor, CSV rows as Next
 * asks for them, so a CSV refusal may come only after some labels have been given.
 */
#include "csv/label_input.h"

#include "csv/contact_labels.h"
#include "csv/input_text.h"
#include "csv/vcard.h"

namespace labeldesk {

namespace {

// The row of a CSV text that its end stands in, counted from 1; a line break inside quotes starts
// no row.
std::size_t RowAtEnd(std::string_view text) {
    std::size_t row = 1;
    // A doubled quote inside a quoted field flips this twice and so leaves it as it was. For the
    // text a,"b CR LF c" LF d the break between b and c is passed over, and the end is in row 2.
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '\r' && c != '\n')) continue;
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++row;
    }
    return row;
}

// The line of a text that its end stands in, counted from 1.
std::size_t LineAtEnd(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r' && text[at] != '\n') continue;
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++line;
    }
    return line;
}

}  // namespace

CsvLabels LabelsFromInput(std::string_view bytes, std::optional<TextEncoding> encoding,
                          const CsvReading& reading) {
    const InputText input = ReadInputText(bytes, reading.InputEncoding);
    const bool vcard = IsVcardText(input.Text);
    CsvLabels taken;
    // The place is counted at the end of input.Text, so this relies on a broken text ending where
    // the conversion failed.
    if (input.Broken) {
        taken.FromVcards = vcard;
        taken.Refusal = (vcard ? "line " + std::to_string(LineAtEnd(input.Text))
                               : "row " + std::to_string(RowAtEnd(input.Text))) +
                        ": the text is not valid " + input.Encoding;
        return taken;
    }
    if (vcard) {
        VcardText text;
        text.Converted = input.Converted;
        // A byte-order mark outranks the encoding asked for, so that is handed to the vCard reader
        // only when the file has no mark.
        if (!input.Marked) text.Encoding = reading.InputEncoding;
        taken = LabelsFromVcards(ReadVcards(input.Text, text), encoding, reading);
    } else {
        taken = LabelsFromCsv(input.Text, encoding, reading);
    }
    if (taken.NotUtf8)
        taken.Refusal += std::string(
                             "; name the file's encoding with --input-encoding, as "
                             "--input-encoding windows-1252") +
                         (vcard ? "" : " for the CSV of an older Excel in western Europe");
    return taken;
}

namespace {

// The end of a refusal for a field that is not UTF-8: the encoding is to be named.
std::string NameTheEncoding(bool vcard) {
    return std::string(
               "; name the file's encoding with --input-encoding, as "
               "--input-encoding windows-1252") +
           (vcard ? "" : " for the CSV of an older Excel in western Europe");
}

}  // namespace

// Members are initialised in the order the class declares them: Input must stay before Vcard,
// which is found from the converted text.
InputLabels::InputLabels(std::string_view bytes, TextEncoding encoding, const CsvReading& reading)
    : Input(ReadInputText(bytes, reading.InputEncoding)),
      Encoding(encoding),
      Reading(reading),
      Vcard(IsVcardText(Input.Text)) {
    if (Input.Broken) {
        Refused = (Vcard ? "line " + std::to_string(LineAtEnd(Input.Text))
                         : "row " + std::to_string(RowAtEnd(Input.Text))) +
                  ": the text is not valid " + Input.Encoding;
        return;
    }
    if (Vcard) {
        VcardText text;
        text.Converted = Input.Converted;
        if (!Input.Marked) text.Encoding = reading.InputEncoding;
        Cards = LabelsFromVcards(ReadVcards(Input.Text, text), encoding, reading);
        Refused = Cards.Refusal + (Cards.NotUtf8 ? NameTheEncoding(true) : "");
    }
    Restart();
}

void InputLabels::Restart() {
    At = 0;
    // Rows is given a view of Input.Text, so that text must stay unchanged while Rows is in use.
    // Refused is not cleared: after a refusal, Next goes on giving false.
    if (!Vcard && !Input.Broken) Rows.emplace(Input.Text, Encoding, Reading);
}

bool InputLabels::Next(LabelRecord& label, std::string& place) {
    // This must come first: for a broken text Rows was never made, and the refusal keeps it from
    // being used below.
    if (!Refused.empty()) return false;
    if (Vcard) {
        if (At == Cards.Labels.size()) return false;
        label = Cards.Labels[At];
        place = Cards.Places[At];
        ++At;
        return true;
    }
    if (Rows->Next(label, place)) return true;
    // Empty at the plain end of the text, so the caller tells the end from a refusal by Refusal().
    Refused = Rows->Refused();
    if (Rows->NotUtf8()) Refused += NameTheEncoding(false);
    return false;
}

bool IsVcardFile(std::string_view bytes, const std::optional<std::string>& encoding) {
    // The first line is enough; a character cut short at the end of the piece is no matter.
    return IsVcardText(ReadInputText(bytes.substr(0, 1024), encoding).Text);
}

}  // namespace labeldesk
