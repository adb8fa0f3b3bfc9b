#pragma once

#include <set>
#include <string>
#include <vector>

#include "CountryLocator.h"
#include "ShapeTerm.h"

// Pieces with the same base name that lie within `join_gap` degrees of one another (directly or
// through other pieces) become one term: a river that the sources split into stretches, under one or
// several source names. Groups that lie apart are different features that share a name; each is then
// named "<base> (<country it mostly lies in>)", and should two of them lie mostly in one country, the
// later ones (by decreasing extent) get ", 2", ", 3" after the country. Terms come out in the order
// their base names first appear among the pieces; `notes` receives a line per name that needed a
// number, so the table can be taught a better one.
std::vector<ShapeTerm> assemble_terms(const std::vector<ShapeTerm>& pieces, double join_gap,
                                      const CountryLocator& where, std::vector<std::string>& notes);

// `name` if not in `taken`, else "<name> (2)", "<name> (3)", ...; the result is added to `taken`.
std::string unique_name(const std::string& name, std::set<std::string>& taken);
