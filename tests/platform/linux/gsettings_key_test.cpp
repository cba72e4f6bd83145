#include "platform/linux/gsettings_key.h"
#include "platform/linux/ibus_engines.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(GSettingsKeyTest, ReadsArraysOfStringsAndOfTuplesOfStrings) {
    using Items = QList<QStringList>;
    struct Case {
        const char16_t* text;
        std::optional<Items> items;
    };
    const Case cases[] = {
        {u"['xkb:de::deu', 'pinyin']", Items{{"xkb:de::deu"}, {"pinyin"}}},
        {u"@as []", Items{}},
        {u"[]", Items{}},
        {u"@a(ss) []", Items{}},
        {u"[('xkb', 'us'), ('ibus', 'anthy')]", Items{{"xkb", "us"}, {"ibus", "anthy"}}},
        // Quotes and escapes as GVariant prints them.
        {uR"(["it's", 'a\'b', 'c\\d', 'e\u00e9'])",
         Items{{"it's"}, {"a'b"}, {"c\\d"}, {QString::fromUtf16(u"e\u00e9")}}},
        {u"  [ 'a' ,'b' ]  ", Items{{"a"}, {"b"}}},
        {u"'prefer-dark'", std::nullopt},
        {u"['a'", std::nullopt},
        {u"['a' 'b']", std::nullopt},
        {u"['a\\u00']", std::nullopt},
        {u"[('a', 'b']", std::nullopt},
        {u"['a'] x", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GSettingsKey::stringItems(QStringView(c.text)), c.items)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(GSettingsKeyTest, TheUsersIBusEnginesComeFromPreloadEnginesElseTheDesktopsSources) {
    struct Case {
        const char16_t* preload;
        const char16_t* sources;
        QStringList engines;
    };
    const Case cases[] = {
        {u"['xkb:de::deu', 'pinyin']", u"[('ibus', 'anthy')]", {"xkb:de::deu", "pinyin"}},
        {u"@as []", u"[('xkb', 'us'), ('ibus', 'anthy'), ('ibus', 'hangul')]", {"anthy", "hangul"}},
        // Not read (no gsettings, no schema) or not a list.
        {u"", u"[('ibus', 'anthy')]", {"anthy"}},
        {u"@as []", u"[('xkb', 'de')]", {}},
        {u"", u"", {}},
        {u"'pinyin'", u"@a(ss) []", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IBusEngines::enabledEngines(QStringView(c.preload), QStringView(c.sources)), c.engines)
            << QString::fromUtf16(c.preload).toStdString() << " / "
            << QString::fromUtf16(c.sources).toStdString();
    }
}

} // namespace
} // namespace mivo
