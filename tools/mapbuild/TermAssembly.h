#pragma once

#include <set>
#include <string>
#include <vector>

#include "CountryLocator.h"
#include "ShapeTerm.h"

// Pieces with the same base name that lie within `join_gap` degrees of one another (directly or
// through other pieces) become one term: a river that the sources split into stretches, under one or
// several source names. Groups that lie apart are different features that share a name: the one of
// the largest extent keeps the plain name, each other one is named "<base> (<country it mostly lies
// in>)", and one that would take a country already taken by a namesake is left out (a line in
// `notes` says so). Terms come out in the order their base names first appear among the pieces.
std::vector<ShapeTerm> assemble_terms(const std::vector<ShapeTerm>& pieces, double join_gap,
                                      const CountryLocator& where, std::vector<std::string>& notes);

// `name` if not in `taken`, else "<name> (2)", "<name> (3)", ...; the result is added to `taken`.
std::string unique_name(const std::string& name, std::set<std::string>& taken);
