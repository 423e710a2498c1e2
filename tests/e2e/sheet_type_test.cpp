// How labeldesk-sheet and the form set a label's lines: the font family asked for, each line
// aligned, a bold first line, one CJK face a label; what they refuse; and the preview's pictures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "label/sheet_layout.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double Mm = 72.0 / 25.4;

// Three labels of lines of different lengths, for the first row of a4-3x7.
const std::string ThreeLabels =
    LabelLines({"A1", "K", "Dr. Hans Mueller", "Hauptstrasse 1", "10115 Berlin", "", ""}) +
    LabelLines({"A2", "K", "Wide Wandering Words Away", "x", "", "", ""}) +
    LabelLines({"A3", "K", "Padded by blanks     ", "Ilse Iris Illing", "", "", ""});

class SheetTypeTest : public ProgramTest {
  protected:
    // Prints the label shown once, and waits until the form shows it again and waits for a key.
    ::testing::AssertionResult PrintShownLabel(const std::string& code) {
        Session.Type("l");
        if (auto asked = Session.WaitForScreenText("How many times would you like to print");
            !asked)
            return asked;
        Session.Type("1\r");
        if (auto ready = Session.WaitForScreenText("Make Sure Printer is ON-LINE"); !ready)
            return ready;
        Session.Type(" ");
        return WaitForLabel(code);
    }
};

// Each line stands where its alignment puts it inside its label's text area, in the proportional
// face asked for, bold on the first line where that is asked: its box from pdftotext within
// 0.5 mm of the area's left edge, centre or right edge.
TEST_F(SheetTypeTest, EachLineStandsWhereItsAlignmentPutsItInTheFaceAskedFor) {
    WriteFileBytes(DataFile(), ThreeLabels);
    const SheetSettings settings = ParseSettings("a4-3x7", "", "", "").Settings.value();
    const struct {
        std::vector<std::string> Args;
        Variables Env;
        int Align;  // -1 left, 0 centre, 1 right
        std::set<std::string> Fonts;
    } cases[] = {
        {{"--font", "DejaVu Sans", "--align", "centre"}, {}, 0, {"DejaVuSans"}},
        {{"--align", "center", "--bold-first-line"},
         {{"LABELDESK_SHEET_FONT", "DejaVu Sans"}},
         0,
         {"DejaVuSans", "DejaVuSans-Bold"}},
        {{},
         {{"LABELDESK_SHEET_ALIGN", "right"}, {"LABELDESK_SHEET_BOLD_FIRST", "1"}},
         1,
         {"DejaVuSansMono", "DejaVuSansMono-Bold"}},
        {{"--font", "DejaVu Serif"}, {}, -1, {"DejaVuSerif"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args) + " " + ::testing::PrintToString(c.Env));
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", "type.pdf", "QEVA.DAT"});
        const ProgramRun run = RunSheet(args, Dir.Path(), c.Env);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(PdfFontNames(Dir / "type.pdf"), c.Fonts);
        // Each line's box: its words' in its label's column at its height.
        std::map<std::pair<int, long>, PdfWord> lines;
        for (const PdfWord& word : PdfWords(Dir / "type.pdf")) {
            const int position = static_cast<int>(
                std::floor((word.XMin / Mm - settings.Layout.Left) / settings.Layout.ColumnPitch));
            auto [at, first] = lines.try_emplace({position, std::lround(word.YMax)}, word);
            at->second.XMin = std::min(at->second.XMin, word.XMin);
            at->second.XMax = std::max(at->second.XMax, word.XMax);
            if (!first) at->second.Text += " " + word.Text;
        }
        int seen = 0;
        for (const auto& [where, line] : lines) {
            SCOPED_TRACE(line.Text);
            const int position = where.first;
            ASSERT_GE(position, 0);
            ASSERT_LT(position, 3);
            const TextArea area = LabelTextArea(settings, position);
            const double left = (settings.Layout.PlaceOf(position).X + area.Left) * Mm;
            const double right = left + area.Width * Mm;
            const double at = c.Align < 0   ? line.XMin - left
                              : c.Align > 0 ? line.XMax - right
                                            : (line.XMin + line.XMax) / 2 - (left + right) / 2;
            EXPECT_LT(std::abs(at), 0.5 * Mm) << "off by " << at / Mm << " mm";
            ++seen;
        }
        EXPECT_EQ(seen, 7);
    }
}

// A family fontconfig does not have, an alignment, a flag or a language that is none is refused
// before anything is drawn: by labeldesk-sheet with status 3, by the form before it takes the
// terminal with status 120, each with its sentence.
TEST_F(SheetTypeTest, AFamilyOrAlignmentThatIsNoneIsRefusedAtStart) {
    WriteFileBytes(DataFile(), ThreeLabels);
    const struct {
        const char* Option;
        const char* Variable;
        const char* Value;
        const char* Says;
    } cases[] = {
        {"--font", "LABELDESK_SHEET_FONT", "Nonesuch Grotesk",
         "font \"Nonesuch Grotesk\" is not a family fontconfig has (fc-list : family lists them)"},
        {"--font", "LABELDESK_SHEET_FONT", "DejaVu Sans, DejaVu Serif",
         "font \"DejaVu Sans, DejaVu Serif\" is not one font family's name (fc-list : family "
         "lists them)"},
        {"--align", "LABELDESK_SHEET_ALIGN", "middle",
         "alignment \"middle\" is not left, centre or right"},
        {nullptr, "LABELDESK_SHEET_BOLD_FIRST", "yes", "bold first line \"yes\" is not 0 or 1"},
        {"--language", "LABELDESK_SHEET_LANGUAGE", "fr",
         "language \"fr\" is none of ja, ko, zh-cn, zh-tw, zh-hk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        std::vector<ProgramRun> runs;
        if (c.Option)
            runs.push_back(RunSheet({c.Option, c.Value, "-o", "x.pdf", "QEVA.DAT"}, Dir.Path()));
        runs.push_back(RunSheet({"-o", "x.pdf", "QEVA.DAT"}, Dir.Path(), {{c.Variable, c.Value}}));
        for (const ProgramRun& run : runs) {
            EXPECT_EQ(run.Status, 3) << Shown(run);
            EXPECT_EQ(run.Err, std::string("labeldesk-sheet: ") + c.Says + "\n");
            EXPECT_FALSE(fs::exists(Dir / "x.pdf"));
        }
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {},
                              {{"LABELDESK_SHEET", "a4-3x7"},
                               {"LABELDESK_PRINTER", "pdf:" + (Dir / "x.pdf").string()},
                               {c.Variable, c.Value}}));
        EXPECT_EQ(session.WaitExit(), 120) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(c.Says), std::string::npos) << session.ErrorOutput();
        EXPECT_EQ(session.Output(), "");
    }
    // What the form asks labeldesk-sheet at its start: the family a name is drawn in.
    const ProgramRun described = RunSheet({"--describe-font", "dejavu sans"}, Dir.Path());
    EXPECT_EQ(described.Status, 0) << Shown(described);
    EXPECT_EQ(described.Out, "DejaVu Sans\n");
}

// Each CJK label is drawn in one CJK face, of the language its characters show, though the
// tests' fonts have a Chinese, a Japanese and a Korean face and one for all three: no label's
// glyphs come from two of them.
TEST_F(SheetTypeTest, EachCjkLabelIsDrawnInOneFaceOfItsLanguage) {
    WriteFileBytes(
        DataFile(),
        // Japanese: kanji and kana; Chinese: Han alone; Korean: hangul and a Han place name.
        LabelLines({"JA", "K", "山田太郎 さま", "東京都千代田区丸の内", "〒100-0005", "", ""}) +
            LabelLines({"ZH", "K", "王小明 先生", "北京市朝阳区建国路", "邮编 100022", "", ""}) +
            LabelLines({"KO", "K", "김철수 님", "서울특별시 中區 세종대로", "", "", ""}) +
            LabelLines({"HAN", "K", "東京都港区", "", "", "", ""}));
    const std::set<std::string> latin = {"DejaVuSansMono", "DejaVuSansMono-Bold"};
    // The CJK face of the label with `code`, drawn with `env`; "" where there is not exactly one.
    auto cjkFace = [&](const std::string& code, const Variables& env) -> std::string {
        const ProgramRun run =
            RunSheet({"--code", code, "-o", code + ".pdf", "QEVA.DAT"}, Dir.Path(), env);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        std::set<std::string> faces;
        for (const std::string& font : PdfFontNames(Dir / (code + ".pdf")))
            if (!latin.contains(font)) faces.insert(font);
        EXPECT_EQ(faces.size(), 1u) << code << ": " << ::testing::PrintToString(faces);
        return faces.size() == 1 ? *faces.begin() : "";
    };
    const std::string japanese = cjkFace("JA", {});
    const std::string chinese = cjkFace("ZH", {});
    const std::string korean = cjkFace("KO", {});
    EXPECT_NE(japanese, chinese);
    EXPECT_NE(korean, chinese);
    EXPECT_NE(korean, japanese);
    // Han alone is Chinese unless the print names another language; kana stays Japanese.
    EXPECT_EQ(cjkFace("HAN", {}), chinese);
    EXPECT_EQ(cjkFace("HAN", {{"LABELDESK_SHEET_LANGUAGE", "ja"}}), japanese);
    EXPECT_EQ(cjkFace("JA", {{"LABELDESK_SHEET_LANGUAGE", "zh-cn"}}), japanese);
    // A Korean face without every Han character of the label gives way to one that has them all.
    EXPECT_NE(cjkFace("HAN", {{"LABELDESK_SHEET_LANGUAGE", "ko"}}), "");
}

// A pixel's grey, 0 black to 255 white, of a PNG file; -1 where it cannot be read.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<int> Greys;
    int At(int x, int y) const { return Greys[static_cast<std::size_t>(y * Width + x)]; }
};
Picture ReadPicture(const fs::path& png) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.Width = cairo_image_surface_get_width(surface);
        picture.Height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const auto pixel =
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
                picture.Greys.push_back(static_cast<int>(
                    ((pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff)) / 3));
            }
    }
    cairo_surface_destroy(surface);
    return picture;
}

// A preview is the print's pages as pictures at 150 dpi, each label outlined: A4 is 1240 x 1754
// pixels, the first label's left edge grey down its height and white beside it; a print of
// several pages is a picture a page, named by its number, which standard output cannot take.
TEST_F(SheetTypeTest, APreviewIsEachPageAsAPictureWithTheLabelsOutlined) {
    std::string labels;
    for (int n = 0; n < 8; ++n) labels += ThreeLabels;  // 24 labels: two pages of a4-3x7
    WriteFileBytes(DataFile(), ThreeLabels);
    WriteFileBytes(Dir / "MANY.DAT", labels);
    const SheetSettings a4 = ParseSettings("a4-3x7", "", "", "").Settings.value();
    const double dots = 150 / 25.4;
    const int edge = static_cast<int>(std::lround(a4.Layout.Left * dots));
    const int top = static_cast<int>(std::lround(a4.Layout.Top * dots));
    const int height = static_cast<int>(a4.Layout.LabelHeight * dots);

    const ProgramRun one = RunSheet({"-o", "look.png", "QEVA.DAT"}, Dir.Path());
    ASSERT_EQ(one.Status, 0) << Shown(one);
    const Picture page = ReadPicture(Dir / "look.png");
    ASSERT_EQ(page.Width, 1240);
    ASSERT_EQ(page.Height, 1754);
    for (int y = top + 5; y < top + height - 5; y += 10) {
        SCOPED_TRACE(y);
        // The line is half a point wide: on the edge's pixel or the one before it.
        EXPECT_LT(std::min(page.At(edge, y), page.At(edge - 1, y)), 230);
        EXPECT_EQ(page.At(edge - 4, y), 255);
        EXPECT_EQ(page.At(edge + 4, y), 255);
    }
    // The lines are drawn: somewhere inside the first label a pixel is dark.
    int darkest = 255;
    for (int y = top; y < top + height; ++y)
        for (int x = edge + 5; x < edge + 300; ++x) darkest = std::min(darkest, page.At(x, y));
    EXPECT_LT(darkest, 60);

    const ProgramRun several = RunSheet({"--preview", "-o", "pages.png", "MANY.DAT"}, Dir.Path());
    ASSERT_EQ(several.Status, 0) << Shown(several);
    EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"MANY.DAT", "QEVA.DAT", "look.png",
                                                            "pages-1.png", "pages-2.png"}));
    EXPECT_EQ(ReadPicture(Dir / "pages-2.png").Height, 1754);

    const ProgramRun out = RunSheet({"--preview", "MANY.DAT"}, Dir.Path());
    EXPECT_EQ(out.Status, 1) << Shown(out);
    EXPECT_EQ(out.Out, "");
    EXPECT_NE(out.Err.find("a preview of several pages is several pictures"), std::string::npos)
        << out.Err;
    const ProgramRun queue = RunSheet({"--preview", "--queue", "office", "QEVA.DAT"}, Dir.Path());
    EXPECT_EQ(queue.Status, 2) << Shown(queue);
}

// The form's print with the type's variables is labeldesk-sheet's with the same options, byte for
// byte but its date: the settings cross to labeldesk-sheet in the label stream, whole.
TEST_F(SheetTypeTest, TheFormsPrintIsLabeldeskSheetsWithTheSameOptions) {
    WriteFileBytes(DataFile(), LabelLines({"R1", "K", "Frau Ilse Illing", "王小明 北京市",
                                           "Hauptstrasse 12", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "a4-3x7"},
                           {"LABELDESK_PRINTER", "pdf:" + (Dir / "form.pdf").string()},
                           {"LABELDESK_SHEET_FONT", "DejaVu Sans"},
                           {"LABELDESK_SHEET_ALIGN", "right"},
                           {"LABELDESK_SHEET_BOLD_FIRST", "1"},
                           {"LABELDESK_SHEET_LANGUAGE", "ja"}}));
    ASSERT_TRUE(WaitForLabel("R1"));
    ASSERT_TRUE(PrintShownLabel("R1"));
    ASSERT_TRUE(QuitWithQ(Session));
    const ProgramRun run =
        RunSheet({"--font", "DejaVu Sans", "--align", "right", "--bold-first-line", "--language",
                  "ja", "-o", "sheet.pdf", "QEVA.DAT"},
                 Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    const std::string form = Undated(ReadFileBytes(Dir / "form.pdf").value_or(""));
    const std::string sheet = Undated(ReadFileBytes(Dir / "sheet.pdf").value_or(""));
    ASSERT_TRUE(form.starts_with("%PDF-"));
    EXPECT_TRUE(form == sheet) << "the form drew " << form.size() << " bytes, labeldesk-sheet "
                               << sheet.size();
    EXPECT_TRUE(PdfFontNames(Dir / "form.pdf").contains("DejaVuSans-Bold"));
}

}  // namespace
}  // namespace labeldesk::e2e
