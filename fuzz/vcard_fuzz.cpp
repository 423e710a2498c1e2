// A vCard file of any bytes. What ReadVcards reads, written back as vCard 4.0, reads as the same
// contacts; labels that LabelsFromInput takes from it fit their fields, hold no byte the data file
// acts on, and are the labels of the contacts written back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "csv/contact_labels.h"
#include "csv/label_input.h"
#include "csv/vcard.h"
#include "fuzz_support.h"

using namespace labeldesk;

namespace {

// A text as a vCard value holds it: its backslashes, commas, semicolons and line breaks escaped.
std::string Escaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // A raw LF would end the property's line, so it is written as a backslash and the letter
        // n.
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        // The backslash is escaped too: a text that really holds a backslash and an n would
        // otherwise read back as a line break.
        if (c == '\\' || c == ',' || c == ';') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The marks as the parameters after a property's name: work with preference 1 gives
// ";TYPE=work;PREF=1". A preference of 0 counts as none and writes nothing.
std::string Parameters(const VcardMarks& marks) {
    std::string parameters;
    if (marks.Work) parameters += ";TYPE=work";
    if (marks.Home) parameters += ";TYPE=home";
    if (marks.Preference) parameters += ";PREF=" + std::to_string(marks.Preference);
    return parameters;
}

// The cards as one vCard 4.0 text. FN, N and ORG are written even where their values are empty, so
// the reader has to give the empty value back for the cards to compare equal. No cards give an
// empty text, which must read without an error as well.
std::string Written(const std::vector<Vcard>& cards) {
    std::string text;
    for (const Vcard& card : cards) {
        text += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
        text += "FN:" + Escaped(card.FullName) + "\r\n";
        text += "N:" + Escaped(card.FamilyName) + ";" + Escaped(card.GivenName) + ";;;\r\n";
        text += "ORG:" + Escaped(card.Organisation) + "\r\n";
        // The two parts before the street are left empty, which keeps the street third of the
        // address's seven parts.
        for (const VcardAddress& address : card.Addresses)
            text += "ADR" + Parameters(address.Marks) + ":;;" + Escaped(address.Street) + ";" +
                    Escaped(address.Locality) + ";" + Escaped(address.Region) + ";" +
                    Escaped(address.Code) + ";" + Escaped(address.Country) + "\r\n";
        // Reading has to take the "tel:" off again, or the phone's text would differ from the one
        // written.
        for (const VcardValue& phone : card.Phones)
            text += "TEL" + Parameters(phone.Marks) + ":tel:" + Escaped(phone.Text) + "\r\n";
        for (const VcardValue& email : card.Emails)
            text += "EMAIL" + Parameters(email.Marks) + ":" + Escaped(email.Text) + "\r\n";
        text += "END:VCARD\r\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The reader gets the bytes before IsVcardText is asked, so it is also tried on texts that are
    // no vCard file.
    const VcardFile file = ReadVcards(text);
    if (file.Error) {
        FUZZ_CHECK(file.Error->Line >= 1, "an error names its line");
        FUZZ_CHECK(file.Error->Card <= file.Cards.size() + 1, "an error's card is the next");
        FUZZ_CHECK(!file.Error->Problem.empty(), "an error says what is wrong");
    }
    // Starting from 0 makes the first card's line at least 1, and the strict comparison allows no
    // two cards on one line.
    std::size_t line = 0;
    for (const Vcard& card : file.Cards) {
        FUZZ_CHECK(card.Line > line, "the cards stand in order");
        line = card.Line;
        for (const VcardAddress& address : card.Addresses)
            for (const std::string* part : {&address.Street, &address.Locality, &address.Region,
                                            &address.Code, &address.Country})
                FUZZ_CHECK(part->find('\r') == std::string::npos, "a line break is an LF");
    }

    // Written back, the cards read as they were, and they make the same labels.
    const std::string again = Written(file.Cards);
    // This runs after an error too, with whatever cards were read before it.
    const VcardFile back = ReadVcards(again);
    FUZZ_CHECK(!back.Error, "what is written back reads");
    FUZZ_CHECK(back.Cards.size() == file.Cards.size(), "every card reads back");
    for (std::size_t at = 0; at < back.Cards.size() && at < file.Cards.size(); ++at) {
        Vcard read = back.Cards[at];
        // A card's line is its place in its own file, which Written's layout changes, so the
        // original's is put in before the whole cards are compared.
        read.Line = file.Cards[at].Line;
        FUZZ_CHECK(read == file.Cards[at], "a card reads back the same");
    }

    if (!IsVcardText(text)) return 0;
    for (const VcardChoice choice : {VcardChoice::Preferred, VcardChoice::Work}) {
        CsvReading reading;
        reading.Address = choice;
        const CsvLabels labels = LabelsFromInput(text, TextEncoding::Utf8, reading);
        FUZZ_CHECK(labels.FromVcards, "a vCard file is read as one");
        // A refusal is an allowed outcome, but it must come without labels; the other address
        // choice is still tried.
        if (!labels.Refusal.empty()) {
            FUZZ_CHECK(labels.Labels.empty(), "a refused file gives no labels");
            continue;
        }
        FUZZ_CHECK(labels.Labels.size() <= static_cast<std::size_t>(MaxLabels),
                   "at most 300 labels");
        for (const LabelRecord& label : labels.Labels)
            for (Field field : AllFields) {
                const std::string& value = FieldOf(label, field);
                FUZZ_CHECK(TextWidth(value, TextEncoding::Utf8) <= FieldWidth(field),
                           "a field fits its width");
                for (char c : value)
                    FUZZ_CHECK(c != '\r' && c != '\n', "no byte the data file acts on");
                FUZZ_CHECK(ComposedUtf8(value) == value, "a field is composed");
            }
        // After an error `back` holds just the cards that were read, and no error of its own, so
        // its labels need not match the input's.
        if (file.Error) continue;
        // The same `reading` is passed, since another address choice could give other labels.
        const CsvLabels written = LabelsFromVcards(back, TextEncoding::Utf8, reading);
        FUZZ_CHECK(written.Refusal.empty(), "the cards written back are taken");
        FUZZ_CHECK(written.Labels == labels.Labels, "the cards written back make the same labels");
    }
    return 0;
}
