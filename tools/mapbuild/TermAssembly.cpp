/*
 * Joins pieces that share a base name into terms and gives namesakes lying apart distinct names.
 * `assemble_terms` collects the pieces by base name, merges those whose boxes are close, and then
 * names the resulting groups from the largest down, asking the locator for a country only when
 * there are several. Groups that cannot be told apart are dropped and reported in `notes`. The
 * input pieces are copied, not changed.
 */
#include "TermAssembly.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

namespace {

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

double extent(const Box& b) { return std::hypot(b.max_x - b.min_x, b.max_y - b.min_y); }

}  // namespace

// With "A" and "A (2)" taken, the result is "A (3)". The result joins `taken`, so calls sharing
// one set never return the same name twice.
std::string unique_name(const std::string& name, std::set<std::string>& taken) {
    std::string candidate = name;
    for (int n = 2; taken.contains(candidate); ++n) candidate = name + " (" + std::to_string(n) + ")";
    taken.insert(candidate);
    return candidate;
}

std::vector<ShapeTerm> assemble_terms(const std::vector<ShapeTerm>& pieces, double join_gap,
                                      const CountryLocator& where, std::vector<std::string>& notes) {
    // The map has no fixed order, so this list remembers base names as they first appear and keeps
    // the output repeatable.
    std::vector<std::string> bases;
    std::unordered_map<std::string, std::vector<std::size_t>> by_base;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto [it, fresh] = by_base.try_emplace(pieces[i].base);
        if (fresh) bases.push_back(pieces[i].base);
        it->second.push_back(i);
    }

    std::vector<ShapeTerm> terms;
    for (const std::string& base : bases) {
        const std::vector<std::size_t>& members = by_base[base];
        std::vector<std::size_t> parent(members.size());
        std::iota(parent.begin(), parent.end(), 0);
        // Joining is transitive: if a is near b and b near c, all three form one group even where
        // a and c lie farther apart than `join_gap`. The gap is between boxes, not between the
        // lines or rings themselves.
        for (std::size_t a = 0; a < members.size(); ++a)
            for (std::size_t b = a + 1; b < members.size(); ++b)
                if (pieces[members[a]].box.gap(pieces[members[b]].box) <= join_gap)
                    parent[find_root(parent, a)] = find_root(parent, b);

        // Groups in order of their first piece, so the output follows the sources.
        std::vector<ShapeTerm> groups;
        std::map<std::size_t, std::size_t> group_of_root;
        for (std::size_t a = 0; a < members.size(); ++a) {
            auto [it, fresh] = group_of_root.try_emplace(find_root(parent, a), groups.size());
            if (fresh) {
                groups.emplace_back();
                groups.back().base = base;
            }
            ShapeTerm& g = groups[it->second];
            const ShapeTerm& piece = pieces[members[a]];
            g.parts.insert(g.parts.end(), piece.parts.begin(), piece.parts.end());
            g.box.add(piece.box);
        }

        // The longest or largest keeps the plain name, as the best-known of the namesakes; the
        // others are told apart by the country they mostly lie in. A second one in a country that
        // a name of the group already stands for cannot be told apart truly and goes.
        std::vector<std::size_t> by_extent(groups.size());
        std::iota(by_extent.begin(), by_extent.end(), 0);
        std::stable_sort(by_extent.begin(), by_extent.end(), [&](std::size_t a, std::size_t b) {
            // Size here is the diagonal of the group's box, so it serves lines and areas alike;
            // equal sizes keep source order.
            return extent(groups[a].box) > extent(groups[b].box);
        });
        std::vector<bool> kept(groups.size(), true);
        std::set<std::string> countries;
        for (std::size_t k = 0; k < by_extent.size(); ++k) {
            ShapeTerm& g = groups[by_extent[k]];
            const std::string country = groups.size() == 1 ? std::string() : where.main_country(g.parts);
            if (k == 0) {
                g.name = base;
                // The plain name claims its country too: if the largest lies in X, a smaller
                // namesake in X is left out, while one in Y becomes "base (Y)".
                countries.insert(country);
            } else if (country.empty() || !countries.insert(country).second) {
                kept[by_extent[k]] = false;
                notes.push_back(base + ": another one in " + (country.empty() ? "no country" : country) +
                                "; left out");
            } else {
                g.name = base + " (" + country + ")";
            }
        }
        // Names were given by size, but the terms go out in the order of their first pieces.
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (kept[i]) terms.push_back(std::move(groups[i]));
    }
    return terms;
}
