#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Czech transcriptions that Czech atlases write foreign names in. Established exonyms (Moskva is
// the rule's own result, Petrohrad is not) are our tables' business, not these functions'.

enum class CyrillicLanguage { Russian, Ukrainian, Belarusian };

// A name in Cyrillic to Latin letters as a Czech reader pronounces them: Екатеринбург → Jekatěrinburg,
// Тюмень → Ťumeň, Харків → Charkiv, Гомель → Homel. The Russian "-на-" of river towns is written apart
// (Ростов-на-Дону → Rostov na Donu). Characters that are not Cyrillic letters are kept as they are.
std::string transcribe_cyrillic(std::string_view name, CyrillicLanguage language);

// A Chinese name in pinyin without tone marks (Shijiazhuang, Xi'an) to the Czech transcription, its
// syllables joined by hyphens (Š'-ťia-čuang, Si-an). An apostrophe or a space parts syllables as in
// pinyin; without one, no syllable but the first of a word begins with a vowel (Jinan is Ji-nan) unless
// the word splits no other way (Taian is Tchaj-an). Nothing
// when a word does not split into pinyin syllables: the name is not pinyin (Kashgar, Hohhot).
std::optional<std::string> transcribe_pinyin(std::string_view name);
