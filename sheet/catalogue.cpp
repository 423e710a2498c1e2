#include "sheet/catalogue.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {

namespace {

namespace fs = std::filesystem;

constexpr const char* TemplatesSubfolder = "libglabels-3.0/templates";
constexpr const char* TemplatesEnding = "-templates.xml";
constexpr const char* PaperSizesFile = "paper-sizes.xml";
constexpr const char* OtherPaper = "Other";
constexpr double MillimetresPerPoint = 25.4 / 72;
// More than the templates ever hold; a file that is not one must not fill the memory.
constexpr std::size_t MostTemplateBytes = 16 * 1024 * 1024;
// An equivalent of an equivalent is followed this far, so that a loop of them ends.
constexpr int MostEquivalentSteps = 8;
// How far the templates' figures may be off their sheet's stated size: points written to three
// places, inches to two, add up over a row of labels (Zweckform's 3475 reaches 0.15 mm past A4).
constexpr double TemplateRounding = 0.5;
// The nearest products a name that matches nothing is shown, at most.
constexpr std::size_t MostNearest = 5;

// The names on the boxes that the templates lack. Brother's current part numbers are the
// templates' older ones with a 1 or 2 more; its continuous tapes and DYMO's US part numbers
// are the same rolls as a layout built in or a product of another number.
constexpr ProductAlias Aliases[] = {
    {"Brother DK-11201", "Brother DK-1201"},
    {"Brother DK-11202", "Brother DK-1202"},
    {"Brother DK-11204", "Brother DK-1204"},
    {"Brother DK-11208", "Brother DK-1208"},
    {"Brother DK-11209", "roll-62x29"},
    {"Brother DK-1209", "roll-62x29"},
    {"Brother DK-22205", "roll-62"},
    {"Brother DK-2205", "roll-62"},
    {"Dymo 30252", "Dymo 99010"},
    {"Dymo 30320", "Dymo 99010"},
    {"Dymo 30321", "Dymo 99012"},
    {"Dymo 30323", "Dymo 99014"},
    {"Dymo 30330", "Dymo 11355"},
    {"Dymo 30334", "Dymo 11354"},
    {"Dymo 30336", "Dymo 11352"},
};

struct Unit {
    std::string_view Name;
    double Millimetres;
};
// Names are compared exactly, so "IN" is no unit. A pica is 12 points, about 4.23 mm.
constexpr Unit Units[] = {
    {"pt", MillimetresPerPoint},      {"in", 25.4}, {"mm", 1.0}, {"cm", 10.0},
    {"pc", 12 * MillimetresPerPoint},
};

// The cast to unsigned char matters: std::tolower is undefined for a negative value, which a byte
// beyond ASCII can be as a plain char.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A product's name as it is compared: lower case, without spaces, "-" or "_".
std::string NameKey(std::string_view text) {
    // "Avery L7160", "avery-l7160" and "AVERY L 7160" all give "averyl7160".
    std::string key;
    for (char c : Lower(text))
        if (c != ' ' && c != '-' && c != '_' && c != '\t') key += c;
    return key;
}

// A length as a person reads it: to a tenth of a millimetre, no ".0".
std::string Rounded(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string figure = text;
    // 63.5 stays "63.5", while 209.97 is first rounded to "210.0" and then cut to "210".
    if (figure.ends_with(".0")) figure.resize(figure.size() - 2);
    return figure;
}

using Attributes = std::map<std::string, std::string, std::less<>>;

// A template as read, before its equivalent is resolved.
struct TemplateRead {
    LabelProduct Product;
    std::string Equivalent;
    std::string Shape;  // the label element's name, "Label-rectangle" for a printable one
    Attributes Label;   // its attributes
    Attributes Page;    // the template's own
    std::string Margin;
    std::vector<Attributes> Layouts;
};

// In millimetres, as TemplateLength gives them.
struct PaperSize {
    double Width = 0;
    double Height = 0;
};

// What the parser gathers from every file.
struct Reading {
    // Grows across files: ResolveEquivalents needs the templates of all of them together.
    std::vector<TemplateRead> Templates;
    std::map<std::string, PaperSize, std::less<>> Papers;  // by id and by PWG name
    std::optional<TemplateRead> Open;                      // the template being read
};

// Expat passes names and values alternately, ended by a null pointer. They are copied because its
// strings do not outlive the handler call, while a template's attributes are needed until Settle.
Attributes AttributesOf(const XML_Char** pairs) {
    Attributes attributes;
    for (int i = 0; pairs[i] != nullptr && pairs[i + 1] != nullptr; i += 2)
        attributes.emplace(pairs[i], pairs[i + 1]);
    return attributes;
}

// A missing attribute and an empty one both come back as "", which TemplateLength in turn refuses.
std::string Get(const Attributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

// Called by expat at each opening tag, with the Reading given to XML_SetUserData. A Template tag
// opens a template, the tags inside fill it, and EndElement files it. Lengths of labels and pages
// stay as text here; Settle reads them later, when an equivalent may have replaced them.
void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** pairs) {
    Reading& reading = *static_cast<Reading*>(data);
    const std::string_view element = name;
    const Attributes attributes = AttributesOf(pairs);
    if (element == "Paper-size") {
        const std::optional<double> width = TemplateLength(Get(attributes, "width"));
        const std::optional<double> height = TemplateLength(Get(attributes, "height"));
        // A paper whose size cannot be read is left out, so a product naming it is later refused
        // as being on paper of a size not known.
        if (!width || !height) return;
        // One paper is entered under both names, since a template may use either. emplace keeps
        // the first entry when a name comes twice.
        for (const char* key : {"id", "pwg_size"})
            if (const std::string id = Get(attributes, key); !id.empty())
                reading.Papers.emplace(id, PaperSize{*width, *height});
        return;
    }
    if (element == "Template") {
        TemplateRead& read = reading.Open.emplace();
        read.Product.Brand = Get(attributes, "brand");
        read.Product.Part = Get(attributes, "part");
        read.Product.Description = Get(attributes, "_description");
        if (read.Product.Description.empty())
            read.Product.Description = Get(attributes, "description");
        read.Equivalent = Get(attributes, "equiv");
        read.Page = attributes;
        return;
    }
    // Outside a template the remaining elements mean nothing here.
    if (!reading.Open) return;
    TemplateRead& read = *reading.Open;
    // The first label element decides the shape and size; a later one in the same template does
    // not replace it. The same holds for the margin below.
    if (element.starts_with("Label-") && read.Shape.empty()) {
        read.Shape = element;
        read.Label = attributes;
    } else if (element == "Markup-margin" && read.Margin.empty()) {
        read.Margin = Get(attributes, "size");
    } else if (element == "Layout" && read.Shape == "Label-rectangle") {
        // Depends on the label's opening tag coming before its layouts, which nesting ensures: the
        // shape is known by then. Layouts of other shapes are not kept, as Settle refuses those
        // shapes anyway.
        read.Layouts.push_back(attributes);
    }
}

void XMLCALL EndElement(void* data, const XML_Char* name) {
    Reading& reading = *static_cast<Reading*>(data);
    // A template counts only once its closing tag is read, so one cut off by a parse error never
    // reaches the list.
    if (std::string_view(name) == "Template" && reading.Open) {
        reading.Templates.push_back(std::move(*reading.Open));
        reading.Open.reset();
    }
}

// Reads one file into `reading`; gives why it cannot be, or "".
std::string ReadTemplateFile(const fs::path& path, Reading& reading) {
    FileDescriptor file;
    std::string bytes;
    // Opened without waiting, and passed over unless it is still a regular file once open: a
    // pipe put in its place since the folder was listed would wait for a writer for good.
    int error = OpenFile(path.string(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, file);
    if (!error) {
        struct stat info;
        if (Files().Stat(file.Get(), &info) != 0)
            error = errno;
        else if (!S_ISREG(info.st_mode))
            return "";
    }
    if (!error) error = ReadWholeInput(file.Get(), bytes, MostTemplateBytes);
    if (error)
        return "cannot read the label products in \"" + path.string() +
               "\": " + std::strerror(error);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) return "cannot read the label products: no memory for the reader";
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, StartElement, EndElement);
    std::string failure;
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR)
        failure = "cannot read the label products in \"" + path.string() + "\": line " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    reading.Open.reset();
    return failure;
}

// The sentence for a label of a shape other than a rectangle.
std::string ShapeRefusal(std::string_view shape) {
    if (shape == "Label-round") return "is a round label";
    if (shape == "Label-ellipse") return "is an oval label";
    if (shape == "Label-cd") return "is a CD or DVD label";
    return "is a label of a shape of its own";
}

// Every grid of the layout, the first one's too, each as a LabelGrid.
std::vector<LabelGrid*> GridsOf(SheetLayout& layout, LabelGrid& first) {
    first = {layout.Columns, layout.Rows,        layout.Left,
             layout.Top,     layout.ColumnPitch, layout.RowPitch};
    std::vector<LabelGrid*> grids{&first};
    for (LabelGrid& grid : layout.MoreGrids) grids.push_back(&grid);
    return grids;
}

// A template's figures rounded off its sheet's stated size by at most TemplateRounding: a
// pitch a little less than the label makes the label the pitch, a corner a little before the
// page's edge starts at the edge, and labels that reach a little past the page are drawn to
// its edge, every figure across (or down) scaled alike.
void FitToPage(SheetLayout& layout) {
    LabelGrid first;
    const std::vector<LabelGrid*> grids = GridsOf(layout, first);
    for (LabelGrid* grid : grids) {
        if (grid->Columns > 1 && grid->ColumnPitch < layout.LabelWidth &&
            grid->ColumnPitch >= layout.LabelWidth - TemplateRounding)
            layout.LabelWidth = grid->ColumnPitch;
        if (grid->Rows > 1 && grid->RowPitch < layout.LabelHeight &&
            grid->RowPitch >= layout.LabelHeight - TemplateRounding)
            layout.LabelHeight = grid->RowPitch;
        if (grid->Left < 0 && grid->Left >= -TemplateRounding) grid->Left = 0;
        if (grid->Top < 0 && grid->Top >= -TemplateRounding) grid->Top = 0;
    }
    double right = 0;
    double bottom = 0;
    for (const LabelGrid* grid : grids) {
        right = std::max(right,
                         grid->Left + (grid->Columns - 1) * grid->ColumnPitch + layout.LabelWidth);
        bottom =
            std::max(bottom, grid->Top + (grid->Rows - 1) * grid->RowPitch + layout.LabelHeight);
    }
    const auto scale = [](double reach, double page) {
        return reach > page && reach <= page + TemplateRounding ? page / reach : 1.0;
    };
    const double across = scale(right, layout.PageWidth);
    const double down = scale(bottom, layout.PageHeight);
    layout.LabelWidth *= across;
    layout.LabelHeight *= down;
    for (LabelGrid* grid : grids) {
        grid->Left *= across;
        grid->ColumnPitch *= across;
        grid->Top *= down;
        grid->RowPitch *= down;
    }
    layout.Left = first.Left;
    layout.Top = first.Top;
    layout.ColumnPitch = first.ColumnPitch;
    layout.RowPitch = first.RowPitch;
}

// Lays a layout of one label on a page of its own size, within TemplateRounding, as a label
// printer's media of that size lies (RollForMedia): the page either way round, the label turned
// as the roll is. Whether it is such a layout, one a label printer takes.
bool LaidAsMedia(SheetLayout& layout) {
    const auto near = [](double a, double b) { return std::abs(a - b) <= TemplateRounding; };
    if (layout.LabelsPerPage() != 1 || !near(layout.PageWidth, layout.LabelWidth) ||
        !near(layout.PageHeight, layout.LabelHeight) || !near(layout.Left, 0) ||
        !near(layout.Top, 0))
        return false;
    const std::optional<SheetLayout> media = RollForMedia(layout.LabelWidth, layout.LabelHeight);
    if (!media || media->Continuous) return false;
    const bool across =
        (media->PageWidth > media->PageHeight) != (layout.LabelWidth > layout.LabelHeight);
    const double width = across ? layout.LabelHeight : layout.LabelWidth;
    const double height = across ? layout.LabelWidth : layout.LabelHeight;
    layout.PageWidth = layout.LabelWidth = layout.ColumnPitch = width;
    layout.PageHeight = layout.LabelHeight = layout.RowPitch = height;
    layout.Left = layout.Top = 0;
    layout.Turned = media->Turned;
    return true;
}

// Why a template's label of `shape` is not printed on, or nothing for a rectangle.
std::string ShapeUnprintable(const std::string& shape) {
    if (shape == "Label-rectangle") return "";
    return (shape.empty() ? std::string("has no label") : ShapeRefusal(shape)) +
           ": only rectangular labels are printed on";
}

// The page's size, from the template's own figures or from the paper list by the paper's name,
// which the product keeps; empty, or why it cannot be had.
std::string SettlePage(const Attributes& page, const Reading& reading, LabelProduct& product) {
    SheetLayout& layout = product.Layout;
    const std::string paper = Get(page, "size");
    if (paper == OtherPaper || paper.empty()) {
        const std::optional<double> width = TemplateLength(Get(page, "width"));
        const std::optional<double> height = TemplateLength(Get(page, "height"));
        if (!width || !height) return "has a page whose size cannot be read";
        layout.PageWidth = *width;
        layout.PageHeight = *height;
        return "";
    }
    const auto found = reading.Papers.find(paper);
    if (found == reading.Papers.end()) return "is on paper of a size not known (" + paper + ")";
    layout.PageWidth = found->second.Width;
    layout.PageHeight = found->second.Height;
    product.Paper = paper;
    return "";
}

// The label's size and margin; empty, or why they cannot be had (a template without a layout of
// labels has no label to size).
std::string SettleLabel(const TemplateRead& read, SheetLayout& layout) {
    const std::optional<double> width = TemplateLength(Get(read.Label, "width"));
    const std::optional<double> height = TemplateLength(Get(read.Label, "height"));
    // A label without a margin has none: the padding setting gives it one.
    const std::optional<double> margin =
        read.Margin.empty() ? std::optional<double>(0) : TemplateLength(read.Margin);
    if (!width || !height || !margin || read.Layouts.empty())
        return "has a label whose size cannot be read";
    layout.LabelWidth = *width;
    layout.LabelHeight = *height;
    layout.Padding = *margin;
    return "";
}

// A count of labels as a template writes it: digits alone.
bool ReadCount(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A grid of labels as a layout element of the template gives it, or none where a figure of it
// cannot be read.
std::optional<LabelGrid> GridOf(const Attributes& element) {
    LabelGrid grid;
    const std::optional<double> left = TemplateLength(Get(element, "x0"));
    const std::optional<double> top = TemplateLength(Get(element, "y0"));
    const std::optional<double> dx = TemplateLength(Get(element, "dx"));
    const std::optional<double> dy = TemplateLength(Get(element, "dy"));
    if (!ReadCount(Get(element, "nx"), grid.Columns) || !ReadCount(Get(element, "ny"), grid.Rows) ||
        !left || !top || !dx || !dy)
        return std::nullopt;
    grid.Left = *left;
    grid.Top = *top;
    grid.ColumnPitch = *dx;
    grid.RowPitch = *dy;
    return grid;
}

// The grids of labels, the first the layout's own and the others its MoreGrids, in the
// template's order; empty, or why one cannot be read.
std::string SettleGrids(const std::vector<Attributes>& elements, SheetLayout& layout) {
    for (std::size_t place = 0; place < elements.size(); ++place) {
        const std::optional<LabelGrid> grid = GridOf(elements[place]);
        if (!grid) return "has a layout of labels that cannot be read";
        if (place > 0) {
            layout.MoreGrids.push_back(*grid);
            continue;
        }
        layout.Columns = grid->Columns;
        layout.Rows = grid->Rows;
        layout.Left = grid->Left;
        layout.Top = grid->Top;
        layout.ColumnPitch = grid->ColumnPitch;
        layout.RowPitch = grid->RowPitch;
    }
    return "";
}

// Fits the layout to its page and lays it as its labels print best.
void LayOnPage(LabelProduct& product) {
    SheetLayout& layout = product.Layout;
    FitToPage(layout);
    // A roll's label, its page its own, lies as a label printer's media of its size does.
    if (product.Paper.empty() && LaidAsMedia(layout)) return;
    // A label too narrow for a line of 30 characters across may hold it along its length, as a
    // narrow roll's does; it is turned only then, so that the lines stay upright where they fit.
    if (TypeSizeFor(layout) < SmallestTypeSize) {
        SheetLayout turned = layout;
        turned.Turned = true;
        if (TypeSizeFor(turned) >= SmallestTypeSize) layout.Turned = true;
    }
}

// The product's geometry from its template, or why it has none: each step is taken only where
// the ones before it found nothing to refuse.
void Settle(TemplateRead& read, const Reading& reading) {
    LabelProduct& product = read.Product;
    std::string& refusal = product.Unprintable;
    refusal = ShapeUnprintable(read.Shape);
    if (refusal.empty()) refusal = SettlePage(read.Page, reading, product);
    if (refusal.empty()) refusal = SettleLabel(read, product.Layout);
    if (refusal.empty()) refusal = SettleGrids(read.Layouts, product.Layout);
    if (refusal.empty()) LayOnPage(product);
}

// Each template that names an equivalent takes that product's label and description: the
// equivalent of the same brand, itself perhaps an equivalent of another.
void ResolveEquivalents(std::vector<TemplateRead>& templates) {
    // Holds indexes into `templates`, which must not grow or be reordered while this runs. Where
    // two templates share a name, emplace keeps the first.
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < templates.size(); ++i)
        byName.emplace(NameKey(templates[i].Product.Brand + " " + templates[i].Product.Part), i);
    for (TemplateRead& read : templates) {
        const TemplateRead* source = &read;
        // Follows the chain under the brand of the template it began from. If A names B and B
        // names C, two steps lead from A to C, which names nothing and ends the walk. Had B come
        // earlier in the list, it would already hold C's label and one step would do.
        for (int step = 0; step < MostEquivalentSteps && !source->Equivalent.empty(); ++step) {
            const auto found = byName.find(NameKey(read.Product.Brand + " " + source->Equivalent));
            if (found == byName.end()) {
                source = nullptr;
                break;
            }
            source = &templates[found->second];
        }
        // No equivalent named, so the template keeps what it has.
        if (source == &read) continue;
        // Either a name in the chain was not found, or the steps ran out with a further equivalent
        // still to follow, as in a loop.
        if (source == nullptr || !source->Equivalent.empty()) {
            read.Shape.clear();
            // ReadCatalogue does not settle a product that already has a reason, so this one
            // stands.
            read.Product.Unprintable = "names an equivalent product that is not there";
            read.Equivalent.clear();
            continue;
        }
        read.Shape = source->Shape;
        read.Label = source->Label;
        read.Margin = source->Margin;
        read.Layouts = source->Layouts;
        // The equivalent's page too: an equivalent says only which product's sheet it is.
        read.Page = source->Page;
        if (read.Product.Description.empty())
            read.Product.Description = source->Product.Description;
        // Marks the template as resolved, so a later one that names it stops here and copies the
        // finished label.
        read.Equivalent.clear();
    }
}

// `word` must already be lower case; only `text` is lowered here.
bool Contains(std::string_view text, std::string_view word) {
    return Lower(text).find(word) != std::string::npos;
}

// The template files of `folder`, in order, those whose name `wanted` takes. Only regular files
// (or links to them) are read: a pipe would keep the reading waiting for good, and a folder
// holds no templates.
std::vector<fs::path> TemplateFiles(const std::string& folder,
                                    const std::function<bool(std::string_view)>& wanted) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        const std::string name = entry->path().filename().string();
        if (name.ends_with(TemplatesEnding) && wanted(name) && entry->is_regular_file(kind))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string NoneInstalled(const std::string& folder) {
    return "no label products are installed (\"" + folder + "\" holds none): install the " +
           TemplatesPackage + " package";
}

// The products of the template files `files` of `folder`, read with its paper list.
Catalogue ReadFiles(const std::string& folder, const std::vector<fs::path>& files) {
    Catalogue catalogue;
    catalogue.Installed = true;
    Reading reading;
    std::error_code error;
    // A missing paper list leaves the products of named papers unprintable, not the others.
    if (fs::is_regular_file(fs::path(folder) / PaperSizesFile, error))
        if (std::string failure = ReadTemplateFile(fs::path(folder) / PaperSizesFile, reading);
            !failure.empty()) {
            catalogue.Failure = failure;
            return catalogue;
        }
    for (const fs::path& file : files)
        if (std::string failure = ReadTemplateFile(file, reading); !failure.empty()) {
            catalogue.Failure = failure;
            return catalogue;
        }
    ResolveEquivalents(reading.Templates);
    for (TemplateRead& read : reading.Templates) {
        if (read.Product.Unprintable.empty()) Settle(read, reading);
        catalogue.Products.push_back(std::move(read.Product));
    }
    return catalogue;
}

// What the alias named `name` stands for, or nothing where it is none.
std::optional<std::string_view> AliasOf(std::string_view name) {
    const std::string key = NameKey(name);
    for (const ProductAlias& alias : Aliases)
        if (NameKey(alias.Name) == key) return alias.Means;
    return std::nullopt;
}

// The product the name `key` (NameKey) names, or none.
const LabelProduct* Named(const Catalogue& catalogue, std::string_view key) {
    for (const LabelProduct& product : catalogue.Products)
        if (NameKey(product.Brand + product.Part) == key) return &product;
    return nullptr;
}

// How many letters must change, go or come to make one text the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The names of the products (and aliases) nearest the name `key` (NameKey), nearest first: a
// part that is the name itself, its brand left out; a name that holds it or that it holds; then
// those a few letters off it.
std::vector<std::string> NearestNames(const Catalogue& catalogue, const std::string& key) {
    struct Candidate {
        std::size_t Distance;
        std::string Name;
    };
    std::vector<Candidate> near;
    const std::size_t allowed = std::max<std::size_t>(1, key.size() / 4);
    const auto consider = [&](std::string_view brand, std::string_view part) {
        const std::string partKey = NameKey(part);
        const std::string whole = NameKey(std::string(brand) + std::string(part));
        std::size_t distance;
        if (partKey == key)
            distance = 0;
        else if (whole.find(key) != std::string::npos ||
                 (partKey.size() > 2 && key.find(partKey) != std::string::npos))
            distance = 1;
        else if (const std::size_t off =
                     std::min(EditDistance(key, partKey), EditDistance(key, whole));
                 off <= allowed)
            distance = 1 + off;
        else
            return;
        near.push_back({distance, std::string(brand) + " " + std::string(part)});
    };
    for (const LabelProduct& product : catalogue.Products)
        if (product.Unprintable.empty()) consider(product.Brand, product.Part);
    for (const ProductAlias& alias : Aliases) {
        const std::size_t space = alias.Name.find(' ');
        consider(alias.Name.substr(0, space), alias.Name.substr(space + 1));
    }
    std::stable_sort(near.begin(), near.end(), [](const Candidate& a, const Candidate& b) {
        return a.Distance < b.Distance;
    });
    std::vector<std::string> names;
    for (const Candidate& candidate : near) {
        if (names.size() == MostNearest) break;
        if (std::find(names.begin(), names.end(), candidate.Name) == names.end())
            names.push_back(candidate.Name);
    }
    return names;
}

}  // namespace

// A folder set in the environment is taken as it is, even if it does not exist. Otherwise the
// first data folder that has the templates wins, in the order listed.
std::string TemplatesFolder() {
    if (const char* set = std::getenv(TemplatesFolderVariable); set && *set) return set;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::error_code error;
    for (;;) {
        const std::size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        // An empty entry, as between the colons of "/a::/b", is skipped; it would otherwise become
        // a path relative to the current folder.
        if (!dir.empty()) {
            const fs::path folder = fs::path(dir) / TemplatesSubfolder;
            if (fs::is_directory(folder, error)) return folder.string();
        }
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    // Returned though not found there, so that ReadCatalogue's message has a folder to name.
    return (fs::path("/usr/share") / TemplatesSubfolder).string();
}

std::optional<double> TemplateLength(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars ignores the locale, so "1.5" reads the same where the decimal sign is a comma. It
    // also accepts "inf" and "nan", hence the isfinite test.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || !std::isfinite(value)) return std::nullopt;
    // What follows the number: "1.5in" leaves "in" and gives 38.1 mm, while a bare "72" counts as
    // points and gives 25.4 mm. An unknown unit gives nothing rather than a guess.
    std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit.empty()) return value * MillimetresPerPoint;
    for (const Unit& known : Units)
        if (unit == known.Name) return value * known.Millimetres;
    return std::nullopt;
}

Catalogue ReadCatalogue(const std::string& folder) {
    const std::vector<fs::path> files =
        TemplateFiles(folder, [](std::string_view) { return true; });
    if (files.empty()) return {{}, NoneInstalled(folder), false};
    return ReadFiles(folder, files);
}

Catalogue ReadBrandCatalogue(const std::string& folder, std::string_view name) {
    const std::string key = NameKey(name);
    bool any = false;
    const std::vector<fs::path> files = TemplateFiles(folder, [&](std::string_view file) {
        any = true;
        const std::string brand = NameKey(file.substr(0, file.find('-')));
        return !brand.empty() && key.starts_with(brand);
    });
    if (!any) return {{}, NoneInstalled(folder), false};
    return ReadFiles(folder, files);
}

LayoutChoice LookUpProduct(const std::string& folder, std::string_view name) {
    const std::string_view means = AliasOf(name).value_or(name);
    const Catalogue brand = ReadBrandCatalogue(folder, means);
    if (!brand.Installed || !brand.Failure.empty() || Named(brand, NameKey(means)) ||
        ParseLayout(means).Layout)
        return FindProduct(brand, name);
    return FindProduct(ReadCatalogue(folder), name);
}

std::span<const ProductAlias> ProductAliases() { return Aliases; }

std::string ProductName(const LabelProduct& product) { return product.Brand + " " + product.Part; }

LayoutChoice FindProduct(const Catalogue& catalogue, std::string_view name) {
    const std::optional<std::string_view> alias = AliasOf(name);
    // An alias of a layout built in needs no templates.
    if (alias) {
        LayoutChoice builtIn = ParseLayout(*alias);
        if (builtIn.Layout) {
            builtIn.Layout->Name = std::string(name);
            return builtIn;
        }
    }
    if (!catalogue.Installed)
        return {std::nullopt, LayoutRefusal(name, "is no layout, and " + catalogue.Failure)};
    if (!catalogue.Failure.empty()) return {std::nullopt, catalogue.Failure};
    const std::string key = NameKey(alias.value_or(name));
    if (const LabelProduct* product = Named(catalogue, key)) {
        if (!product->Unprintable.empty())
            return {std::nullopt, LayoutRefusal(name, product->Unprintable)};
        SheetLayout layout = product->Layout;
        layout.Name = std::string(name);
        return {layout, {}};
    }
    std::string nearest;
    for (const std::string& near : NearestNames(catalogue, key))
        nearest += (nearest.empty() ? "; the nearest products are \"" : ", \"") + near + "\"";
    return {std::nullopt, LayoutRefusal(name, "is neither a layout nor a label product" + nearest +
                                                  " (labeldesk-sheet --list WORDS lists the "
                                                  "products)")};
}

// The result points into `catalogue`, which must outlive it and stay unchanged.
std::vector<const LabelProduct*> MatchingProducts(const Catalogue& catalogue,
                                                  const std::vector<std::string>& words) {
    std::vector<const LabelProduct*> found;
    for (const LabelProduct& product : catalogue.Products) {
        if (!product.Unprintable.empty() || LayoutUnfit(product.Layout)) continue;
        // Each word may match in a different place, and no words at all match every printable
        // product. The NameKey comparison also finds a word that runs across brand and part, such
        // as "averyl7160".
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            const std::string lower = Lower(word);
            return Contains(product.Brand, lower) || Contains(product.Part, lower) ||
                   Contains(product.Description, lower) ||
                   NameKey(product.Brand + product.Part).find(NameKey(word)) != std::string::npos;
        });
        if (all) found.push_back(&product);
    }
    return found;
}

// Goes over the products twice: first for the widest entry of each column, then to write lines
// padded to those widths.
std::string ProductList(const std::vector<const LabelProduct*>& products) {
    std::size_t nameWidth = 0;
    std::size_t sizeWidth = 0;
    auto size = [](const LabelProduct& p) {
        return Rounded(p.Layout.LabelWidth) + " x " + Rounded(p.Layout.LabelHeight) + " mm";
    };
    auto sheet = [](const LabelProduct& p) {
        const std::string page = p.Paper.empty() ? Rounded(p.Layout.PageWidth) + " x " +
                                                       Rounded(p.Layout.PageHeight) + " mm"
                                                 : p.Paper;
        return std::to_string(p.Layout.LabelsPerPage()) + " on " + page;
    };
    std::size_t sheetWidth = 0;
    for (const LabelProduct* p : products) {
        nameWidth = std::max(nameWidth, ProductName(*p).size());
        sizeWidth = std::max(sizeWidth, size(*p).size());
        sheetWidth = std::max(sheetWidth, sheet(*p).size());
    }
    std::string list;
    for (const LabelProduct* p : products) {
        // Pads with blanks and never cuts.
        auto column = [](std::string text, std::size_t width) {
            text.resize(std::max(width, text.size()), ' ');
            return text;
        };
        // Without a description the line would end in the padding and the column gap, so trailing
        // blanks are taken off.
        std::string line = column(ProductName(*p), nameWidth) + "  " + column(size(*p), sizeWidth) +
                           "  " + column(sheet(*p), sheetWidth) + "  " + p->Description;
        while (line.ends_with(' ')) line.pop_back();
        list += line + "\n";
    }
    return list;
}

}  // namespace labeldesk
