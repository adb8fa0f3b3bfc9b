#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Czech name of a lake or river that our name tables do not list, made from the source's name the
// way a Czech atlas writes foreign water names; nothing when no name a Czech atlas prints can be made
// from it, and the feature is better left out. A name is an answer the player types, so a guess is
// worse than a gap: the rules translate only what they can translate for sure, and the tables hold the
// established Czech names and the exceptions.

// Lakes and reservoirs. The generic word becomes the Czech one, in Czech word order: "Lake X",
// "X Lake", "Lac (de) X", "Lago (de, di) X", "Lagoa X" give "jezero X"; "X Reservoir", "Réservoir (de)
// X", "Represa (de) X", "Embalse (de) X", "Presa X", "Barragem X" give "přehradní nádrž X"; "Lake
// Topozero" gives "Topozero", whose own ending already says lake. Left out: X an English or Romance
// common word (Red, Cedar, Great Bear, Grande, "Lac la Martre", "Lac des Mille Lacs"), X in an English
// transcription that a Czech atlas writes otherwise (Chinese, Russian, Kazakh: "Iken Zhbolat", "Ozero
// Keta"), the generic words of such languages (Hu, Nuur, Köli, Ozero, Shuiku, Gölü, ...), bays and
// channels of a larger lake, names of a dam, several lakes under one name, abbreviations and names in
// capitals only. A name with no generic word stands as it is.
std::optional<std::string> czech_lake_name(std::string_view source);

// Rivers. "North X", "South X", "East X", "West X", "Middle X" give "Severní X", "Jižní X", "Východní
// X", "Západní X", "Střední X": these Czech adjectives have one form for every gender. Left out:
// canals, channels, forks, branches and arms (an atlas names a canal by its own Czech name, which is
// the table's business), "Upper", "Lower", "Little", "Big" and "Great" before a name (the Czech
// adjective would take the river's gender, which the name does not tell), and abbreviations.
std::optional<std::string> czech_river_name(std::string_view source);
