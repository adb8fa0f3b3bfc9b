#include "Transcription.h"

#include <array>
#include <cctype>
#include <unordered_map>
#include <vector>

#include "mapdata/Utf8.h"

namespace {

// ---- Cyrillic ----

// The lower-case letter of a Cyrillic capital, or the letter itself.
char32_t cyrillic_lower(char32_t c) {
    if (c >= U'\u0410' && c <= U'\u042F') return c + 0x20;
    if (c >= U'\u0400' && c <= U'\u040F') return c + 0x50;
    if (c == U'\u0490') return U'\u0491';
    return c;
}

bool is_cyrillic_letter(char32_t c) {
    return (c >= U'\u0400' && c <= U'\u045F') || c == U'\u0490' || c == U'\u0491';
}

bool is_cyrillic_vowel(char32_t c) {
    static const std::u32string vowels = U"аеёиоуыэюяєіїў";
    return vowels.find(cyrillic_lower(c)) != std::u32string::npos;
}

// The Czech letters that begin a transcribed letter, with their capitals.
std::string capitalised(const std::string& piece) {
    static const std::array<std::pair<const char*, const char*>, 8> czech = {
        {{"č", "Č"}, {"š", "Š"}, {"ž", "Ž"}, {"ď", "Ď"}, {"ť", "Ť"}, {"ň", "Ň"}, {"ě", "Ě"}, {"ü", "Ü"}}};
    if (piece.empty()) return piece;
    for (const auto& [lower, upper] : czech)
        if (piece.starts_with(lower)) return upper + piece.substr(std::string_view(lower).size());
    std::string out = piece;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// д, т, н before a soft vowel or the soft sign are written ď, ť, ň (dě, tě, ně before е).
bool softens(char32_t lower) { return lower == U'д' || lower == U'т' || lower == U'н'; }

std::string softened(const std::string& piece) {
    if (piece == "d") return "ď";
    if (piece == "t") return "ť";
    if (piece == "n") return "ň";
    if (piece == "D") return "Ď";
    if (piece == "T") return "Ť";
    if (piece == "N") return "Ň";
    return piece;
}

std::string plain_letter(char32_t c, CyrillicLanguage language) {
    const bool east_slavic_h = language != CyrillicLanguage::Russian;
    switch (c) {
        case U'а':
            return "a";
        case U'б':
            return "b";
        case U'в':
            return "v";
        case U'г':
            return east_slavic_h ? "h" : "g";
        case U'ґ':
            return "g";
        case U'д':
            return "d";
        case U'ж':
            return "ž";
        case U'з':
            return "z";
        case U'и':
            return language == CyrillicLanguage::Ukrainian ? "y" : "i";
        case U'і':
            return "i";
        case U'й':
            return "j";
        case U'к':
            return "k";
        case U'л':
            return "l";
        case U'м':
            return "m";
        case U'н':
            return "n";
        case U'о':
            return "o";
        case U'п':
            return "p";
        case U'р':
            return "r";
        case U'с':
            return "s";
        case U'т':
            return "t";
        case U'у':
            return "u";
        case U'ў':
            return "u";
        case U'ф':
            return "f";
        case U'х':
            return "ch";
        case U'ц':
            return "c";
        case U'ч':
            return "č";
        case U'ш':
            return "š";
        case U'щ':
            return "šč";
        case U'ы':
            return "y";
        case U'э':
            return "e";
        default:
            return {};
    }
}

}  // namespace

std::string transcribe_cyrillic(std::string_view name, CyrillicLanguage language) {
    std::u32string letters;
    std::vector<std::string_view> raw_text;  // the source bytes of each character
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t from = i;
        char32_t c = decode_utf8(name, i);
        if (c == kInvalidUtf8) c = static_cast<unsigned char>(name[i++]) | 0x80000000u;  // kept as it is
        letters.push_back(c);
        raw_text.push_back(name.substr(from, i - from));
    }
    // One piece per source character, so that a soft vowel can soften the consonant before it.
    std::vector<std::string> pieces;
    char32_t before = 0;  // the previous source letter, lower case; 0 at the start of a word
    for (std::size_t k = 0; k < letters.size(); ++k) {
        const char32_t raw = letters[k];
        if (!is_cyrillic_letter(raw)) {
            // The Ukrainian apostrophe only says that the vowel after it is said with a j, as it is.
            if (raw == U'\'' || raw == U'\u2019' || raw == U'\u02BC') {
                before = U'ъ';
                continue;
            }
            pieces.emplace_back(raw_text[k]);
            before = 0;
            continue;
        }
        const char32_t c = cyrillic_lower(raw);
        const char32_t next = k + 1 < letters.size() ? cyrillic_lower(letters[k + 1]) : 0;
        std::string piece;
        // A soft vowel is j + vowel at the start of a word and after a vowel or a sign. After д, т, н it
        // softens them instead (dě, ďa); after ж, ч, ш, щ ё is o; after another consonant е is e and
        // the others keep their j (Čeljabinsk, Pjotr, Zaporižžja).
        auto soft_vowel = [&](const std::string& vowel) {
            const bool e = vowel == "e";
            const bool after_consonant =
                before != 0 && !is_cyrillic_vowel(before) && before != U'ь' && before != U'ъ';
            if (!after_consonant) {
                piece = "j" + vowel;
            } else if (softens(before)) {
                if (e) {
                    piece = "ě";
                } else {
                    pieces.back() = softened(pieces.back());
                    piece = vowel;
                }
            } else if (e || (vowel == "o" &&
                             (before == U'ж' || before == U'ч' || before == U'ш' || before == U'щ'))) {
                piece = vowel;
            } else {
                piece = "j" + vowel;
            }
        };
        switch (c) {
            case U'е':
                if (language == CyrillicLanguage::Ukrainian)
                    piece = "e";
                else
                    soft_vowel("e");
                break;
            case U'є':
                soft_vowel("e");
                break;
            case U'я':
                soft_vowel("a");
                break;
            case U'ю':
                soft_vowel("u");
                break;
            case U'ё':
                soft_vowel("o");
                break;
            case U'ї':
                piece = "ji";
                break;
            case U'ь':
                // Before a vowel the sign after д, т, н only says that the vowel softens them
                // (Альметьевск → Almetěvsk); elsewhere they are ď, ť, ň, and other consonants lose it.
                if (softens(before) && is_cyrillic_vowel(next)) continue;
                if (softens(before)) pieces.back() = softened(pieces.back());
                pieces.emplace_back();
                before = c;
                continue;
            case U'ъ':
                break;
            default:
                piece = plain_letter(c, language);
        }
        if (c != raw) piece = capitalised(piece);
        pieces.push_back(std::move(piece));
        before = c;
    }
    std::string out;
    for (const std::string& p : pieces) out += p;
    // Ростов-на-Дону, Комсомольск-на-Амуре: Czech writes the preposition apart.
    for (std::size_t at; (at = out.find("-na-")) != std::string::npos;) out.replace(at, 4, " na ");
    return out;
}

// ---- pinyin ----

namespace {

struct Syllable {
    std::string initial;  // pinyin
    std::string final_;   // pinyin, "" for a syllable that is an initial with the buzzing i
};

const std::vector<std::string>& initials() {
    // Longest first, so that zh, ch, sh are read before z, c, s.
    static const std::vector<std::string> list = {"zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l",
                                                  "g",  "k",  "h",  "j", "q", "x", "r", "z", "c", "s"};
    return list;
}

// Pinyin finals after an initial, with their Czech spelling.
const std::unordered_map<std::string, std::string>& finals() {
    static const std::unordered_map<std::string, std::string> map = {
        {"a", "a"},   {"o", "o"},       {"e", "e"},     {"ai", "aj"},     {"ei", "ej"},   {"ao", "ao"},
        {"ou", "ou"}, {"an", "an"},     {"en", "en"},   {"ang", "ang"},   {"eng", "eng"}, {"ong", "ung"},
        {"i", "i"},   {"ia", "ia"},     {"ie", "ie"},   {"iao", "iao"},   {"iu", "iou"},  {"ian", "ien"},
        {"in", "in"}, {"iang", "iang"}, {"ing", "ing"}, {"iong", "iung"}, {"u", "u"},     {"ua", "ua"},
        {"uo", "uo"}, {"uai", "uaj"},   {"ui", "uej"},  {"uan", "uan"},   {"un", "un"},   {"uang", "uang"},
        {"ue", "üe"}, {"v", "ü"},       {"ve", "üe"},   {"er", "er"}};
    return map;
}

// Syllables without an initial, as pinyin writes them (y and w stand in for i and u).
const std::unordered_map<std::string, std::string>& bare_syllables() {
    static const std::unordered_map<std::string, std::string> map = {
        {"a", "a"},       {"o", "o"},       {"e", "e"},     {"ai", "aj"},     {"ei", "ej"},
        {"ao", "ao"},     {"ou", "ou"},     {"an", "an"},   {"en", "en"},     {"ang", "ang"},
        {"eng", "eng"},   {"er", "er"},     {"yi", "i"},    {"ya", "ja"},     {"ye", "je"},
        {"yao", "jao"},   {"you", "jou"},   {"yan", "jen"}, {"yin", "jin"},   {"yang", "jang"},
        {"ying", "jing"}, {"yong", "jung"}, {"yu", "jü"},   {"yue", "jüe"},   {"yuan", "jüan"},
        {"yun", "jün"},   {"wu", "wu"},     {"wa", "wa"},   {"wo", "wo"},     {"wai", "waj"},
        {"wei", "wej"},   {"wan", "wan"},   {"wen", "wen"}, {"wang", "wang"}, {"weng", "weng"}};
    return map;
}

const std::unordered_map<std::string, std::string>& czech_initials() {
    static const std::unordered_map<std::string, std::string> map = {
        {"b", "p"},  {"p", "pch"},  {"m", "m"},   {"f", "f"},  {"d", "t"}, {"t", "tch"}, {"n", "n"},
        {"l", "l"},  {"g", "k"},    {"k", "kch"}, {"h", "ch"}, {"j", "ť"}, {"q", "čch"}, {"x", "s"},
        {"zh", "č"}, {"ch", "čch"}, {"sh", "š"},  {"r", "ž"},  {"z", "c"}, {"c", "cch"}, {"s", "s"}};
    return map;
}

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v'; }

bool buzzing(const std::string& initial) {
    return initial == "zh" || initial == "ch" || initial == "sh" || initial == "r" || initial == "z" ||
           initial == "c" || initial == "s";
}

bool palatal(const std::string& initial) { return initial == "j" || initial == "q" || initial == "x"; }

// Whether initial + final is a syllable of Mandarin (loosely: the pairings pinyin never writes are
// refused, so that a word of another language does not pass for pinyin).
bool pairs(const std::string& initial, const std::string& fin) {
    const bool i_final = fin[0] == 'i' && fin != "i";
    const bool labial = initial == "b" || initial == "p" || initial == "m" || initial == "f";
    if (fin == "o") return labial;
    if (labial && ((fin[0] == 'u' && fin != "u") || fin == "ong" || fin == "ia" || fin == "iang"))
        return false;
    if (palatal(initial)) return fin[0] == 'i' || fin[0] == 'u';
    if (buzzing(initial)) return !i_final && fin != "v" && fin != "ve" && fin != "ue" && fin != "er";
    if (fin == "er") return false;
    if (initial == "g" || initial == "k" || initial == "h" || initial == "f")
        return !i_final && fin != "i" && fin != "v" && fin != "ve" && fin != "ue";
    if (fin == "ue" || fin == "v" || fin == "ve") return initial == "n" || initial == "l";
    return true;
}

std::string czech_syllable(const std::string& initial, const std::string& fin) {
    std::string czech_final = finals().at(fin);
    if (palatal(initial) && fin[0] == 'u') {
        // ju, jue, juan, jun are written with ü after j, q, x.
        czech_final = "ü" + czech_final.substr(fin == "ue" ? std::string("ü").size() : 1);
    }
    if (buzzing(initial) && fin == "i") czech_final = "'";
    return czech_initials().at(initial) + czech_final;
}

// Every way to read `word` from `at` on as syllables; the first found (longest syllables first) wins.
// Strictly, only the first syllable begins with a vowel; the sources drop the apostrophe that pinyin
// sets before a syllable beginning with a, e or o (Taian for Tai'an), so a word that does not split
// strictly may split with such syllables. Pinyin never begins a syllable with i, u or ü.
bool split(const std::string& word, std::size_t at, bool first, bool lenient, std::vector<std::string>& out) {
    if (at == word.size()) return true;
    if (!first && is_vowel(word[at]) && !(lenient && (word[at] == 'a' || word[at] == 'e' || word[at] == 'o')))
        return false;
    for (std::size_t len = std::min<std::size_t>(6, word.size() - at); len >= 1; --len) {
        const std::string s = word.substr(at, len);
        std::string czech;
        if (auto bare = bare_syllables().find(s); bare != bare_syllables().end()) {
            czech = bare->second;
        } else {
            for (const std::string& initial : initials()) {
                if (!s.starts_with(initial) || s.size() == initial.size()) continue;
                const std::string fin = s.substr(initial.size());
                if (finals().contains(fin) && pairs(initial, fin)) czech = czech_syllable(initial, fin);
                break;
            }
        }
        if (czech.empty()) continue;
        out.push_back(czech);
        if (split(word, at + len, false, lenient, out)) return true;
        out.pop_back();
    }
    return false;
}

}  // namespace

std::optional<std::string> transcribe_pinyin(std::string_view name) {
    std::vector<std::vector<std::string>> words;  // syllables of each word
    std::string word;
    std::vector<std::string> syllables;
    auto end_part = [&](bool end_word) {
        if (word.empty()) return !end_word || !syllables.empty();
        std::vector<std::string> part;
        if (!split(word, 0, true, false, part) && !split(word, 0, true, true, part)) return false;
        syllables.insert(syllables.end(), part.begin(), part.end());
        word.clear();
        if (end_word) {
            words.push_back(std::move(syllables));
            syllables.clear();
        }
        return true;
    };
    for (char c : name) {
        if (c == '\'' || c == '-') {
            if (!end_part(false)) return std::nullopt;
        } else if (c == ' ') {
            if (!end_part(true)) return std::nullopt;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            return std::nullopt;  // a tone mark, a digit: not the plain pinyin the sources write
        }
    }
    if (!end_part(true) || words.empty()) return std::nullopt;
    std::string out;
    for (const std::vector<std::string>& w : words) {
        if (!out.empty()) out += ' ';
        std::string joined;
        for (const std::string& s : w) joined += (joined.empty() ? "" : "-") + s;
        out += capitalised(joined);
    }
    return out;
}
