// CSV text of any bytes. What ParseCsv reads, written back with CsvLine, reads as the same rows;
// labels that LabelsFromCsv takes fit their fields and, written as CSV, are taken again the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "csv/csv.h"
#include "csv/label_csv.h"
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

    const CsvLabels labels = LabelsFromCsv(text);
    if (!labels.Refusal.empty()) {
        FUZZ_CHECK(labels.Labels.empty(), "a refused text gives no labels");
        return 0;
    }
    FUZZ_CHECK(labels.Labels.size() <= static_cast<std::size_t>(MaxLabels), "at most 300 labels");
    std::string exported = CsvHeaderLine("\r\n");
    for (const LabelRecord& label : labels.Labels) {
        for (Field field : AllFields) {
            const std::string& value = FieldOf(label, field);
            FUZZ_CHECK(value.size() <= static_cast<std::size_t>(FieldWidth(field)),
                       "a field fits its width");
            for (char c : value)
                FUZZ_CHECK(c != '\r' && c != '\n' && c != '\x1A', "no byte the data file acts on");
        }
        exported += CsvLabelLine(label, "\r\n");
    }
    const CsvLabels back = LabelsFromCsv(exported);
    FUZZ_CHECK(back.Refusal.empty(), "exported labels are taken again");
    FUZZ_CHECK(back.Labels == labels.Labels, "exported labels come back the same");
    return 0;
}
