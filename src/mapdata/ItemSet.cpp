/*
 * Keeps the entries in a vector searched from the front; set() looks a key up before adding it,
 * which keeps the keys unique.
 */
#include "mapdata/ItemSet.h"

ItemSet::ItemSet(std::initializer_list<Entry> entries) {
    for (const auto& [key, names] : entries) set(key, names);
}

void ItemSet::set(LayerKey key, Names names) {
    if (Names* existing = find(key)) {
        *existing = std::move(names);
        return;
    }
    entries_.emplace_back(key, std::move(names));
}

const ItemSet::Names* ItemSet::find(LayerKey key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

ItemSet::Names* ItemSet::find(LayerKey key) {
    // The cast only takes back the const added on this line.
    return const_cast<Names*>(static_cast<const ItemSet&>(*this).find(key));
}

const ItemSet::Names& ItemSet::names(LayerKey key) const {
    // Static, so the returned reference outlives the call.
    static const Names kNone;
    const Names* found = find(key);
    return found ? *found : kNone;
}
