// The label product catalogue on templates of an invented brand the tests write themselves:
// lengths in every unit, names matched loosely, equivalents followed, shapes refused, several
// grids a page; and the layouts those products become.
#include "sheet/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "label/sheet_layout.h"
#include "support/test_folder.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

constexpr double Pt = 25.4 / 72;

TEST(TemplateLength, ReadsEachUnitAndPointsWithoutOne) {
    const struct {
        const char* Text;
        double Millimetres;
    } read[] = {
        {"10mm", 10},   {"1.5cm", 15}, {"1in", 25.4},         {"0.0625in", 1.5875},
        {"72pt", 25.4}, {"72", 25.4},  {"181.4", 181.4 * Pt}, {"1pc", 12 * Pt},
        {" 3 mm ", 3},  {"0", 0},      {"-2mm", -2},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.Text);
        const std::optional<double> length = TemplateLength(c.Text);
        ASSERT_TRUE(length);
        EXPECT_NEAR(*length, c.Millimetres, 1e-9);
    }
    for (const char* bad : {"", "mm", "5furlong", "5 m m", "abc", "1e999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TemplateLength(bad));
    }
}

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write("paper-sizes.xml", R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
  <Paper-size id="Half-Letter" _name="Half" pwg_size="na_invoice" width="5.5in" height="8.5in"/>
</Glabels-paper-sizes>
)");
        Write("quillmark-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Quillmark" part="Q-100" size="A4" _description="Parcel labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="70mm" height="4cm" round="2mm">
      <Markup-margin size="9pt"/>
      <Layout nx="3" ny="7" x0="0" y0="8.5mm" dx="70mm" dy="40mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-100X" equiv="Q-100"/>
  <Template brand="Quillmark" part="Q-100Y" equiv="Q-100X" _description="Freezer labels"/>
  <Template brand="Quillmark" part="Q-101" equiv="Q-999"/>
  <Template brand="Quillmark" part="Q-200" size="A4" _description="Round stickers">
    <Label-round id="0" radius="20mm"><Layout nx="4" ny="6" x0="5mm" y0="5mm" dx="50mm" dy="48mm"/></Label-round>
  </Template>
  <Template brand="Quillmark" part="Q-300"
            size="Other" width="200mm" height="100mm" _description="Two blocks">
    <Label-rectangle id="0" width="1.6in" height="1in">
      <Layout nx="2" ny="2" x0="5mm" y0="5mm" dx="45mm" dy="30mm"/>
      <Layout nx="1" ny="3" x0="150mm" y0="2mm" dx="0" dy="30mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-400" size="Half-Letter" _description="Narrow strips">
    <Label-rectangle id="0" width="25mm" height="90mm">
      <Markup-margin size="1mm"/>
      <Layout nx="4" ny="2" x0="5mm" y0="5mm" dx="30mm" dy="95mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-500" size="B7" _description="Odd paper">
    <Label-rectangle id="0" width="70mm" height="40mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
        Read = ReadCatalogue(Dir.string());
        ASSERT_EQ(Read.Failure, "");
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir / name) << text;
    }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    Catalogue Read;
};

TEST_F(CatalogueTest, FindsAProductByBrandAndPartWhateverTheCaseAndSpacing) {
    for (const char* name : {"Quillmark Q-100", "quillmark q100", "QUILLMARK_Q_100",
                             "quillmark-q-100", "  Quillmark   Q 100 "}) {
        SCOPED_TRACE(name);
        const LayoutChoice found = FindProduct(Read, name);
        ASSERT_TRUE(found.Layout) << found.Refusal;
        const SheetLayout& l = *found.Layout;
        EXPECT_EQ(l.Name, name);
        EXPECT_DOUBLE_EQ(l.PageWidth, 210);
        EXPECT_DOUBLE_EQ(l.PageHeight, 297);
        EXPECT_EQ(l.Columns, 3);
        EXPECT_EQ(l.Rows, 7);
        EXPECT_DOUBLE_EQ(l.LabelWidth, 70);
        EXPECT_DOUBLE_EQ(l.LabelHeight, 40);
        EXPECT_DOUBLE_EQ(l.Left, 0);
        EXPECT_DOUBLE_EQ(l.Top, 8.5);
        EXPECT_DOUBLE_EQ(l.ColumnPitch, 70);
        EXPECT_DOUBLE_EQ(l.RowPitch, 40);
        EXPECT_NEAR(l.Padding, 9 * Pt, 1e-9);
        EXPECT_FALSE(l.Turned);
        EXPECT_TRUE(l.MoreGrids.empty());
    }
}

// An equivalent, and an equivalent of one, is the sheet it names under its own name; its own
// description stays where it has one.
TEST_F(CatalogueTest, EquivalentsTakeTheSheetTheyName) {
    const LayoutChoice original = FindProduct(Read, "Quillmark Q-100");
    ASSERT_TRUE(original.Layout);
    for (const char* name : {"Quillmark Q-100X", "Quillmark Q-100Y"}) {
        SCOPED_TRACE(name);
        const LayoutChoice found = FindProduct(Read, name);
        ASSERT_TRUE(found.Layout) << found.Refusal;
        EXPECT_EQ(DescribeLayout(*found.Layout), DescribeLayout(*original.Layout));
    }
    const std::vector<const LabelProduct*> freezer = MatchingProducts(Read, {"freezer"});
    ASSERT_EQ(freezer.size(), 1u);
    EXPECT_EQ(ProductName(*freezer[0]), "Quillmark Q-100Y");
    const std::vector<const LabelProduct*> parcel = MatchingProducts(Read, {"parcel"});
    ASSERT_EQ(parcel.size(), 2u);
    EXPECT_EQ(ProductName(*parcel[1]), "Quillmark Q-100X");
}

TEST_F(CatalogueTest, RefusesWhatItCannotPrintOnSayingWhy) {
    const struct {
        const char* Name;
        const char* Says;
    } cases[] = {
        {"Quillmark Q-200", "is a round label: only rectangular labels are printed on"},
        {"Quillmark Q-101", "names an equivalent product that is not there"},
        {"Quillmark Q-500", "is on paper of a size not known (B7)"},
        {"Quillmark Q-9", "labeldesk-sheet --list"},
        {"Quillmark", "labeldesk-sheet --list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const LayoutChoice found = FindProduct(Read, c.Name);
        EXPECT_FALSE(found.Layout);
        EXPECT_NE(found.Refusal.find(c.Says), std::string::npos) << found.Refusal;
        EXPECT_NE(found.Refusal.find("label sheet \"" + std::string(c.Name) + "\""),
                  std::string::npos)
            << found.Refusal;
    }
}

TEST_F(CatalogueTest, AFolderWithoutTemplatesNamesThePackage) {
    const fs::path empty = Dir / "empty";
    fs::create_directory(empty);
    for (const fs::path& folder : {empty, Dir / "missing"}) {
        const Catalogue none = ReadCatalogue(folder.string());
        EXPECT_FALSE(none.Installed);
        const LayoutChoice found = FindProduct(none, "Quillmark Q-100");
        EXPECT_FALSE(found.Layout);
        EXPECT_NE(found.Refusal.find("install the glabels-data package"), std::string::npos)
            << found.Refusal;
    }
    // A template file that is not XML is named, with its line.
    Write("broken-templates.xml", "<Glabels-templates>\n<Template brand=\"Q\"\n");
    const Catalogue broken = ReadCatalogue(Dir.string());
    EXPECT_NE(broken.Failure.find("broken-templates.xml\": line 2"), std::string::npos)
        << broken.Failure;
    EXPECT_FALSE(FindProduct(broken, "Quillmark Q-100").Layout);
}

// Several Layout elements are several grids: positions run through the first grid by rows, then
// the next.
TEST_F(CatalogueTest, EachLayoutOfATemplateIsAGridOfItsPage) {
    const LayoutChoice found = FindProduct(Read, "quillmark q-300");
    ASSERT_TRUE(found.Layout) << found.Refusal;
    const SheetLayout& l = *found.Layout;
    EXPECT_DOUBLE_EQ(l.PageWidth, 200);
    EXPECT_DOUBLE_EQ(l.PageHeight, 100);
    EXPECT_DOUBLE_EQ(l.LabelWidth, 40.64);
    EXPECT_DOUBLE_EQ(l.LabelHeight, 25.4);
    // No margin in the template: no padding.
    EXPECT_DOUBLE_EQ(l.Padding, 0);
    EXPECT_EQ(l.LabelsPerPage(), 7);
    const struct {
        double X, Y;
    } places[] = {{5, 5}, {50, 5}, {5, 35}, {50, 35}, {150, 2}, {150, 32}, {150, 62}};
    for (int position = 0; position < 7; ++position) {
        SCOPED_TRACE(position);
        EXPECT_DOUBLE_EQ(l.PlaceOf(position).X, places[position].X);
        EXPECT_DOUBLE_EQ(l.PlaceOf(position).Y, places[position].Y);
    }
}

// A label too narrow for its lines across holds them along its length; one that holds them
// across is never turned.
TEST_F(CatalogueTest, ANarrowLabelIsTurnedOnlyWhereItsLinesDoNotFitAcross) {
    const LayoutChoice narrow = FindProduct(Read, "Quillmark Q-400");
    ASSERT_TRUE(narrow.Layout) << narrow.Refusal;
    EXPECT_TRUE(narrow.Layout->Turned);
    EXPECT_GE(TypeSizeFor(*narrow.Layout), SmallestTypeSize);
    EXPECT_NEAR(narrow.Layout->PageWidth, 5.5 * 25.4, 1e-9);
    EXPECT_FALSE(FindProduct(Read, "Quillmark Q-100").Layout->Turned);
}

TEST_F(CatalogueTest, ListsThePrintableProductsEveryWordMatches) {
    auto names = [&](const std::vector<std::string>& words) {
        std::vector<std::string> found;
        for (const LabelProduct* product : MatchingProducts(Read, words))
            found.push_back(ProductName(*product));
        return found;
    };
    using Names = std::vector<std::string>;
    // Round labels, a missing equivalent and an unknown paper are not offered.
    EXPECT_EQ(names({}), (Names{"Quillmark Q-100", "Quillmark Q-100X", "Quillmark Q-100Y",
                                "Quillmark Q-300", "Quillmark Q-400"}));
    EXPECT_EQ(names({"QUILL", "blocks"}), (Names{"Quillmark Q-300"}));
    EXPECT_EQ(names({"q-100y"}), (Names{"Quillmark Q-100Y"}));
    EXPECT_EQ(names({"quillmark-q-300"}), (Names{"Quillmark Q-300"}));
    EXPECT_EQ(names({"quill", "round"}), Names{});
    EXPECT_EQ(ProductList(MatchingProducts(Read, {"q-30"})),
              "Quillmark Q-300  40.6 x 25.4 mm  7 on 200 x 100 mm  Two blocks\n");
    EXPECT_EQ(ProductList(MatchingProducts(Read, {"q-10"})),
              "Quillmark Q-100   70 x 40 mm  21 on A4  Parcel labels\n"
              "Quillmark Q-100X  70 x 40 mm  21 on A4  Parcel labels\n"
              "Quillmark Q-100Y  70 x 40 mm  21 on A4  Freezer labels\n");
}

TEST(TemplatesFolder, TheSettingFirstThenTheDataFolders) {
    const TempDir folder;
    const fs::path root = folder.Path();
    fs::create_directories(root / "second/libglabels-3.0/templates");
    const std::string before = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    const bool hadBefore = std::getenv("XDG_DATA_DIRS") != nullptr;
    unsetenv(TemplatesFolderVariable);
    setenv("XDG_DATA_DIRS", ((root / "first").string() + ":" + (root / "second").string()).c_str(),
           1);
    EXPECT_EQ(TemplatesFolder(), (root / "second/libglabels-3.0/templates").string());
    setenv("XDG_DATA_DIRS", (root / "first").string().c_str(), 1);
    EXPECT_EQ(TemplatesFolder(), "/usr/share/libglabels-3.0/templates");
    setenv(TemplatesFolderVariable, "/somewhere/else", 1);
    EXPECT_EQ(TemplatesFolder(), "/somewhere/else");
    unsetenv(TemplatesFolderVariable);
    if (hadBefore)
        setenv("XDG_DATA_DIRS", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

// Layouts of several grids in the custom form, the padding setting, and the description the form
// reads back.
TEST(SheetLayoutGrids, TheCustomFormTakesFurtherGrids) {
    const LayoutChoice two = ParseLayout("custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2:0,30");
    ASSERT_TRUE(two.Layout) << two.Refusal;
    EXPECT_EQ(two.Layout->LabelsPerPage(), 7);
    EXPECT_DOUBLE_EQ(two.Layout->PlaceOf(6).X, 160);
    EXPECT_DOUBLE_EQ(two.Layout->PlaceOf(6).Y, 62);
    const struct {
        const char* Text;
        const char* Why;
    } refused[] = {
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2", "custom form"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2:0,30:", "custom form"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:100,2:0,30", "two of its grids"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:180,2:0,30", "leave the page"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2:0,20", "overlap"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:0x3:160,2:0,30", "between 1 and 1000"},
        {"custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,-2:0,30", "margin below 0"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Text);
        const LayoutChoice choice = ParseLayout(c.Text);
        EXPECT_FALSE(choice.Layout);
        EXPECT_NE(choice.Refusal.find(c.Why), std::string::npos) << choice.Refusal;
    }
}

TEST(SheetLayoutGrids, ADescribedLayoutReadsBackWhole) {
    SheetLayout layout = *ParseLayout("custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2:0,30").Layout;
    layout.Padding = 1.7638888888888888;
    layout.Turned = true;
    const LayoutChoice back = ReadDescribedLayout(DescribeLayout(layout));
    ASSERT_TRUE(back.Layout) << back.Refusal;
    EXPECT_EQ(DescribeLayout(*back.Layout), DescribeLayout(layout));
    EXPECT_EQ(back.Layout->Padding, layout.Padding);
    EXPECT_TRUE(back.Layout->Turned);
    ASSERT_EQ(back.Layout->MoreGrids.size(), 1u);
    EXPECT_EQ(back.Layout->MoreGrids[0].Rows, 3);
    for (const char* garbled : {"", "custom:1x1\npadding 1\nturned 0\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding -1\nturned 0\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding 1\nturned 2\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding 1\n"}) {
        SCOPED_TRACE(garbled);
        EXPECT_FALSE(ReadDescribedLayout(garbled).Layout);
    }
}

TEST(SheetLayoutGrids, ThePaddingSetReplacesTheLayoutsOwnWhileTheTextStillFits) {
    const struct {
        const char* Padding;
        double Taken;  // -1 where refused
        const char* Why;
    } cases[] = {
        {"", LabelPadding, ""},
        {"0", 0, ""},
        {"4.5", 4.5, ""},
        {"14", -1, "too small"},
        {"20.5", -1, "from 0 to 20"},
        {"-1", -1, "from 0 to 20"},
        {"2mm", -1, "from 0 to 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Padding);
        const SettingsChoice choice = ParseSettings("a4-3x7", "", "", "", "", c.Padding);
        if (c.Taken < 0) {
            EXPECT_FALSE(choice.Settings);
            EXPECT_NE(choice.Refusal.find(c.Why), std::string::npos) << choice.Refusal;
            continue;
        }
        ASSERT_TRUE(choice.Settings) << choice.Refusal;
        EXPECT_DOUBLE_EQ(choice.Settings->Layout.Padding, c.Taken);
    }
    // Less padding, bigger type, up to the largest size.
    const SheetLayout tight = ParseSettings("a4-3x7", "", "", "", "", "0").Settings->Layout;
    const SheetLayout roomy = ParseSettings("a4-3x7", "", "", "", "", "6").Settings->Layout;
    EXPECT_GT(TypeSizeFor(tight), TypeSizeFor(roomy));
}

// A name that is neither built in nor custom goes to the product lookup, which has the last word.
TEST(SheetLayoutGrids, ANameNeitherBuiltInNorCustomIsAskedOfTheProducts) {
    std::vector<std::string> asked;
    const ProductLookup lookup = [&](std::string_view name) -> LayoutChoice {
        asked.emplace_back(name);
        if (name == "Quillmark Q-1")
            return ParseLayout("custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1");
        return {std::nullopt, "not in the catalogue"};
    };
    EXPECT_TRUE(ParseLayout("a4-3x7", lookup).Layout);
    EXPECT_TRUE(ParseLayout("custom:62x29:1x1:62x29:0,0:62,29", lookup).Layout);
    EXPECT_EQ(ParseLayout("", lookup).Layout, std::nullopt);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ParseSettings("Quillmark Q-1", "21", "", "", "", "", lookup).Settings->Layout.Columns, 3);
    EXPECT_EQ(ParseLayout("Quillmark Q-2", lookup).Refusal, "not in the catalogue");
    EXPECT_EQ(asked, (std::vector<std::string>{"Quillmark Q-1", "Quillmark Q-2"}));
}

}  // namespace
}  // namespace labeldesk
