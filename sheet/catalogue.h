// The label products of the templates glabels-data installs (libglabels-3.0/templates): boxes of
// labels by brand and part number, each with its sheet's geometry. Read at run time, by brand and
// part ("Avery L7160"), and listed for a person to choose from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "label/sheet_layout.h"

namespace labeldesk {

// Where the templates are read from in place of the installed ones.
constexpr const char* TemplatesFolderVariable = "LABELDESK_TEMPLATES_DIR";
constexpr const char* TemplatesPackage = "glabels-data";

// LABELDESK_TEMPLATES_DIR where it is set; else the first folder libglabels-3.0/templates under
// the data folders of XDG_DATA_DIRS (/usr/local/share and /usr/share where it is unset) that
// exists; else /usr/share's.
std::string TemplatesFolder();

// A length as the templates write it, in millimetres: a number and one of pt, in, mm, cm or pc,
// or no unit for points.
std::optional<double> TemplateLength(std::string_view text);

struct LabelProduct {
    std::string Brand;
    std::string Part;
    std::string Description;
    std::string Paper;  // the page's name ("A4", "US-Letter"), or "" for a size of its own
    // Why no labels are printed on it ("is a round label ..."), or "" with Layout its geometry.
    std::string Unprintable;
    SheetLayout Layout;
};

struct Catalogue {
    std::vector<LabelProduct> Products;  // in the templates' order, equivalents resolved
    std::string Failure;                 // why there is none: no templates, a file unreadable
    bool Installed = false;              // whether any templates were found
};

// Every product of the templates in `folder`.
Catalogue ReadCatalogue(const std::string& folder);

// The products of the templates in `folder` that the name `name` can be among: the paper list
// and only the files of its brand, those whose name begins with the first part of the brand
// ("avery-iso-templates.xml" for "Avery L7160"), so that a product is found without reading the
// whole catalogue.
Catalogue ReadBrandCatalogue(const std::string& folder, std::string_view name);

// The layout of the product named `name`, looked up as FindProduct looks it up, in its brand's
// files of `folder` alone where it is there, else in the whole catalogue (a brand with no file of
// its own, a name that matches nothing and gets the nearest products).
LayoutChoice LookUpProduct(const std::string& folder, std::string_view name);

// A name printed on the boxes that the templates do not carry: another part number of a product
// they hold (Brother's DK-11201 is their DK-1201), or a layout built in (Brother's continuous
// DK-22205 is roll-62). Brand and part, matched as product names are.
struct ProductAlias {
    std::string_view Name;
    std::string_view Means;  // a product's brand and part, or a built-in layout's name
};
std::span<const ProductAlias> ProductAliases();

// "Avery L7160": how a product is named to the user.
std::string ProductName(const LabelProduct& product);

// The product named `name`, brand and part, case, spaces, "-" and "_" aside, or by an alias
// (ProductAliases); its layout named `name`, or the sentence that refuses it (LayoutRefusal),
// which for a name that matches nothing lists the products nearest it. A product of one label a
// page of its own size (a label printer's roll) is laid, and turned, as RollForMedia lays a label
// printer's media of that size, so that a label of one size is drawn one way by every name.
LayoutChoice FindProduct(const Catalogue& catalogue, std::string_view name);

// The products that can be printed on whose brand, part or description each word is part of,
// case aside.
std::vector<const LabelProduct*> MatchingProducts(const Catalogue& catalogue,
                                                  const std::vector<std::string>& words);

// One line for each product: name, label size, labels a sheet, page, description.
std::string ProductList(const std::vector<const LabelProduct*>& products);

}  // namespace labeldesk
