// CSV text of any bytes. What ParseCsv reads, written back with CsvLine, reads as the same rows;
// labels that LabelsFromCsv takes, in the encoding the text chooses or in UTF-8, fit their fields
// by cells and, written as CSV, are taken again the same. Read in any encoding by LabelsFromInput,
// the text gives labels that fit or a refusal and none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "csv/csv.h"
#include "csv/label_csv.h"
#include "csv/label_input.h"
#include "fuzz_support.h"

using namespace labeldesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const CsvTable table = ParseCsv(text);
    if (table.Error) {
        FUZZ_CHECK(table.Error->Row >= 1 && table.Error->Column >= 1, "an error names its place");
        FUZZ_CHECK(!table.Error->Problem.empty(), "an error says what is wrong");
    }
    std::string written;
    for (const CsvRow& row : table.Rows) written += CsvLine(row, "\n");
    const CsvTable again = ParseCsv(written);
    FUZZ_CHECK(!again.Error, "what CSV writes, it reads");
    // A leading byte-order mark in a first field would be taken for the mark on the way back.
    const bool startsWithMark = !table.Rows.empty() && !table.Rows[0].empty() &&
                                table.Rows[0][0].starts_with("\xEF\xBB\xBF");
    if (!startsWithMark) FUZZ_CHECK(again.Rows == table.Rows, "written rows read back the same");

    // As the text chooses, and as a UTF-8 file takes it.
    for (const std::optional<TextEncoding> asked :
         {std::optional<TextEncoding>(), std::optional<TextEncoding>(TextEncoding::Utf8)}) {
        const CsvLabels labels = LabelsFromCsv(text, asked);
        if (!labels.Refusal.empty()) {
            FUZZ_CHECK(labels.Labels.empty(), "a refused text gives no labels");
            continue;
        }
        const TextEncoding encoding = labels.Encoding;
        FUZZ_CHECK(!asked || encoding == *asked, "the labels are in the encoding asked for");
        FUZZ_CHECK(labels.Labels.size() <= static_cast<std::size_t>(MaxLabels),
                   "at most 300 labels");
        std::string exported = CsvHeaderLine("\r\n");
        for (const LabelRecord& label : labels.Labels) {
            for (Field field : AllFields) {
                const std::string& value = FieldOf(label, field);
                FUZZ_CHECK(TextWidth(value, encoding) <= FieldWidth(field),
                           "a field fits its width");
                for (char c : value)
                    FUZZ_CHECK(c != '\r' && c != '\n' && c != '\x1A',
                               "no byte the data file acts on");
                if (encoding == TextEncoding::Utf8) {
                    FUZZ_CHECK(ComposedUtf8(value) == value, "a UTF-8 field is composed");
                    for (char32_t character : CharactersOf(value, encoding))
                        FUZZ_CHECK(IsStorable(character), "a UTF-8 field holds what is stored");
                }
            }
            exported += CsvLabelLine(label, "\r\n", encoding);
        }
        const CsvLabels back = LabelsFromCsv(exported, asked);
        FUZZ_CHECK(back.Refusal.empty(), "exported labels are taken again");
        FUZZ_CHECK(back.Encoding == encoding, "exported labels choose the same encoding");
        FUZZ_CHECK(back.Labels == labels.Labels, "exported labels come back the same");
    }

    for (const char* encoding : {"", "windows-1252", "UTF-16LE", "UTF-16BE"}) {
        CsvReading reading;
        if (*encoding) reading.InputEncoding = encoding;
        const CsvLabels labels = LabelsFromInput(text, TextEncoding::Utf8, reading);
        FUZZ_CHECK(labels.Refusal.empty() || labels.Labels.empty(),
                   "a refused text gives no labels");
        for (const LabelRecord& label : labels.Labels)
            for (Field field : AllFields)
                FUZZ_CHECK(
                    TextWidth(FieldOf(label, field), TextEncoding::Utf8) <= FieldWidth(field),
                    "a field fits its width");
    }
    return 0;
}
