#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "support/string_tables_fixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace mivo;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    test::ScopedStringTables tables{
        {"en/RuleCopy.json", R"({"greeting": "Hello", "empty": ""})"},
        {"zh-Hans/RuleCopy.json", R"({
            "greeting": "你好",
            "empty": "",
            "renamed": "变量：{value}",
            "dropped": "{a} 和 {a}",
            "reordered": "{b} 在 {a}",
            "unterminated": "坏的 {",
            "same": "{a} 与 {b}"
        })"},
        {"zh-Hans/AppUI.json", R"({"title": "运行"})"},
        {"zh-Hans/AppUI.editor.json", R"({"part": "部分"})"},
    };
    MemorySettings& settings = tables.settings;
};

} // namespace

TEST_F(LocalizationTest, OnlyExactZhHansSelectsChineseAndAChangeAppliesToTheNextLookup) {
    const struct {
        std::optional<QString> stored;
        const char* expected;
    } cases[] = {
        {std::nullopt, "Hello"}, {"en", "Hello"}, {"zh-hans", "Hello"}, {"fr", "Hello"}, {"zh-Hans", "你好"}};
    for (const auto& c : cases) {
        if (c.stored) {
            settings.setValue("appLanguage", *c.stored);
        } else {
            settings.remove("appLanguage");
        }
        EXPECT_EQ(localizedAppString("greeting", "Hello (default)"), QString::fromUtf8(c.expected))
            << c.stored.value_or("<absent>").toStdString();
    }
}

TEST_F(LocalizationTest, MissingKeysTablesAndEmptyEntriesFallBack) {
    settings.setValue("appLanguage", "zh-Hans");
    EXPECT_EQ(localizedAppString("missing", "Default"), "Default");
    EXPECT_EQ(localizedAppString("missing", ""), "missing");
    EXPECT_EQ(localizedAppString("empty", "Default"), "Default");
    EXPECT_EQ(localizedAppString("greeting", "Default", AppStringTable::ExecutionLogs), "Default");
    EXPECT_EQ(localizedAppString("title", "Run", AppStringTable::AppUI), QString::fromUtf8("运行"));
    // A table split into parts reads as one.
    EXPECT_EQ(localizedAppString("part", "Part", AppStringTable::AppUI), QString::fromUtf8("部分"));
    // A language whose folder is missing reads the English tables.
    QDir(tables.filePath("zh-Hans")).removeRecursively();
    tables.reload();
    EXPECT_EQ(localizedAppString("greeting", "Default"), "Hello");
}

// Each thread keeps the tables it was answered; a reload must reach the ones that asked before.
TEST_F(LocalizationTest, AThreadThatLookedUpBeforeAReloadReadsTheNewTables) {
    settings.setValue("appLanguage", "zh-Hans");
    const auto onAnotherThread = [](auto lookup) {
        QString text;
        std::thread thread([&] { text = lookup(); });
        thread.join();
        return text;
    };
    QString before;
    QString after;
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    std::thread reader([&] {
        std::unique_lock lock(mutex);
        before = localizedAppString("greeting", "Default");
        step = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return step == 2; });
        after = localizedAppString("greeting", "Default");
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
        tables.write("zh-Hans/RuleCopy.json", R"({"greeting": "您好"})");
        tables.reload();
        step = 2;
        changed.notify_all();
    }
    reader.join();
    EXPECT_EQ(before, QString::fromUtf8("你好"));
    EXPECT_EQ(after, QString::fromUtf8("您好"));
    // A thread that never asked reads the new tables too, and so does this one.
    EXPECT_EQ(onAnotherThread([] { return localizedAppString("greeting", "Default"); }),
              QString::fromUtf8("您好"));
    EXPECT_EQ(localizedAppString("greeting", "Default"), QString::fromUtf8("您好"));
}

TEST_F(LocalizationTest, TranslationsWithOtherPlaceholdersAreNotUsed) {
    settings.setValue("appLanguage", "zh-Hans");
    const struct {
        const char* key;
        const char* english;
        const char* expected;
    } cases[] = {
        {"renamed", "Variable: {variable}", "Variable: X"},
        {"dropped", "{a} and {b} and {b}", "X and Y and Y"},
        {"reordered", "{a} at {b}", "Y 在 X"},
        {"unterminated", "No placeholders", "No placeholders"},
        {"same", "{a} with {b}", "X 与 Y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            localizedAppStringWithArguments(c.key, c.english, {{"a", "X"}, {"b", "Y"}, {"variable", "X"}}),
            QString::fromUtf8(c.expected))
            << c.key;
    }
}

TEST(Placeholders, FillAndNameEdgeCases) {
    EXPECT_EQ(fillPlaceholders("{a} and {b}", {{"a", "1"}}), "1 and {b}");
    EXPECT_EQ(fillPlaceholders("Value: {name", {{"name", "x"}}), "Value: {name");
    EXPECT_EQ(fillPlaceholders("a}b", {}), "a}b");
    EXPECT_EQ(fillPlaceholders("{}", {}), "{}");
    EXPECT_EQ(fillPlaceholders("{x}", {{"x", "{y}"}, {"y", "2"}}), "{y}");
    EXPECT_EQ(fillPlaceholders("", {{"a", "1"}}), "");
    EXPECT_EQ(fillPlaceholders("{a b}", {{"a b", "spaced"}}), "spaced");
    EXPECT_EQ(placeholderNames("{a}{b}{"), QStringList{});
    EXPECT_EQ(placeholderNames("{b}{a}{b}"), (QStringList{"b", "a", "b"}));
    EXPECT_TRUE(placeholdersAreWellFormed(""));
    EXPECT_FALSE(placeholdersAreWellFormed("{}"));
    EXPECT_FALSE(placeholdersAreWellFormed("end {"));
    EXPECT_FALSE(placeholdersMatch("{b}", "{b}{b}"));
}

TEST(Placeholders, ABraceCountsOnlyAsACharacterOfItsOwn) {
    // A combining acute accent (U+0301) makes one character with the brace before it.
    const QString markedOpen = QString::fromUtf8("x {\u0301a} y");
    EXPECT_TRUE(placeholdersAreWellFormed(markedOpen));
    EXPECT_EQ(placeholderNames(markedOpen), QStringList{});
    EXPECT_EQ(fillPlaceholders(markedOpen, {{"\u0301a", "1"}, {"a", "2"}}), markedOpen);

    const QString markedClose = QString::fromUtf8("{a}\u0301");
    EXPECT_FALSE(placeholdersAreWellFormed(markedClose));
    EXPECT_EQ(fillPlaceholders(markedClose, {{"a", "1"}}), markedClose);
    EXPECT_EQ(fillPlaceholders(QString::fromUtf8("{a}\u0301 {a}"), {{"a", "1"}}),
              QString::fromUtf8("{a}\u0301 {a}"))
        << "the marked brace does not close, so the first brace reaches the second placeholder's";
    EXPECT_EQ(fillPlaceholders(QString::fromUtf8("{\u00e9} {a}"), {{"\u00e9", "1"}, {"a", "2"}}), "1 2");
}

TEST(Placeholders, BoldArgumentsAreWrappedAndMissingOnesKeepTheirBraces) {
    installLocalizationSettings(nullptr);
    EXPECT_EQ(localizedAppStringWithBoldArguments("condition.invalid-variable",
                                                  "Invalid Variable: {variable}",
                                                  {{"variable", "Clipboard Text"}}),
              "Invalid Variable: **Clipboard Text**");
    EXPECT_EQ(localizedAppStringWithBoldArguments("x.unknown", "{a} {b}", {{"a", "1"}}), "**1** {b}");
}

TEST(Localization, CompiledTablesAreReachable) {
    installLocalizationSettings(nullptr);
    // Every table of both languages is compiled in; an unknown key falls back to its default.
    for (const char* language : {"en", "zh-Hans"}) {
        for (const char* table : {"RuleCopy", "AppUI", "PermissionCopy", "ExecutionLogs"}) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/%1/%2.json").arg(language, table)))
                << language << table;
        }
    }
}

TEST(Localization, NoKeyIsTranslatedInTwoPartsOfATable) {
    // Parts are read in name order and a later one would silently replace an earlier text.
    for (const char* language : {"en", "zh-Hans"}) {
        const QDir dir(QStringLiteral(":/i18n/%1").arg(language));
        QHash<QString, QString> partByKey;
        for (const QString& part : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(part));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << part.toStdString();
            const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
            const QString table = part.section(u'.', 0, 0);
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                const QString key = table + u'/' + entry.key();
                EXPECT_FALSE(partByKey.contains(key))
                    << language << " " << key.toStdString() << " is in " << part.toStdString() << " and "
                    << partByKey.value(key).toStdString();
                partByKey.insert(key, part);
            }
        }
    }
}
