// A line's width added up from its characters is the width Pango lays the whole line out at, to
// the last unit, in a monospaced face, in faces that kern and join letters, bold, and beside a
// CJK face; where it cannot be added up the line is laid out whole.
#include "sheet/line_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace labeldesk {
namespace {

TEST(LineMeasurer, AddsUpAWidthOnlyWhereItIsTheLinesOwn) {
    const PdfMeasuringLayout quickLayout, wholeLayout;
    const std::vector<std::string> lines = {"",
                                            "Jürgen Müller 12",
                                            "  Hauptstraße 7",
                                            "AVAVAV To Wa Yo LT",
                                            "office affluent fjord",
                                            "Ωmega Δelta Привет",
                                            "e\u0301clair na\u00efve",
                                            "x\u00a0y a\u00adb",
                                            "עברית مرحبا",
                                            "東京都港区 Tokyo",
                                            "—–…‘’“” € 1.234,56",
                                            "<-> != ==> www ---",
                                            "ǅemal Łódź İı",
                                            "tab\there",
                                            "\u2060joined\u200d",
                                            "AV",
                                            "fi"};
    const std::vector<PrintFaces::LabelFace> faces = {
        {"DejaVu Sans Mono", "", true},
        {"DejaVu Sans", "", true},
        {"DejaVu Serif", "", false},
        {"DejaVu Sans Mono", "ja", false},
    };
    for (const PrintFaces::LabelFace& face : faces) {
        SCOPED_TRACE(face.Families + " " + face.Language);
        LineMeasurer quick(quickLayout.Get()), whole(wholeLayout.Get(), false);
        // Twice over, the second time from what the first learnt of each character and pair.
        for (int turn = 0; turn < 2; ++turn)
            for (std::size_t line = 0; line < 3; ++line)
                for (const std::string& text : lines)
                    EXPECT_EQ(quick.Ems(face, line, text), whole.Ems(face, line, text))
                        << text << " as line " << line;
    }
    // A kerned pair is narrower than its letters, so adding them up would be wrong there.
    LineMeasurer quick(quickLayout.Get());
    const PrintFaces::LabelFace sans{"DejaVu Sans", "", false};
    EXPECT_LT(quick.Ems(sans, 1, "AV"), quick.Ems(sans, 1, "A") + quick.Ems(sans, 1, "V"));
}

}  // namespace
}  // namespace labeldesk
