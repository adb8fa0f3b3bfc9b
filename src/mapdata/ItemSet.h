#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/MapData.h"

// The items of a quiz set: layer key -> term names, keys in the order stored. A list may repeat a
// name (a set may ask a term twice).
class ItemSet {
 public:
    using Names = std::vector<std::string>;
    using Entry = std::pair<LayerKey, Names>;

    ItemSet() = default;
    // A key given twice keeps its first place and its last list, as set() does.
    ItemSet(std::initializer_list<Entry> entries);

    // Replaces the list of an existing key in place; a new key goes at the end.
    void set(LayerKey key, Names names);
    // nullptr when the key is absent.
    const Names* find(LayerKey key) const;
    Names* find(LayerKey key);
    // The key's names; an empty list when the key is absent.
    const Names& names(LayerKey key) const;
    bool contains(LayerKey key) const { return find(key) != nullptr; }

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const ItemSet&) const = default;

 private:
    std::vector<Entry> entries_;
};
