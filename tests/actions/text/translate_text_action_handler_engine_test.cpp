#include "actions/text/translate_text_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_language_recognizer.h"
#include "platform/sim/simulated_script_host.h"
#include "shared/translation_shortcut_check.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

const QString kOutput = QStringLiteral("action.translate-text.translated-text");

/// The handler on the simulated script host, clock and recogniser, with its input files in a
/// temporary private folder.
class TranslateTextTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    TranslationShortcutCheck check{scripts, clock, QStringList{}};
    SimulatedLanguageRecognizer languages;
    RuleComponentCatalog catalog{{}, clock};
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("private"));
    QStringList lines;
    TranslateTextActionHandler handler{std::make_shared<RuleActionProcessRunner>(clock, scripts), check,
                                       languages, folder, [this](const QString& line) {
                                           lines.append(line);
                                       }};

    void SetUp() override {
        scripts.setShortcutNames({QStringLiteral("Other"), QStringLiteral("Mivo.TranslateText")});
        answer(0, "Bonjour\n");
    }

    void answer(int status, QByteArray output, QByteArray error = {}) {
        scripts.setRunOutput({QStringLiteral("/usr/bin/shortcuts"), 99, status, QStringLiteral("exit"),
                              std::move(output), std::move(error)});
    }

    RuleActionContext contextOf(const QString& text, RuleComponentValue target) const {
        RuleTextComposition composition;
        composition.fragments.push_back({RuleTextFragmentSource::customText, text, std::nullopt});
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{{
            {QStringLiteral("content"), composition.componentValue()},
            {QStringLiteral("targetLanguage"), std::move(target)},
        }};
        return context;
    }

    RuleActionExecutionResult translate(const QString& text, const QString& target = QStringLiteral("fr")) {
        return test::runTask(handler.execute(contextOf(text, RuleComponentValue::string(target))));
    }

    /// The error `execute` throws.
    template <typename Error> std::optional<Error> failure(const QString& text, RuleComponentValue target) {
        try {
            test::runTask(handler.execute(contextOf(text, std::move(target))));
        } catch (const Error& error) {
            return error;
        }
        ADD_FAILURE() << "nothing of the kind was thrown";
        return std::nullopt;
    }

    QStringList leftovers() const {
        return QDir(folder).entryList({QStringLiteral("*mivo-translate-*")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(TranslateTextTest, TheShortcutGetsTheInputFileAndItsOutputIsTheTranslation) {
    languages.setLanguage(QStringLiteral("Hello, friend"), QStringLiteral("en"));
    const RuleActionExecutionResult result = translate(QStringLiteral("Hello, friend"));

    ASSERT_EQ(scripts.runs().size(), 1);
    const SimulatedScriptHost::Run& run = scripts.runs().first();
    EXPECT_EQ(run.shortcut.operation, ShortcutRunRequest::Operation::run);
    EXPECT_EQ(run.shortcut.name, QStringLiteral("Mivo.TranslateText"));
    EXPECT_TRUE(run.shortcut.outputPath.isEmpty());
    const QRegularExpression expectedPath(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(folder) +
        QStringLiteral("/mivo-translate-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json")));
    EXPECT_TRUE(expectedPath.match(run.shortcut.inputPath).hasMatch())
        << run.shortcut.inputPath.toStdString();
    ASSERT_TRUE(run.input);
    EXPECT_EQ(
        run.input->bytes,
        QByteArray(R"({"sourceLanguage":"en_US","sourceText":"Hello, friend","targetLanguage":"fr_FR"})"));
    EXPECT_EQ(run.input->mode, 0600u);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "[Translate Text] detected source language: en, resolved source language: en_US")});

    EXPECT_EQ(result.outputs, (RuleComponentValue::Dictionary{
                                  {kOutput, RuleComponentValue::string(QStringLiteral("Bonjour"))}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("translation_completed"), {}}));
    EXPECT_EQ(result.logDetails,
              (RuleLoggerDetails{
                  {QStringLiteral("operation"), V::string(QStringLiteral("translate_text_shortcut"))},
                  {QStringLiteral("shortcut"), V::string(QStringLiteral("Mivo.TranslateText"))},
                  {QStringLiteral("sourceLanguage"), V::string(QStringLiteral("en_US"))},
                  {QStringLiteral("targetLanguage"), V::string(QStringLiteral("fr"))},
                  {QStringLiteral("sourceLength"), V::integer(13)},
                  {QStringLiteral("translatedLength"), V::integer(7)},
                  {QStringLiteral("verification"), V::string(QStringLiteral("shortcut_returned_text"))},
              }));
}

TEST_F(TranslateTextTest, TheSourceLanguageFollowsTheRecogniserOrTheLetters) {
    struct Case {
        QString text;
        std::optional<QString> detected;
        QString target;
        const char* line;
        const char* source;
        const char* targetLocale;
    };
    const Case cases[] = {
        {QStringLiteral("123 !"), std::nullopt, QStringLiteral("en"),
         "[Translate Text] detected source language: nil, resolved source language: auto", "auto", "en_US"},
        {QStringLiteral("   "), std::nullopt, QStringLiteral("en"),
         "[Translate Text] detected source language: nil, resolved source language: auto", "auto", "en_US"},
        {QStringLiteral("Dzień dobry"), QStringLiteral("pl"), QStringLiteral("de"),
         "[Translate Text] detected source language: pl, resolved source language: en_US", "en_US", "de_DE"},
        {QStringLiteral("こんにちは"), QStringLiteral("ja"), QStringLiteral("zh-Hans"),
         "[Translate Text] detected source language: ja, resolved source language: ja_JP", "ja_JP", "zh_CN"},
        {QStringLiteral("Привет"), QStringLiteral("ru"), QStringLiteral(" ko\n"),
         "[Translate Text] detected source language: ru, resolved source language: ru_RU", "ru_RU", "ko_KR"},
        {QStringLiteral("Merhaba"), QStringLiteral("tr"), QStringLiteral("vi"),
         "[Translate Text] detected source language: tr, resolved source language: tr_TR", "tr_TR", "vi_VN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        lines.clear();
        if (c.detected) {
            languages.setLanguage(c.text, *c.detected);
        }
        const RuleActionExecutionResult result = translate(c.text, c.target);
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.line)});
        ASSERT_TRUE(scripts.runs().last().input);
        const QJsonObject input = QJsonDocument::fromJson(scripts.runs().last().input->bytes).object();
        EXPECT_EQ(input, (QJsonObject{{QStringLiteral("sourceLanguage"), QString::fromUtf8(c.source)},
                                      {QStringLiteral("targetLanguage"), QString::fromUtf8(c.targetLocale)},
                                      {QStringLiteral("sourceText"), c.text}}));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("sourceLanguage")),
                  V::string(QString::fromUtf8(c.source)));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("targetLanguage")), V::string(c.target.trimmed()));
    }
}

TEST_F(TranslateTextTest, FailuresThrowTheirCodesAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* code;
        const char* message;
        bool runs;
    };
    const Case cases[] = {
        {"not installed", [this] { scripts.setShortcutNames({QStringLiteral("Other")}); },
         "translation_shortcut_not_installed",
         "Install the Mivo translation Shortcut before running this Action.", false},
        {"exit 1 with a text", [this] { answer(1, {}, " Could not translate.\n"); },
         "translation_shortcut_failed", "Could not translate.", true},
        {"exit 1 silently", [this] { answer(1, {}); }, "translation_shortcut_failed",
         "The Mivo translation Shortcut failed.", true},
        {"blank output", [this] { answer(0, " \n\t\r\n"); }, "translation_result_empty",
         "The translation Shortcut returned no text.", true},
        {"1 MiB and a byte", [this] { answer(0, QByteArray(1048577, 'a')); }, "translation_result_too_large",
         "The translation Shortcut returned more than 1 MB of text.", true},
        {"no Shortcuts",
         [this] {
             scripts.setRunError(std::make_exception_ptr(
                 ScriptHostUnsupportedError(ScriptHostUnsupportedError::Kind::shortcuts)));
         },
         "script_host_unsupported", "Shortcuts are not available on this system.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.setShortcutNames({QStringLiteral("Mivo.TranslateText")});
        scripts.setRunError(nullptr);
        answer(0, "Bonjour");
        // Past the check's throttle, so that each case lists afresh.
        clock.advance(3s);
        c.arrange();
        const qsizetype before = scripts.runs().size();
        const auto error = failure<RuleCodedError>(QStringLiteral("Hello"), RuleComponentValue::string("fr"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromUtf8(c.code));
        EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(scripts.runs().size(), before + (c.runs ? 1 : 0));
        EXPECT_TRUE(leftovers().isEmpty());
    }

    clock.advance(3s);
    scripts.setRunError(nullptr);
    answer(0, QByteArray(1048576, 'a'));
    EXPECT_EQ(translate(QStringLiteral("Hello")).outputs.at(kOutput),
              RuleComponentValue::string(QString(1048576, u'a')));
}

TEST_F(TranslateTextTest, AnUnreadableConfigurationThrowsForItsParameter) {
    struct Case {
        RuleComponentValue content;
        RuleComponentValue target;
        const char* parameter;
    };
    RuleTextComposition blank;
    blank.fragments.push_back({RuleTextFragmentSource::customText, QString(), std::nullopt});
    const RuleComponentValue hello = [] {
        RuleTextComposition composition;
        composition.fragments.push_back(
            {RuleTextFragmentSource::customText, QStringLiteral("Hello"), std::nullopt});
        return composition.componentValue();
    }();
    const Case cases[] = {
        {RuleComponentValue::array({}), RuleComponentValue::string(QStringLiteral("fr")), "content"},
        {blank.componentValue(), RuleComponentValue::string(QStringLiteral("fr")), "content"},
        {hello, RuleComponentValue::string(QStringLiteral("JA")), "targetLanguage"},
        {hello, RuleComponentValue::string(QStringLiteral("en_US")), "targetLanguage"},
        {hello, RuleComponentValue::integer(1), "targetLanguage"},
    };
    for (const Case& c : cases) {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{{
            {QStringLiteral("content"), c.content},
            {QStringLiteral("targetLanguage"), c.target},
        }};
        try {
            test::runTask(handler.execute(std::move(context)));
            ADD_FAILURE() << "accepted";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QString::fromLatin1(c.parameter));
        }
    }
    EXPECT_TRUE(scripts.runs().isEmpty());
}

TEST_F(TranslateTextTest, ARunPastItsTimeoutIsStoppedAndLeavesNoFile) {
    scripts.setRunDuration(400s);
    test::TaskProbe<RuleActionExecutionResult> late(handler.execute(
        contextOf(QStringLiteral("Hello"), RuleComponentValue::string(QStringLiteral("fr")))));
    ASSERT_TRUE(test::detail::spinUntil([&] { return scripts.runs().size() == 1; }, 5000ms));
    EXPECT_EQ(leftovers().size(), 1);
    clock.advance(299s);
    EXPECT_FALSE(late.done());
    clock.advance(1s);
    ASSERT_TRUE(test::detail::spinUntil([&] { return late.done(); }, 5000ms));
    EXPECT_TRUE(late.threw<RuleActionProcessTimeout>());
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace mivo
