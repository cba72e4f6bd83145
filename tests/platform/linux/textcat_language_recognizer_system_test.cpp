#include "platform/linux/textcat_language_recognizer.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

/// The recogniser on the real library and the system's fingerprints.
TEST(TextcatLanguageRecognizerSystem, TellsTheLanguagesOfSentencesAndScripts) {
    struct Case {
        const char* text;
        std::optional<QString> language;
    };
    const Case cases[] = {
        {"Hello, how are you doing today? The weather is nice.", QStringLiteral("en")},
        // Afrikaans ranks first: English is the first of the translation languages.
        {"Good morning, how are you today?", QStringLiteral("en")},
        {"Olá, tudo bem com você hoje?", QStringLiteral("pt")},
        {"這是一個繁體中文句子", QStringLiteral("zh-Hant")},
        {"这是一个简体中文句子", QStringLiteral("zh-Hans")},
        // None of the translation languages ranks: the first candidate.
        {"Dzień dobry, jak się dzisiaj masz?", QStringLiteral("pl")},
        // Too short for the fingerprints: the script decides.
        {"한국어", QStringLiteral("ko")},
        {"привіт", QStringLiteral("uk")},
        {"привет", QStringLiteral("ru")},
        {"こんにちは", QStringLiteral("ja")},
        {"hello", std::nullopt},
        {"123 !", std::nullopt},
        {"", std::nullopt},
    };
    TextcatLanguageRecognizer recognizer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::runTask(recognizer.dominantLanguage(QString::fromUtf8(c.text))), c.language);
    }
}

TEST(TextcatLanguageRecognizerSystem, WithoutItsDataOnlyTheScriptTells) {
    TextcatLanguageRecognizer recognizer(QStringLiteral("/nonexistent"));
    EXPECT_EQ(test::runTask(recognizer.dominantLanguage(
                  QStringLiteral("Hello, how are you doing today? The weather is nice."))),
              std::nullopt);
    EXPECT_EQ(test::runTask(recognizer.dominantLanguage(QStringLiteral("สวัสดีครับ"))), QStringLiteral("th"));
}

} // namespace
} // namespace mivo
