// A label's lines fitted to its text area, with every character an em's 0.6 wide: shrunk first,
// wrapped at a word break onto an empty line below only where 6 points are too big, cut only where
// asked; and a layout printed to its edges given its padding.
#include "sheet/label_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label/sheet_layout.h"

namespace labeldesk {
namespace {

const LineMeasure Monospaced = [](std::size_t, std::string_view text) {
    return 0.6 * static_cast<double>(text.size());
};

TEST(FitLines, ShrinksThenWrapsOntoAnEmptyLineThenRefusesOrCuts) {
    // 36 points across holds 10 characters at 6 points; 100 down holds 13 lines.
    const struct {
        const char* What;
        std::vector<std::string> Lines;
        bool Cut;
        std::vector<std::string> Drawn;
        double Size;  // 0: fits at no size
    } cases[] = {
        {"short lines take the layout's size",
         {"abc", "de  ", "", "", ""},
         false,
         {"abc", "de"},
         12},
        {"a longer line shrinks the type",
         {"abcdefghij", "", "", "", ""},
         false,
         {"abcdefghij"},
         6},
        {"too long for 6 points: wrapped evenly, the lines below move down",
         {"aaaa bbbb cccc", "town", "", "", ""},
         false,
         {"aaaa bbbb", "cccc", "town"},
         6.0 * 10 / 9},
        {"wrapped again onto a further empty line",
         {"aaaa bbbb cccc dddd eeee ffff", "", "", "", ""},
         false,
         {"aaaa bbbb", "cccc dddd", "eeee ffff"},
         6.0 * 10 / 9},
        {"after a hyphen", {"Hans-Joachim", "", "", "", ""}, false, {"Hans-", "Joachim"}, 36 / 4.2},
        {"no empty line below", {"aaaa bbbb cccc", "b", "c", "d", "e"}, false, {}, 0},
        {"no word break", {"aaaaaaaaaaaaaa", "", "", "", ""}, false, {}, 0},
        {"cut at the last word that fits",
         {"aaaa bbbb cccc", "b", "c", "d", "e"},
         true,
         {"aaaa bbbb", "b", "c", "d", "e"},
         6.0 * 10 / 9},
        {"cut at a character where no break fits",
         {"aaaaaaaaaaaaaa", "b", "", "", ""},
         true,
         {"aaaaaaaaaa", "b"},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const FittedLines fitted = FitLines(c.Lines, 36, 100, 12, Monospaced, c.Cut);
        EXPECT_EQ(fitted.Fits, c.Size > 0);
        if (c.Size == 0) continue;
        EXPECT_EQ(fitted.Lines, c.Drawn);
        EXPECT_NEAR(fitted.Size, c.Size, 1e-9);
        EXPECT_EQ(fitted.From.size(), fitted.Lines.size());
    }
    // Five lines at 6 points need 36 points down.
    EXPECT_FALSE(FitLines({"a", "b", "c", "d", "e"}, 36, 35, 12, Monospaced).Fits);
    EXPECT_TRUE(FitLines({"a", "b", "c", "d", "e"}, 36, 36, 12, Monospaced).Fits);
}

TEST(EdgePadding, ALayoutWithoutPaddingGetsItUnlessOneIsSet) {
    const ProductLookup edgeToEdge = [](std::string_view) {
        LayoutChoice choice = ParseLayout("roll-62x29");
        choice.Layout->Padding = 0;
        return choice;
    };
    EXPECT_EQ(ParseSettings("Dymo 11352", "", "", "", "", "", edgeToEdge).Settings->Layout.Padding,
              EdgePadding);
    EXPECT_EQ(ParseSettings("Dymo 11352", "", "", "", "", "0", edgeToEdge).Settings->Layout.Padding,
              0);
    EXPECT_EQ(ParseSettings("roll-62x29", "", "", "", "", "").Settings->Layout.Padding,
              LabelPadding);
    // Refused only where no line of text is left room at 6 points.
    EXPECT_TRUE(ParseSettings("a4-3x7", "", "", "", "", "15").Settings);
    EXPECT_NE(ParseSettings("a4-3x7", "", "", "", "", "18").Refusal.find("too small for a line"),
              std::string::npos);
}

}  // namespace
}  // namespace labeldesk
