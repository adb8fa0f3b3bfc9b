/*
 * Converts between a JSON object of name lists and an ordered vector of entries, and answers
 * lookups by scanning that vector. Reading goes from file to JSON value to from_json; writing goes
 * through to_json to an atomic file replacement. Layer keys are matched by the text layer_key_name
 * gives, so entries under other keys survive a load and save.
 */
#include "mapdata/TermCatalog.h"

#include <algorithm>

#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "platform/Files.h"

TermCatalog TermCatalog::from_json(const json::Value& value, std::string_view source) {
    // Throws, so the code after a failed check never runs; as_object, as_array and as_string below
    // are reached only for values of the right kind.
    auto fail = [&](const std::string& fault) { throw DataError(std::string(source) + ": " + fault); };
    if (!value.is_object())
        fail("the catalogue must be one object mapping layer keys to lists of term names");
    TermCatalog catalog;
    for (const auto& [key, list] : value.as_object()) {
        if (!list.is_array()) fail("\"" + key + "\" must map to an array of term names");
        Names names;
        const auto& elements = list.as_array();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Items are counted from 1 in the message: a number at elements[0] is reported as item
            // 1.
            if (!elements[i].is_string())
                fail("\"" + key + "\", item " + std::to_string(i + 1) + ": a term name must be a text");
            names.push_back(elements[i].as_string());
        }
        // Through a plain reference: clang before 16 cannot capture a structured binding.
        const std::string& name = key;
        auto same_key = [&](const Entry& e) { return e.first == name; };
        // A repeated key replaces the list in place: a:[x], b:[y], a:[z] gives a:[z], b:[y]. This
        // keeps keys unique, which find relies on, as it stops at the first match.
        auto it = std::find_if(catalog.entries.begin(), catalog.entries.end(), same_key);
        if (it != catalog.entries.end())
            it->second = std::move(names);
        else
            catalog.entries.emplace_back(key, std::move(names));
    }
    return catalog;
}

TermCatalog TermCatalog::read(const std::filesystem::path& file) {
    return from_json(json::load_file(file, kMaxFileBytes), file.string());
}

json::Value TermCatalog::to_json() const {
    json::Object object;
    for (const auto& [key, names] : entries) {
        json::Array list(names.begin(), names.end());
        object.emplace_back(key, json::Value(std::move(list)));
    }
    return json::Value(std::move(object));
}

void TermCatalog::write(const std::filesystem::path& file) const {
    write_file_atomic(file, json::dump_compact(to_json()));
}

// The pointer leads into entries, so an append that adds a new key may leave it dangling.
const TermCatalog::Names* TermCatalog::find(LayerKey key) const {
    for (const auto& [name, names] : entries)
        if (name == layer_key_name(key)) return &names;
    return nullptr;
}

// Does not look for the name first; a caller that wants no duplicates asks lists beforehand.
void TermCatalog::append(LayerKey key, std::string name) {
    for (auto& [key_name, names] : entries) {
        if (key_name == layer_key_name(key)) {
            names.push_back(std::move(name));
            return;
        }
    }
    entries.emplace_back(std::string(layer_key_name(key)), Names{std::move(name)});
}

bool TermCatalog::lists(LayerKey key, std::string_view name) const {
    const Names* names = find(key);
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

bool TermCatalog::lists(std::string_view name) const {
    for (const auto& entry : entries)
        if (std::find(entry.second.begin(), entry.second.end(), name) != entry.second.end()) return true;
    return false;
}

std::vector<std::string> TermCatalog::unknown_keys() const {
    std::vector<std::string> unknown;
    for (const auto& entry : entries)
        if (!layer_key_from_name(entry.first)) unknown.push_back(entry.first);
    return unknown;
}
