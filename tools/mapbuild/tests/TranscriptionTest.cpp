#include <gtest/gtest.h>

#include "Transcription.h"

namespace {

struct CyrillicCase {
    const char* source;
    CyrillicLanguage language;
    const char* czech;
};

// Names whose Czech form atlases print, chosen so that each rule of the transcription decides one.
TEST(Transcription, CyrillicNamesComeOutAsCzechAtlasesWriteThem) {
    const CyrillicCase cases[] = {
        {"Екатеринбург", CyrillicLanguage::Russian, "Jekatěrinburg"},       // е at the start; те
        {"Нижний Новгород", CyrillicLanguage::Russian, "Nižnij Novgorod"},  // ний: ni stays, й is j
        {"Тюмень", CyrillicLanguage::Russian, "Ťumeň"},                     // тю; нь at the end
        {"Казань", CyrillicLanguage::Russian, "Kazaň"},
        {"Сочи", CyrillicLanguage::Russian, "Soči"},
        {"Якутск", CyrillicLanguage::Russian, "Jakutsk"},  // я at the start
        {"Хабаровск", CyrillicLanguage::Russian, "Chabarovsk"},
        {"Ростов-на-Дону", CyrillicLanguage::Russian, "Rostov na Donu"},  // the preposition apart
        {"Архангельск", CyrillicLanguage::Russian, "Archangelsk"},        // ль loses the sign
        {"Днепр", CyrillicLanguage::Russian, "Dněpr"},
        {"Челябинск", CyrillicLanguage::Russian, "Čeljabinsk"},  // ля keeps its j
        {"Тверь", CyrillicLanguage::Russian, "Tver"},
        {"Ярославль", CyrillicLanguage::Russian, "Jaroslavl"},
        {"Грозный", CyrillicLanguage::Russian, "Groznyj"},
        {"Белгород", CyrillicLanguage::Russian, "Belgorod"},        // е after б is plain e
        {"Прокопьевск", CyrillicLanguage::Russian, "Prokopjevsk"},  // ье after a hard consonant
        {"Альметьевск", CyrillicLanguage::Russian, "Almetěvsk"},    // тье softens т
        {"Щёлково", CyrillicLanguage::Russian, "Ščolkovo"},         // ё after щ is o; capital Щ
        {"Подъячев", CyrillicLanguage::Russian, "Podjačev"},        // ъя
        {"Улан-Удэ", CyrillicLanguage::Russian, "Ulan-Ude"},
        {"Харків", CyrillicLanguage::Ukrainian, "Charkiv"},  // г, х, і
        {"Кривий Ріг", CyrillicLanguage::Ukrainian, "Kryvyj Rih"},
        {"Запоріжжя", CyrillicLanguage::Ukrainian, "Zaporižžja"},
        {"Хмельницький", CyrillicLanguage::Ukrainian, "Chmelnyckyj"},  // ць loses the sign
        {"Київ", CyrillicLanguage::Ukrainian, "Kyjiv"},
        {"Мар'їнка", CyrillicLanguage::Ukrainian, "Marjinka"},  // the apostrophe
        {"Дніпро", CyrillicLanguage::Ukrainian, "Dnipro"},
        {"Гомель", CyrillicLanguage::Belarusian, "Homel"},
        {"Бабруйск", CyrillicLanguage::Belarusian, "Babrujsk"},
        {"Барысаў", CyrillicLanguage::Belarusian, "Barysau"},
    };
    for (const CyrillicCase& c : cases)
        EXPECT_EQ(transcribe_cyrillic(c.source, c.language), c.czech) << c.source;
}

TEST(Transcription, CyrillicKeepsWhatIsNotCyrillicAndSurvivesBrokenBytes) {
    EXPECT_EQ(transcribe_cyrillic("Ulan-Ude (2)", CyrillicLanguage::Russian), "Ulan-Ude (2)");
    EXPECT_EQ(transcribe_cyrillic("", CyrillicLanguage::Russian), "");
    const std::string broken = std::string("Ом\xff") + "ск";
    EXPECT_EQ(transcribe_cyrillic(broken, CyrillicLanguage::Russian), "Om\xffsk");
    // A soft vowel right after a broken byte or a sign at the start has nothing to soften.
    EXPECT_EQ(transcribe_cyrillic("ья", CyrillicLanguage::Russian), "ja");
}

TEST(Transcription, PinyinComesOutInTheCzechTranscription) {
    const std::pair<const char*, const char*> cases[] = {
        {"Xi'an", "Si-an"},  // the apostrophe parts the syllables
        {"Chengdu", "Čcheng-tu"},
        {"Chongqing", "Čchung-čching"},
        {"Tianjin", "Tchien-ťin"},
        {"Shenyang", "Šen-jang"},
        {"Wuhan", "Wu-chan"},
        {"Hangzhou", "Chang-čou"},
        {"Zhengzhou", "Čeng-čou"},
        {"Baoding", "Pao-ting"},
        {"Xuzhou", "Sü-čou"},
        {"Shijiazhuang", "Š'-ťia-čuang"},  // buzzing i after sh
        {"Jinan", "Ťi-nan"},               // no syllable but the first begins with a vowel
        {"Xining", "Si-ning"},
        {"Yinchuan", "Jin-čchuan"},
        {"Qiqihar", ""},
        {"Urumqi", ""},
        {"Hohhot", ""},
        {"Kashgar", ""},
        {"Huainan", "Chuaj-nan"},
        {"Luoyang", "Luo-jang"},
        {"Guiyang", "Kuej-jang"},
        {"Ziyang", "C'-jang"},
        {"Qujing", "Čchü-ťing"},
        {"Liuzhou", "Liou-čou"},
        {"Nüe", ""},
        {"Lüliang", ""},
        {"Yueyang", "Jüe-jang"},
        {"Taian", "Tchaj-an"},
        {"Maanshan", "Ma-an-šan"},  // the apostrophe the source lost
        {"Hotan", ""},
        {"Buizhou", ""},  // syllables Mandarin lacks
        {"Xuanwei", "Süan-wej"},
        {"Junan", "Ťü-nan"},
        {"Da Qaidam", ""},
    };
    for (const auto& [pinyin, czech] : cases) {
        const std::optional<std::string> got = transcribe_pinyin(pinyin);
        if (std::string(czech).empty())
            EXPECT_EQ(got, std::nullopt) << pinyin;
        else
            EXPECT_EQ(got, std::optional<std::string>(czech)) << pinyin;
    }
}

}  // namespace
