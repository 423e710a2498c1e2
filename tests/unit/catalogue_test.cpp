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

// One PostScript point in millimetres, at 72 to the inch, so 72 points come to 25.4 mm.
constexpr double Pt = 25.4 / 72;

// A bare number is taken as points, which is why "72" and "72pt" both give 25.4 mm and "181.4"
// about 63.99 mm. A pica is 12 points. Spaces around the number and the unit are allowed, and so
// are zero and negative lengths: reading a length does not judge its range.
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
        // An assertion rather than an expectation, since the next line dereferences the optional.
        ASSERT_TRUE(length);
        EXPECT_NEAR(*length, c.Millimetres, 1e-9);
    }
    // Refused are an empty text, a unit without a number, an unknown unit, a unit with a space
    // inside it, and a number too large for a double (1e999).
    for (const char* bad : {"", "mm", "5furlong", "5 m m", "abc", "1e999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TemplateLength(bad));
    }
}

// Each test gets a fresh fixture, so the folder is written and read anew every time and a file
// added by one test does not reach the next.
class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ids here are what the size attribute of a template refers to. There is no B7 among
        // them, which is what makes Q-500 a product on unknown paper.
        Write("paper-sizes.xml", R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
  <Paper-size id="Half-Letter" _name="Half" pwg_size="na_invoice" width="5.5in" height="8.5in"/>
</Glabels-paper-sizes>
)");
        // Each product stands for one case. Q-100 mixes units; Q-100Y reaches it in two steps
        // through Q-100X; Q-101 points at a part that does not exist; Q-200 is round; Q-300 gives
        // its own page size and has two grids; Q-400 is narrow; Q-500 names unlisted paper.
        // Several tests count or list these products, so one added here can change what they
        // expect.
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
        // Read once both files are written. A failed assertion in SetUp keeps the test body from
        // running, so the tests can rely on a catalogue that was read without failure.
        Read = ReadCatalogue(Dir.string());
        ASSERT_EQ(Read.Failure, "");
    }

    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a following read of the folder.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir / name) << text;
    }

    // Must stay declared before Dir, which is initialised from it: members are initialised in the
    // order they are declared.
    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    Catalogue Read;
};

// Case, spaces, hyphens and underscores do not count in the comparison, not even a separator left
// out altogether, as in "q100" for "Q-100".
TEST_F(CatalogueTest, FindsAProductByBrandAndPartWhateverTheCaseAndSpacing) {
    for (const char* name : {"Quillmark Q-100", "quillmark q100", "QUILLMARK_Q_100",
                             "quillmark-q-100", "  Quillmark   Q 100 "}) {
        SCOPED_TRACE(name);
        const LayoutChoice found = FindProduct(Read, name);
        ASSERT_TRUE(found.Layout) << found.Refusal;
        const SheetLayout& l = *found.Layout;
        // The layout bears the name just as it was asked for, outer spaces included, not the
        // catalogue's spelling of it.
        EXPECT_EQ(l.Name, name);
        EXPECT_DOUBLE_EQ(l.PageWidth, 210);
        EXPECT_DOUBLE_EQ(l.PageHeight, 297);
        EXPECT_EQ(l.Columns, 3);
        EXPECT_EQ(l.Rows, 7);
        EXPECT_DOUBLE_EQ(l.LabelWidth, 70);
        // Written as 4cm in the template; the layout holds millimetres throughout.
        EXPECT_DOUBLE_EQ(l.LabelHeight, 40);
        EXPECT_DOUBLE_EQ(l.Left, 0);
        EXPECT_DOUBLE_EQ(l.Top, 8.5);
        EXPECT_DOUBLE_EQ(l.ColumnPitch, 70);
        EXPECT_DOUBLE_EQ(l.RowPitch, 40);
        // The template's Markup-margin becomes the padding: 9 points are 3.175 mm. It is converted
        // from points, hence the tolerance.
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
        // The two layouts have different names, so this comparison works because the description
        // leaves the name out and holds the geometry.
        EXPECT_EQ(DescribeLayout(*found.Layout), DescribeLayout(*original.Layout));
    }
    // Q-100Y has a description of its own, and that one is searched, not the one of the sheet it
    // stands for.
    const std::vector<const LabelProduct*> freezer = MatchingProducts(Read, {"freezer"});
    ASSERT_EQ(freezer.size(), 1u);
    EXPECT_EQ(ProductName(*freezer[0]), "Quillmark Q-100Y");
    // Q-100X has no description and takes "Parcel labels" from Q-100, so both match, in the order
    // of the file. Q-100Y is missing here because its own description replaced the inherited one.
    const std::vector<const LabelProduct*> parcel = MatchingProducts(Read, {"parcel"});
    ASSERT_EQ(parcel.size(), 2u);
    EXPECT_EQ(ProductName(*parcel[1]), "Quillmark Q-100X");
}

TEST_F(CatalogueTest, RefusesWhatItCannotPrintOnSayingWhy) {
    // The first three products are in the catalogue but cannot be used, and the refusal gives the
    // reason. The last two match no product, the brand alone being no product name, and the
    // refusal points to the listing instead.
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
        // Whatever the reason, the refusal quotes the name as it was asked for.
        EXPECT_NE(found.Refusal.find("label sheet \"" + std::string(c.Name) + "\""),
                  std::string::npos)
            << found.Refusal;
    }
}

TEST_F(CatalogueTest, AFolderWithoutTemplatesNamesThePackage) {
    const fs::path empty = Dir / "empty";
    fs::create_directory(empty);
    // A folder that exists but holds no templates and one that does not exist are treated alike:
    // the catalogue counts as not installed.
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
    // The good files from SetUp are still in the folder, yet one broken file makes the whole read
    // fail.
    const Catalogue broken = ReadCatalogue(Dir.string());
    EXPECT_NE(broken.Failure.find("broken-templates.xml\": line 2"), std::string::npos)
        << broken.Failure;
    // After a failed read even a product from an intact file is not found, so nothing is picked
    // from a catalogue read in part.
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
    // 1.6 inches by 25.4.
    EXPECT_DOUBLE_EQ(l.LabelWidth, 40.64);
    EXPECT_DOUBLE_EQ(l.LabelHeight, 25.4);
    // No margin in the template: no padding.
    EXPECT_DOUBLE_EQ(l.Padding, 0);
    // Two by two in the first grid and one by three in the second.
    EXPECT_EQ(l.LabelsPerPage(), 7);
    // Positions 0 to 3 fill the first grid row by row, 45 mm apart across and 30 mm down from (5,
    // 5). Positions 4 to 6 go down the single column of the second grid at x = 150, from y = 2 in
    // steps of 30. That grid's dx of 0 does no harm, as it has one column.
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
    // The label is 25 mm wide and 90 mm long with a margin of 1 mm, so its lines have far more
    // room along its length.
    const LayoutChoice narrow = FindProduct(Read, "Quillmark Q-400");
    ASSERT_TRUE(narrow.Layout) << narrow.Refusal;
    EXPECT_TRUE(narrow.Layout->Turned);
    // Turning has to help: the type chosen for the turned label is no smaller than the smallest
    // size allowed.
    EXPECT_GE(TypeSizeFor(*narrow.Layout), SmallestTypeSize);
    EXPECT_NEAR(narrow.Layout->PageWidth, 5.5 * 25.4, 1e-9);
    // At 70 mm wide this label holds its lines across and stays as it is.
    EXPECT_FALSE(FindProduct(Read, "Quillmark Q-100").Layout->Turned);
}

TEST_F(CatalogueTest, ListsThePrintableProductsEveryWordMatches) {
    // Gives the names of the matching products in the order MatchingProducts returns them, so the
    // comparisons below check the order too.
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
    // Every word has to match, but each may do so in a different place and as part of a word:
    // "QUILL" in the brand, "blocks" in the description.
    EXPECT_EQ(names({"QUILL", "blocks"}), (Names{"Quillmark Q-300"}));
    EXPECT_EQ(names({"q-100y"}), (Names{"Quillmark Q-100Y"}));
    // Words are compared as loosely as product names, so one word with hyphens can span the brand
    // and the part.
    EXPECT_EQ(names({"quillmark-q-300"}), (Names{"Quillmark Q-300"}));
    // "Round stickers" of Q-200 would match both words, but a product that cannot be printed on is
    // left out before it is offered.
    EXPECT_EQ(names({"quill", "round"}), Names{});
    // Sizes are rounded to one decimal, 40.64 mm to 40.6. A sheet of size Other has no paper name
    // to show, so its measures stand there instead.
    EXPECT_EQ(ProductList(MatchingProducts(Read, {"q-30"})),
              "Quillmark Q-300  40.6 x 25.4 mm  7 on 200 x 100 mm  Two blocks\n");
    // The shorter name is padded so that the sizes line up. Q-101 would match "q-10" as well but
    // is left out, as its equivalent does not exist.
    EXPECT_EQ(ProductList(MatchingProducts(Read, {"q-10"})),
              "Quillmark Q-100   70 x 40 mm  21 on A4  Parcel labels\n"
              "Quillmark Q-100X  70 x 40 mm  21 on A4  Parcel labels\n"
              "Quillmark Q-100Y  70 x 40 mm  21 on A4  Freezer labels\n");
}

// A folder of templates of several brands, for the lookups by brand, the nearest names, the
// figures rounded off their sheet and the rolls laid as a label printer's media.
class ProductLookupTest : public ::testing::Test {
  protected:
    // Only writes the files and reads nothing, since the garbled one would fail a read of the
    // whole folder. Tests that need the whole catalogue remove that file first.
    void SetUp() override {
        Write("paper-sizes.xml", R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
</Glabels-paper-sizes>
)");
        // The three rounding cases on a page 210 mm wide: Q-475 has columns of 198.570 points,
        // 70.051 mm, and ends at 210.15 mm. Q-476 has labels 0.3 mm wider and 0.2 mm taller than
        // their pitch. Q-477 ends at 3 x 70.34 = 211.02 mm, about a millimetre past the edge.
        Write("quillmark-iso-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Quillmark" part="Q-100" size="A4" _description="Parcel labels">
    <Label-rectangle id="0" width="70mm" height="40mm">
      <Layout nx="3" ny="7" x0="0" y0="8.5mm" dx="70mm" dy="40mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-475" size="A4" _description="Rounded points, 0.15 mm past">
    <Label-rectangle id="0" width="198.570" height="102.121">
      <Layout nx="3" ny="8" x0="0" y0="12.566" dx="198.570" dy="102.121"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-476" size="A4" _description="Pitch rounded below">
    <Label-rectangle id="0" width="70.3mm" height="37.2mm">
      <Layout nx="3" ny="8" x0="0" y0="0" dx="70mm" dy="37mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="Q-477" size="A4" _description="A millimetre past">
    <Label-rectangle id="0" width="70.34mm" height="37mm">
      <Layout nx="3" ny="8" x0="0" y0="0" dx="70.34mm" dy="37mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)");
        // Two labels, each written both ways round: R-28 and R-89 are one size, R-29 and R-90 the
        // other. R-29 is in points, 82 by 255, which comes to 28.93 by 89.96 mm.
        Write("quillmark-rolls-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Quillmark" part="R-28" size="Other" width="28mm" height="89mm">
    <Label-rectangle id="0" width="28mm" height="89mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="R-89" size="Other" width="89mm" height="28mm">
    <Label-rectangle id="0" width="89mm" height="28mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="R-29" size="Other" width="82pt" height="255pt">
    <Label-rectangle id="0" width="82pt" height="255pt"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Quillmark" part="R-90" size="Other" width="90mm" height="29mm">
    <Label-rectangle id="0" width="90mm" height="29mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
        // Brands without a file of their own share one.
        Write("misc-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Inkwell" part="I-1" size="A4" _description="Mixed brands">
    <Label-rectangle id="0" width="70mm" height="40mm"><Layout nx="3" ny="7" x0="0" y0="0" dx="70mm" dy="40mm"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
        // Another brand's file that is no XML: a lookup of a product of Quillmark never reads it.
        Write("zenith-templates.xml", "<Glabels-templates>\n<Template brand=\"Zenith\"\n");
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir / name) << text;
    }

    // Reads from the folder at each call, so a test that removes a file sees the effect in its
    // next lookup.
    LayoutChoice LookUp(std::string_view name) const { return LookUpProduct(Dir.string(), name); }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
};

TEST_F(ProductLookupTest, AProductIsLookedUpInItsBrandsFilesAlone) {
    // The whole catalogue cannot be read for the garbled file...
    EXPECT_NE(ReadCatalogue(Dir.string()).Failure.find("zenith-templates.xml\": line 2"),
              std::string::npos);
    // ...but a product of another brand is found in its brand's two files without it.
    const Catalogue brand = ReadBrandCatalogue(Dir.string(), "Quillmark Q-100");
    EXPECT_EQ(brand.Failure, "");
    // Four sheets and four rolls: both files named after the brand are read whole, whichever
    // product was asked for, and the Inkwell product is not among them.
    EXPECT_EQ(brand.Products.size(), 8u);
    for (const char* name : {"Quillmark Q-100", "quillmark r-28"}) {
        SCOPED_TRACE(name);
        const LayoutChoice found = LookUp(name);
        ASSERT_TRUE(found.Layout) << found.Refusal;
        EXPECT_EQ(found.Layout->Name, name);
    }
    // A brand of no file of its own, and a name that matches nothing, need the whole catalogue:
    // here it says which file it cannot read.
    for (const char* name : {"Inkwell I-1", "Zenith Z-1", "Quillmark Q-999"}) {
        SCOPED_TRACE(name);
        // Q-999 has files of its brand, which read well but do not hold it, so the lookup goes on
        // to the whole folder and meets the garbled file there. I-1 fails the same way although
        // its own file is in order.
        const LayoutChoice found = LookUp(name);
        EXPECT_FALSE(found.Layout);
        EXPECT_NE(found.Refusal.find("zenith-templates.xml\": line 2"), std::string::npos)
            << found.Refusal;
    }
    // With the garbled file gone the whole catalogue reads, and the shared file gives up its
    // product.
    fs::remove(Dir / "zenith-templates.xml");
    EXPECT_TRUE(LookUp("Inkwell I-1").Layout);
}

TEST_F(ProductLookupTest, ANameThatMatchesNothingListsTheNearestProducts) {
    // A name that matches nothing is looked for in the whole catalogue. With the garbled file in
    // place the refusal would be about that file and would list no products.
    fs::remove(Dir / "zenith-templates.xml");
    // The last character of "Q-10O" is the letter O, one character off Q-100. "R-2" is held by
    // R-28 and R-29 but not by R-89 or R-90. Only the first names of the list are given here;
    // others may follow them.
    const struct {
        const char* Name;
        std::vector<std::string> Nearest;  // in order, first ones
    } cases[] = {
        // The part without its brand comes first, then the names holding it.
        {"Q-100", {"\"Quillmark Q-100\""}},
        {"R-2", {"\"Quillmark R-28\"", "\"Quillmark R-29\""}},
        // A letter or two off.
        {"Quillmark Q-10O", {"\"Quillmark Q-100\""}},
        {"Quillmark Q-47", {"\"Quillmark Q-475\"", "\"Quillmark Q-476\"", "\"Quillmark Q-477\""}},
        // The aliases are names too.
        {"DK-22205", {"\"Brother DK-22205\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const LayoutChoice found = LookUp(c.Name);
        ASSERT_FALSE(found.Layout);
        const std::size_t list = found.Refusal.find("the nearest products are ");
        ASSERT_NE(list, std::string::npos) << found.Refusal;
        // Each name is searched for from where the one before was found, so names that are all
        // present but in another order fail.
        std::size_t at = list;
        for (const std::string& name : c.Nearest) {
            const std::size_t next = found.Refusal.find(name, at);
            EXPECT_NE(next, std::string::npos) << name << " in order in " << found.Refusal;
            at = next;
        }
        // The refusal stays a single line, however many products it lists.
        EXPECT_EQ(found.Refusal.find('\n'), std::string::npos);
    }
    // Nothing near: no list, only where to look.
    const LayoutChoice far = LookUp("Wombat 12345678");
    EXPECT_EQ(far.Refusal.find("nearest"), std::string::npos) << far.Refusal;
    EXPECT_NE(far.Refusal.find("labeldesk-sheet --list"), std::string::npos) << far.Refusal;
}

// Figures a little off the page's size (points to three places) are drawn to its edge; a whole
// millimetre off is a sheet that does not fit.
TEST_F(ProductLookupTest, TemplatesWithinHalfAMillimetreOfTheirSheetFitIt) {
    // As written the third column ends 0.15 mm past the page, within the half millimetre allowed,
    // so the sheet is fitted rather than refused.
    const LayoutChoice rounded =
        ParseLayout("Quillmark Q-475", [&](std::string_view name) { return LookUp(name); });
    ASSERT_TRUE(rounded.Layout) << rounded.Refusal;
    const SheetLayout& l = *rounded.Layout;
    EXPECT_EQ(l.LabelsPerPage(), 24);
    // The right edge of the last column, now exactly at the edge of the page.
    EXPECT_NEAR(l.Left + 2 * l.ColumnPitch + l.LabelWidth, 210, 1e-9);
    EXPECT_NEAR(l.LabelWidth, 70, 1e-9);
    EXPECT_NEAR(l.LabelHeight, 102.121 * Pt, 1e-9);  // down the page it fits as written
    // Labels of 70.3 by 37.2 mm on a pitch of 70 by 37 would overlap their neighbours, so they are
    // cut to the pitch. That also brings the last column from 210.3 mm back to 210.
    const LayoutChoice pitch = LookUp("Quillmark Q-476");
    ASSERT_TRUE(pitch.Layout) << pitch.Refusal;
    EXPECT_DOUBLE_EQ(pitch.Layout->LabelWidth, 70);
    EXPECT_DOUBLE_EQ(pitch.Layout->LabelHeight, 37);
    const LayoutChoice past =
        ParseLayout("Quillmark Q-477", [&](std::string_view name) { return LookUp(name); });
    EXPECT_FALSE(past.Layout);
    EXPECT_NE(past.Refusal.find("leave the page"), std::string::npos) << past.Refusal;
}

// A roll's label lies as the roll built in of its size does, whichever way its template writes
// it: the same page, the same turn.
TEST_F(ProductLookupTest, ARollsLabelLiesAsTheBuiltInRollOfItsSize) {
    const struct {
        const char* Product;
        const char* BuiltIn;
    } cases[] = {
        {"Quillmark R-28", "roll-89x28"},
        {"Quillmark R-89", "roll-89x28"},
        {"Quillmark R-29", "roll-29x90"},
        {"Quillmark R-90", "roll-29x90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        const LayoutChoice product = LookUp(c.Product);
        ASSERT_TRUE(product.Layout) << product.Refusal;
        // Dereferenced unchecked, so the names in the BuiltIn column must be layouts that
        // ParseLayout knows without a lookup.
        const SheetLayout roll = *ParseLayout(c.BuiltIn).Layout;
        const SheetLayout& l = *product.Layout;
        // The tolerance is for R-29, whose whole points miss 29 by 90 mm by 0.07 and 0.04 mm.
        EXPECT_NEAR(l.PageWidth, roll.PageWidth, 0.1);
        EXPECT_NEAR(l.PageHeight, roll.PageHeight, 0.1);
        EXPECT_NEAR(l.LabelWidth, roll.LabelWidth, 0.1);
        EXPECT_NEAR(l.LabelHeight, roll.LabelHeight, 0.1);
        EXPECT_EQ(l.Turned, roll.Turned);
        // These templates have no Markup-margin. That is why the padding is compared with zero and
        // not with the built-in roll's.
        EXPECT_EQ(l.Padding, 0);  // the template's own
    }
}

// Every alias means a layout built in or a product of the templates glabels-data installs.
TEST(ProductAliases, EachNamesWhatIsThere) {
    const fs::path installed = "/usr/share/libglabels-3.0/templates";
    // One file of the package serves as the sign that it is installed. Without it the test is
    // skipped, not failed, as it checks the aliases against real data.
    if (!fs::exists(installed / "brother-other-templates.xml"))
        GTEST_SKIP() << "glabels-data is not installed (scripts/install-deps.sh --tests)";
    const Catalogue catalogue = ReadCatalogue(installed.string());
    for (const ProductAlias& alias : ProductAliases()) {
        SCOPED_TRACE(alias.Name);
        const LayoutChoice found = FindProduct(catalogue, alias.Name);
        ASSERT_TRUE(found.Layout) << found.Refusal;
        EXPECT_EQ(found.Layout->Name, alias.Name);
        // An alias may mean either kind of layout, so its meaning is tried as a built-in one first
        // and as a product only where that gives nothing.
        LayoutChoice meant = ParseLayout(alias.Means);
        if (!meant.Layout) meant = FindProduct(catalogue, alias.Means);
        ASSERT_TRUE(meant.Layout) << meant.Refusal;
        EXPECT_EQ(DescribeLayout(*found.Layout), DescribeLayout(*meant.Layout));
        // And found without the whole catalogue.
        const LayoutChoice looked = LookUpProduct(installed.string(), alias.Name);
        ASSERT_TRUE(looked.Layout) << looked.Refusal;
        EXPECT_EQ(DescribeLayout(*looked.Layout), DescribeLayout(*meant.Layout));
    }
}

TEST(TemplatesFolder, TheSettingFirstThenTheDataFolders) {
    const TempDir folder;
    const fs::path root = folder.Path();
    fs::create_directories(root / "second/libglabels-3.0/templates");
    // Copied into a string before the variable is changed, since the pointer from getenv may not
    // outlast a setenv.
    const std::string before = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    // Kept apart from the value because an unset variable and an empty one both leave an empty
    // string, and they are put back differently.
    const bool hadBefore = std::getenv("XDG_DATA_DIRS") != nullptr;
    // The setting outranks the data folders, so it has to be unset for them to be consulted.
    unsetenv(TemplatesFolderVariable);
    setenv("XDG_DATA_DIRS", ((root / "first").string() + ":" + (root / "second").string()).c_str(),
           1);
    // The first data folder has no templates in it and is passed over for the second, which does.
    EXPECT_EQ(TemplatesFolder(), (root / "second/libglabels-3.0/templates").string());
    setenv("XDG_DATA_DIRS", (root / "first").string().c_str(), 1);
    // Where no listed data folder holds templates, the usual system folder is the answer.
    EXPECT_EQ(TemplatesFolder(), "/usr/share/libglabels-3.0/templates");
    setenv(TemplatesFolderVariable, "/somewhere/else", 1);
    // The setting is taken as given, without asking whether the folder exists.
    EXPECT_EQ(TemplatesFolder(), "/somewhere/else");
    unsetenv(TemplatesFolderVariable);
    // The environment belongs to the whole process, so later tests would see the change. The
    // checks above are expectations, which let the test run on to this point even when one fails.
    if (hadBefore)
        setenv("XDG_DATA_DIRS", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

// Layouts of several grids in the custom form, the padding setting, and the description the form
// reads back.
TEST(SheetLayoutGrids, TheCustomFormTakesFurtherGrids) {
    // The fields are page, columns by rows, label size, left and top, and the two pitches. A
    // further grid adds three more, its count, its corner and its pitches, and shares the label
    // size. Position 6 is the third label of that grid, at 160 across and 2 + 2 x 30 = 62 down.
    const LayoutChoice two = ParseLayout("custom:220x100:2x2:50x25.4:5,5:55,30:1x3:160,2:0,30");
    ASSERT_TRUE(two.Layout) << two.Refusal;
    EXPECT_EQ(two.Layout->LabelsPerPage(), 7);
    EXPECT_DOUBLE_EQ(two.Layout->PlaceOf(6).X, 160);
    EXPECT_DOUBLE_EQ(two.Layout->PlaceOf(6).Y, 62);
    // Each row breaks the second grid in one way: no pitches, an empty field at the end, a corner
    // at 100 inside the first grid's second column (60 to 110), a right edge at 180 + 50 = 230 on
    // a page of 220, a pitch of 20 under a label height of 25.4, no columns, and a negative top.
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
    // A value without a short decimal form. The exact comparison below holds only if the
    // description writes enough digits to give back the same double.
    layout.Padding = 1.7638888888888888;
    // Set by hand, so that reading back has to take it from the text.
    layout.Turned = true;
    const LayoutChoice back = ReadDescribedLayout(DescribeLayout(layout));
    ASSERT_TRUE(back.Layout) << back.Refusal;
    EXPECT_EQ(DescribeLayout(*back.Layout), DescribeLayout(layout));
    EXPECT_EQ(back.Layout->Padding, layout.Padding);
    EXPECT_TRUE(back.Layout->Turned);
    ASSERT_EQ(back.Layout->MoreGrids.size(), 1u);
    EXPECT_EQ(back.Layout->MoreGrids[0].Rows, 3);
    // A continuous roll's lengths come back too.
    const LayoutChoice roll = ReadDescribedLayout(DescribeLayout(*ParseLayout("roll-62").Layout));
    ASSERT_TRUE(roll.Layout) << roll.Refusal;
    EXPECT_TRUE(roll.Layout->Continuous);
    EXPECT_EQ(roll.Layout->MinimumLength, 13);
    EXPECT_EQ(roll.Layout->MaximumLength, 100);
    // A description is the custom form, then a padding line, a turned line and, for a continuous
    // roll, its least and greatest length. Refused here are an empty text, a cut-off custom form,
    // a missing greatest length, one of 200 on a page 100 long, a negative padding, a turned value
    // other than 0 or 1, and a missing turned line.
    for (const char* garbled : {"", "custom:1x1\npadding 1\nturned 0\n",
                                "custom:62x100:1x1:62x100:0,0:62,100\npadding 1\nturned 0\n"
                                "continuous 13\n",
                                "custom:62x100:1x1:62x100:0,0:62,100\npadding 1\nturned 0\n"
                                "continuous 13,200\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding -1\nturned 0\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding 1\nturned 2\n",
                                "custom:62x29:1x1:62x29:0,0:62,29\npadding 1\n"}) {
        SCOPED_TRACE(garbled);
        EXPECT_FALSE(ReadDescribedLayout(garbled).Layout);
    }
}

TEST(SheetLayoutGrids, ThePaddingSetReplacesTheLayoutsOwnWhileTheTextStillFits) {
    // An empty setting keeps the default padding. 18 lies within the range of 0 to 20 but leaves
    // too little of the label for the text, so it is refused for another reason than 20.5. A unit
    // is not accepted here, unlike in the lengths of templates.
    const struct {
        const char* Padding;
        double Taken;  // -1 where refused
        const char* Why;
    } cases[] = {
        {"", LabelPadding, ""},
        {"0", 0, ""},
        {"4.5", 4.5, ""},
        {"18", -1, "too small"},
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
            // A refused choice holds no settings, so the checks below must not be reached.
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
    // The return type is spelled out because the second return is a braced list, from which none
    // can be deduced. The name is copied into the list, since a view may not outlive the call.
    const ProductLookup lookup = [&](std::string_view name) -> LayoutChoice {
        asked.emplace_back(name);
        if (name == "Quillmark Q-1")
            return ParseLayout("custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1");
        return {std::nullopt, "not in the catalogue"};
    };
    EXPECT_TRUE(ParseLayout("a4-3x7", lookup).Layout);
    EXPECT_TRUE(ParseLayout("custom:62x29:1x1:62x29:0,0:62,29", lookup).Layout);
    EXPECT_EQ(ParseLayout("", lookup).Layout, std::nullopt);
    // Built-in and custom names are settled before the lookup is tried, and an empty name is
    // refused without asking it.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ParseSettings("Quillmark Q-1", "21", "", "", "", "", lookup).Settings->Layout.Columns,
              3);
    // The lookup's refusal comes through word for word.
    EXPECT_EQ(ParseLayout("Quillmark Q-2", lookup).Refusal, "not in the catalogue");
    // One question for each name, whether it came through ParseSettings or ParseLayout.
    EXPECT_EQ(asked, (std::vector<std::string>{"Quillmark Q-1", "Quillmark Q-2"}));
}

}  // namespace
}  // namespace labeldesk
