#include "WaterNames.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/LowerCase.h"

namespace {

using Words = std::vector<std::string>;

Words split_words(std::string_view name) {
    Words words;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && name[i] == ' ') ++i;
        std::size_t end = name.find(' ', i);
        if (end == std::string_view::npos) end = name.size();
        if (end > i) words.emplace_back(name.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string join_words(Words::const_iterator from, Words::const_iterator to) {
    std::string out;
    for (auto it = from; it != to; ++it) {
        if (!out.empty()) out += ' ';
        out += *it;
    }
    return out;
}

template <std::size_t N>
bool is_one_of(const std::string& word, const std::string_view (&list)[N]) {
    const std::string lower = to_lower(word);
    return std::find(std::begin(list), std::end(list), lower) != std::end(list);
}

// Words of the sources that name a lake or reservoir only in languages whose names a Czech atlas
// transcribes or translates, which an English-letter source name does not allow for sure (the Russian
// "Ozero Keta" is "Keta" to a Czech reader, the Chinese "Hongze Hu" "Chung-ce-chu"); and words that
// make the feature no lake of its own: a bay or channel of a larger lake, a dam, a basin, a swamp.
constexpr std::string_view kLakeLeftOut[] = {"ozero",   "ozera",   "ozereo", "vodokhranilishche",
                                             "vdkhr.",  "hu",      "co",     "yumco",
                                             "shuiku",  "nuur",    "nur",    "köli",
                                             "kli",     "bögeni",  "gölü",   "golu",
                                             "gl",      "baraji",  "barajt", "dagi",
                                             "sagar",   "samudra", "liman",  "sor",
                                             "tuman",   "zaliv",   "limni",  "lacul",
                                             "jezioro", "étang",   "etang",  "laguna",
                                             "ezers",   "marios",  "danau",  "bay",
                                             "channel", "dam",     "basin",  "swamp",
                                             "and",     "en",      "lakes",  "lacs"};

// Common words of English and the Romance languages: a lake named by one of them ("Red Lake", "Lago
// Grande") is translated in a Czech atlas when it is named at all, and only a table can say how.
constexpr std::string_view kCommonWords[] = {
    "great",     "big",     "little",    "small",    "lesser",         "upper",    "lower",
    "middle",    "north",   "south",     "east",     "west",           "northern", "southern",
    "eastern",   "western", "red",       "black",    "white",          "green",    "blue",
    "grey",      "gray",    "silver",    "golden",   "clear",          "long",     "grand",
    "round",     "deep",    "salt",      "bitter",   "dead",           "lost",     "lone",
    "old",       "new",     "bear",      "cedar",    "rainy",          "woods",    "trout",
    "goose",     "pyramid", "falcon",    "sandy",    "island",         "point",    "lynx",
    "gods",      "split",   "reindeer",  "slave",    "indian",         "caribou",  "canyon",
    "ferry",     "flaming", "gorge",     "elephant", "butte",          "bluff",    "mountain",
    "falls",     "rye",     "patch",     "bend",     "disappointment", "deer",     "beaver",
    "moose",     "fox",     "swan",      "eagle",    "buffalo",        "crooked",  "stony",
    "rocky",     "cross",   "whitefish", "sturgeon", "pelican",        "wolf",     "pine",
    "arrow",     "the",     "of",        "lakes",    "lacs",           "mille",    "pathfinder",
    "palisades", "bonnet",  "seul",      "low",      "grande",         "chiquita", "madre",
    "blanc",     "noir",    "claire",    "verde",    "negro",          "salado",   "amistad",
    "caballo",   "horse",   "tres"};

// Letter groups of English transcriptions of Russian and Kazakh names (kh, zh, iy, the soft sign's
// apostrophe, the adjective endings -oye, -aya) that a Czech atlas writes ch, ž, ij, ...: "Iken Zhbolat
// Lake", "Lake Segozerskoye". The y before a vowel is no such sign by itself (Manyara, Cayuga).
constexpr std::string_view kTranscriptionMarks[] = {"kh", "zh", "iy", "yy", "uy", "'"};
constexpr std::string_view kTranscriptionEndings[] = {"oye", "ye", "aya", "skoe", "sk"};

// Articles and prepositions after the generic word. "de", "di", "d'" join the generic word to a place
// or person ("Lago de Izabal", "Lac de Kossou") and go; an article before a common noun ("Lac la
// Martre", "Lac des Mille Lacs", "Presa del Infiernillo") leaves a name only a table can translate.
constexpr std::string_view kLinks[] = {"de", "di", "d'", "da", "do"};
constexpr std::string_view kArticles[] = {"la",  "le", "les", "l'",  "du",  "des",
                                          "del", "el", "los", "las", "dos", "das"};

constexpr std::string_view kLakeFirst[] = {"lake", "lac", "lago", "lagoa"};
constexpr std::string_view kReservoirFirst[] = {"reservoir", "réservoir", "represa", "repressa",
                                                "embalse",   "presa",     "barragem"};

bool is_capitalised(const std::string& word) {
    const unsigned char first = static_cast<unsigned char>(word.front());
    if (first >= 0x80) return to_lower(word) != word;  // Étang, Ölüdeniz
    return first >= 'A' && first <= 'Z';
}

// Letters and no lower-case one: "ZUERICH SEE", "IIJÄRVI 7".
bool is_all_capitals(std::string_view name) {
    const std::string lower = to_lower(name);
    return lower != name &&
           std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The proper name that stands beside the generic word, if a player can type it as a Czech atlas
// prints it: capitalised words, none of them a common word or in an English transcription.
bool is_plain_proper_name(const Words& words) {
    if (words.empty()) return false;
    for (const std::string& w : words) {
        if (!is_capitalised(w) || is_one_of(w, kCommonWords)) return false;
        const std::string lower = to_lower(w);
        for (std::string_view mark : kTranscriptionMarks)
            if (lower.find(mark) != std::string::npos) return false;
        for (std::string_view ending : kTranscriptionEndings)
            if (lower.ends_with(ending)) return false;
    }
    return true;
}

bool ends_with_lake(const std::string& word) {
    const std::string lower = to_lower(word);
    return lower.size() > 5 && (lower.ends_with("ozero") || lower.ends_with("järvi"));
}

}  // namespace

std::optional<std::string> czech_lake_name(std::string_view source) {
    // Abbreviations ("Lac St.-Jean", "Masinga Res."), qualifiers in brackets, two names in one
    // ("Doirani Lake - Doirani Community") and code-like names: nothing to type as an atlas prints it.
    if (source.find_first_of(".()/0123456789") != std::string_view::npos ||
        source.find(" - ") != std::string_view::npos)
        return std::nullopt;
    if (is_all_capitals(source)) return std::nullopt;
    Words words = split_words(source);
    if (words.empty()) return std::nullopt;
    for (const std::string& w : words)
        if (is_one_of(w, kLakeLeftOut)) return std::nullopt;

    const std::string* generic = nullptr;
    Words::const_iterator from = words.begin(), to = words.end();
    if (is_one_of(words.front(), kLakeFirst)) {
        generic = &*from++;
    } else if (is_one_of(words.front(), kReservoirFirst)) {
        generic = &*from++;
    } else if (const std::string last = to_lower(words.back()); last == "lake" || last == "reservoir") {
        generic = &*--to;
    }
    // What is left of a name that holds the generic word elsewhere ("Iliamna Lake Outlet") is no name.
    for (auto it = from; it != to; ++it)
        if (is_one_of(*it, kLakeFirst) || is_one_of(*it, kReservoirFirst)) return std::nullopt;
    if (!generic) return std::string(source);

    const bool reservoir = is_one_of(*generic, kReservoirFirst);
    if (from != to && is_one_of(*from, kLinks)) ++from;
    if (from != to && is_one_of(*from, kArticles)) return std::nullopt;
    const Words proper(from, to);
    // "Lake Topozero": the Russian or Finnish name says lake by itself.
    if (!reservoir && proper.size() == 1 && ends_with_lake(proper.front()) && is_capitalised(proper.front()))
        return proper.front();
    if (!is_plain_proper_name(proper)) return std::nullopt;
    return std::string(reservoir ? "přehradní nádrž " : "jezero ") + join_words(proper.begin(), proper.end());
}

namespace {

// A river's arms, forks and canals: an atlas names a canal by its own Czech name and an arm not at all.
constexpr std::string_view kRiverLeftOut[] = {"canal",  "channel", "kanal", "csatorna", "protoka",
                                              "outlet", "branch",  "fork",  "bratul",   "arm",
                                              "lake",   "river",   "creek", "cut"};

struct Direction {
    std::string_view english, czech;
};
// Soft adjectives: "Severní" is the same for the Platte, the Dvina and any other river.
constexpr Direction kDirections[] = {{"North", "Severní"},
                                     {"South", "Jižní"},
                                     {"East", "Východní"},
                                     {"West", "Západní"},
                                     {"Middle", "Střední"}};
constexpr std::string_view kGenderedAdjectives[] = {"upper", "lower", "little", "big", "great"};

}  // namespace

std::optional<std::string> czech_river_name(std::string_view source) {
    if (source.find_first_of("./()0123456789") != std::string_view::npos) return std::nullopt;
    if (is_all_capitals(source)) return std::nullopt;
    Words words = split_words(source);
    if (words.empty()) return std::nullopt;
    for (const std::string& w : words)
        if (is_one_of(w, kRiverLeftOut)) return std::nullopt;
    if (words.size() > 1) {
        if (is_one_of(words.front(), kGenderedAdjectives)) return std::nullopt;
        for (const Direction& d : kDirections)
            if (words.front() == d.english)
                return std::string(d.czech) + " " + join_words(words.begin() + 1, words.end());
    }
    return std::string(source);
}
