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

struct Unit {
    std::string_view Name;
    double Millimetres;
};
constexpr Unit Units[] = {
    {"pt", MillimetresPerPoint},      {"in", 25.4}, {"mm", 1.0}, {"cm", 10.0},
    {"pc", 12 * MillimetresPerPoint},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A product's name as it is compared: lower case, without spaces, "-" or "_".
std::string NameKey(std::string_view text) {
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

struct PaperSize {
    double Width = 0;
    double Height = 0;
};

// What the parser gathers from every file.
struct Reading {
    std::vector<TemplateRead> Templates;
    std::map<std::string, PaperSize, std::less<>> Papers;  // by id and by PWG name
    std::optional<TemplateRead> Open;                      // the template being read
};

Attributes AttributesOf(const XML_Char** pairs) {
    Attributes attributes;
    for (int i = 0; pairs[i] != nullptr && pairs[i + 1] != nullptr; i += 2)
        attributes.emplace(pairs[i], pairs[i + 1]);
    return attributes;
}

std::string Get(const Attributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** pairs) {
    Reading& reading = *static_cast<Reading*>(data);
    const std::string_view element = name;
    const Attributes attributes = AttributesOf(pairs);
    if (element == "Paper-size") {
        const std::optional<double> width = TemplateLength(Get(attributes, "width"));
        const std::optional<double> height = TemplateLength(Get(attributes, "height"));
        if (!width || !height) return;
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
    if (!reading.Open) return;
    TemplateRead& read = *reading.Open;
    if (element.starts_with("Label-") && read.Shape.empty()) {
        read.Shape = element;
        read.Label = attributes;
    } else if (element == "Markup-margin" && read.Margin.empty()) {
        read.Margin = Get(attributes, "size");
    } else if (element == "Layout" && read.Shape == "Label-rectangle") {
        read.Layouts.push_back(attributes);
    }
}

void XMLCALL EndElement(void* data, const XML_Char* name) {
    Reading& reading = *static_cast<Reading*>(data);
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

// The product's geometry from its template, or why it has none.
void Settle(TemplateRead& read, const Reading& reading) {
    LabelProduct& product = read.Product;
    SheetLayout& layout = product.Layout;
    if (read.Shape != "Label-rectangle") {
        product.Unprintable =
            (read.Shape.empty() ? std::string("has no label") : ShapeRefusal(read.Shape)) +
            ": only rectangular labels are printed on";
        return;
    }
    const std::string paper = Get(read.Page, "size");
    if (paper == OtherPaper || paper.empty()) {
        const std::optional<double> width = TemplateLength(Get(read.Page, "width"));
        const std::optional<double> height = TemplateLength(Get(read.Page, "height"));
        if (!width || !height) {
            product.Unprintable = "has a page whose size cannot be read";
            return;
        }
        layout.PageWidth = *width;
        layout.PageHeight = *height;
    } else {
        const auto found = reading.Papers.find(paper);
        if (found == reading.Papers.end()) {
            product.Unprintable = "is on paper of a size not known (" + paper + ")";
            return;
        }
        layout.PageWidth = found->second.Width;
        layout.PageHeight = found->second.Height;
        product.Paper = paper;
    }
    const std::optional<double> width = TemplateLength(Get(read.Label, "width"));
    const std::optional<double> height = TemplateLength(Get(read.Label, "height"));
    // A label without a margin has none: the padding setting gives it one.
    const std::optional<double> margin =
        read.Margin.empty() ? std::optional<double>(0) : TemplateLength(read.Margin);
    if (!width || !height || !margin || read.Layouts.empty()) {
        product.Unprintable = "has a label whose size cannot be read";
        return;
    }
    layout.LabelWidth = *width;
    layout.LabelHeight = *height;
    layout.Padding = *margin;
    bool first = true;
    for (const Attributes& grid : read.Layouts) {
        int columns = 0;
        int rows = 0;
        const std::string nx = Get(grid, "nx");
        const std::string ny = Get(grid, "ny");
        const auto countOk = [](const std::string& text, int& value) {
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            return !text.empty() && error == std::errc() && end == text.data() + text.size();
        };
        const std::optional<double> left = TemplateLength(Get(grid, "x0"));
        const std::optional<double> top = TemplateLength(Get(grid, "y0"));
        const std::optional<double> dx = TemplateLength(Get(grid, "dx"));
        const std::optional<double> dy = TemplateLength(Get(grid, "dy"));
        if (!countOk(nx, columns) || !countOk(ny, rows) || !left || !top || !dx || !dy) {
            product.Unprintable = "has a layout of labels that cannot be read";
            return;
        }
        if (first) {
            layout.Columns = columns;
            layout.Rows = rows;
            layout.Left = *left;
            layout.Top = *top;
            layout.ColumnPitch = *dx;
            layout.RowPitch = *dy;
            first = false;
        } else {
            layout.MoreGrids.push_back({columns, rows, *left, *top, *dx, *dy});
        }
    }
    // A label too narrow for a line of 30 characters across may hold it along its length, as a
    // narrow roll's does; it is turned only then, so that the lines stay upright where they fit.
    if (TypeSizeFor(layout) < SmallestTypeSize) {
        SheetLayout turned = layout;
        turned.Turned = true;
        if (TypeSizeFor(turned) >= SmallestTypeSize) layout.Turned = true;
    }
}

// Each template that names an equivalent takes that product's label and description: the
// equivalent of the same brand, itself perhaps an equivalent of another.
void ResolveEquivalents(std::vector<TemplateRead>& templates) {
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < templates.size(); ++i)
        byName.emplace(NameKey(templates[i].Product.Brand + " " + templates[i].Product.Part), i);
    for (TemplateRead& read : templates) {
        const TemplateRead* source = &read;
        for (int step = 0; step < MostEquivalentSteps && !source->Equivalent.empty(); ++step) {
            const auto found = byName.find(NameKey(read.Product.Brand + " " + source->Equivalent));
            if (found == byName.end()) {
                source = nullptr;
                break;
            }
            source = &templates[found->second];
        }
        if (source == &read) continue;
        if (source == nullptr || !source->Equivalent.empty()) {
            read.Shape.clear();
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
        read.Equivalent.clear();
    }
}

bool Contains(std::string_view text, std::string_view word) {
    return Lower(text).find(word) != std::string::npos;
}

}  // namespace

std::string TemplatesFolder() {
    if (const char* set = std::getenv(TemplatesFolderVariable); set && *set) return set;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::error_code error;
    for (;;) {
        const std::size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        if (!dir.empty()) {
            const fs::path folder = fs::path(dir) / TemplatesSubfolder;
            if (fs::is_directory(folder, error)) return folder.string();
        }
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return (fs::path("/usr/share") / TemplatesSubfolder).string();
}

std::optional<double> TemplateLength(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || !std::isfinite(value)) return std::nullopt;
    std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit.empty()) return value * MillimetresPerPoint;
    for (const Unit& known : Units)
        if (unit == known.Name) return value * known.Millimetres;
    return std::nullopt;
}

Catalogue ReadCatalogue(const std::string& folder) {
    Catalogue catalogue;
    std::vector<fs::path> files;
    std::error_code error;
    // Only regular files (or links to them) are read: a pipe would keep the reading waiting
    // for good, and a folder holds no templates.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        if (entry->path().filename().string().ends_with(TemplatesEnding) &&
            entry->is_regular_file(kind))
            files.push_back(entry->path());
    }
    if (files.empty()) {
        catalogue.Failure = "no label products are installed (\"" + folder +
                            "\" holds none): install the " + TemplatesPackage + " package";
        return catalogue;
    }
    catalogue.Installed = true;
    std::sort(files.begin(), files.end());
    Reading reading;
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

std::string ProductName(const LabelProduct& product) { return product.Brand + " " + product.Part; }

LayoutChoice FindProduct(const Catalogue& catalogue, std::string_view name) {
    if (!catalogue.Installed)
        return {std::nullopt, LayoutRefusal(name, "is no layout, and " + catalogue.Failure)};
    if (!catalogue.Failure.empty()) return {std::nullopt, catalogue.Failure};
    const std::string key = NameKey(name);
    for (const LabelProduct& product : catalogue.Products) {
        if (NameKey(product.Brand + product.Part) != key) continue;
        if (!product.Unprintable.empty())
            return {std::nullopt, LayoutRefusal(name, product.Unprintable)};
        SheetLayout layout = product.Layout;
        layout.Name = std::string(name);
        return {layout, {}};
    }
    return {std::nullopt, LayoutRefusal(name,
                                        "is neither a layout nor a label product (labeldesk-sheet "
                                        "--list WORDS lists the products)")};
}

std::vector<const LabelProduct*> MatchingProducts(const Catalogue& catalogue,
                                                  const std::vector<std::string>& words) {
    std::vector<const LabelProduct*> found;
    for (const LabelProduct& product : catalogue.Products) {
        if (!product.Unprintable.empty() || LayoutUnfit(product.Layout)) continue;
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
        auto column = [](std::string text, std::size_t width) {
            text.resize(std::max(width, text.size()), ' ');
            return text;
        };
        std::string line = column(ProductName(*p), nameWidth) + "  " + column(size(*p), sizeWidth) +
                           "  " + column(sheet(*p), sheetWidth) + "  " + p->Description;
        while (line.ends_with(' ')) line.pop_back();
        list += line + "\n";
    }
    return list;
}

}  // namespace labeldesk
