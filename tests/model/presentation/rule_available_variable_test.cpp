#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/variable_definition_builders.h"
#include "model/presentation/rule_available_variable.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "support/string_tables_fixture.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

using Source = RuleVariableReference::Source;

RuleVariableDefinition definition(const QString& key, const QString& title, const QString& subject,
                                  const RuleValueSchema& schema = RuleValueSchema::text()) {
    return mivo::detail::definedVariable(key, title, u"Described."_s, subject, schema);
}

RuleAvailableVariable triggerVariable(const RuleVariableDefinition& definition) {
    return RuleAvailableVariable::fromDefinition(
        definition, Source::trigger,
        RuleAvailableVariable::Producer{test::uuid(1), test::uuid(2), u"Timer"_s});
}

} // namespace

TEST(RuleAvailableVariableTest, CommonVariablesHaveNoProducerIds) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", "{}"}};
    tables.useChinese();
    const RuleAvailableVariable clipboard =
        RuleAvailableVariable::fromDefinition(commonVariableDefinitions().first(), Source::common);
    EXPECT_EQ(clipboard.reference, (RuleVariableReference{Source::common, std::nullopt, std::nullopt,
                                                          u"common.clipboard-text"_s}));
    EXPECT_EQ(clipboard.producerTitle, u"Common"_s);
    EXPECT_EQ(clipboard.conditionOperandTitle, u"Text"_s);
    EXPECT_EQ(clipboard.description, u"The text currently on your clipboard."_s);
    EXPECT_EQ(clipboard.categoryTitle, u"Input"_s);
    EXPECT_EQ(commonAvailableVariables().size(), commonVariableDefinitions().size());
}

TEST(RuleAvailableVariableTest, SubjectsFallBackToTheTitle) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", "{}"}};
    const struct {
        const char* title;
        const char* subject;
        const char* expected;
    } cases[] = {
        {"frontmost application", "", "The frontmost application"},
        {"Clipboard Text", "", "The clipboard Text"},
        {"Clipboard Text", " ", " "}, // a given subject is used untrimmed
        {"Clipboard Text", "The pasteboard", "The pasteboard"},
    };
    for (const auto& c : cases) {
        const auto variable = triggerVariable(
            definition(u"trigger.test.x"_s, QString::fromUtf8(c.title), QString::fromUtf8(c.subject)));
        EXPECT_EQ(variable.conditionSubject, QString::fromUtf8(c.expected)) << c.title << "/" << c.subject;
    }
}

TEST(RuleAvailableVariableTest, OperandTitlesOfTextAndNumbersDropCurrent) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", "{}"}};
    const struct {
        const char* title;
        const RuleValueSchema& schema;
        std::optional<QString> expected;
    } cases[] = {
        {"Current Volume", RuleValueSchema::number(), u"Volume"_s},
        {"Current Volume", RuleValueSchema::boolean(), std::nullopt},
        {"   ", RuleValueSchema::text(), std::nullopt},
        {"Currently Playing", RuleValueSchema::text(), u"Currently Playing"_s},
        {"current volume", RuleValueSchema::count(), u"current volume"_s},
    };
    for (const auto& c : cases) {
        const auto variable =
            triggerVariable(definition(u"trigger.test.x"_s, QString::fromUtf8(c.title), u"S"_s, c.schema));
        EXPECT_EQ(variable.conditionOperandTitle, c.expected) << c.title;
    }
}

TEST(RuleAvailableVariableTest, OutputDescriptionsNameTheProducer) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", "{}"}};
    const RuleVariableDefinition count = definition(u"trigger.test.count"_s, u"Count"_s, u"The count"_s);
    EXPECT_EQ(triggerVariable(count).description, u"The count provided by the Timer trigger."_s);
    const RuleAvailableVariable action = RuleAvailableVariable::fromDefinition(
        count, Source::action, RuleAvailableVariable::Producer{test::uuid(1), test::uuid(2), u"Copy File"_s});
    EXPECT_EQ(action.description, u"The count from Copy File."_s);
    EXPECT_EQ(action.reference,
              (RuleVariableReference{Source::action, test::uuid(1), test::uuid(2), u"trigger.test.count"_s}));
    EXPECT_EQ(action.producerTitle, u"Copy File"_s);
}

TEST(RuleAvailableVariableTest, RetiredKeysAreShownUnderTheirReplacement) {
    const QString retired = u"trigger.application-window.window-focus-changed.windowX"_s;
    const QString current = u"trigger.application-window.focused-window-changed.windowX"_s;
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"}, {"zh-Hans/RuleCopy.json", R"({
        "variable.trigger.application-window.window-focus-changed.windowX.title": "旧标题",
        "variable.trigger.application-window.window-focus-changed.windowX.subject": "旧主语",
        "variable.trigger.application-window.focused-window-changed.windowX.subject": "新主语",
        "variable.trigger.application-window.window-focus-changed.windowX.summary": "{subject} 是 {operand}",
        "variable.trigger.x.summary": "{subject} 是"
    })"}};
    tables.useChinese();
    const auto variable = triggerVariable(definition(retired, u"Window X"_s, u"The window"_s));
    EXPECT_EQ(variable.reference.key, current);
    EXPECT_EQ(variable.title, u"旧标题"_s);
    EXPECT_EQ(variable.conditionSubject, u"新主语"_s);
    // A translated summary is used only with the English placeholders.
    EXPECT_EQ(variable.inlineSummary, u"{subject} {source} {prefix} {operator} {operand}"_s);
    RuleVariableDefinition twoPlaceholders = definition(retired, u"Window X"_s, u"The window"_s);
    twoPlaceholders.inlineSummary = u"{operand} is {subject}"_s;
    EXPECT_EQ(triggerVariable(twoPlaceholders).inlineSummary, u"{subject} 是 {operand}"_s);
    EXPECT_EQ(triggerVariable(definition(u"trigger.x"_s, u"X"_s, u"S"_s)).inlineSummary,
              u"{subject} {source} {prefix} {operator} {operand}"_s);
}

TEST(RuleAvailableVariableTest, LocalizedConditionSubjectReadsTheDefinitionsOwnKey) {
    test::ScopedStringTables tables{{"en/RuleCopy.json", "{}"},
                                    {"zh-Hans/RuleCopy.json", R"({"variable.common.x.subject": "某物"})"}};
    const RuleVariableDefinition untitled = definition(u"common.x"_s, u"Thing"_s, QString());
    EXPECT_EQ(localizedConditionSubject(untitled), u"The thing"_s);
    tables.useChinese();
    EXPECT_EQ(localizedConditionSubject(untitled), u"某物"_s);
}

TEST(RuleAvailableVariableTest, EveryThreadsCommonListFollowsTheLanguage) {
    test::ScopedStringTables tables{
        {"en/RuleCopy.json", "{}"},
        {"zh-Hans/RuleCopy.json", R"({"variable.common.clipboard-text.title": "剪贴板文本"})"}};
    const auto clipboardTitle = [] {
        for (const RuleAvailableVariable& variable : commonAvailableVariables()) {
            if (variable.reference.key == u"common.clipboard-text"_s) {
                return variable.title;
            }
        }
        return QString();
    };
    // A helper thread that asked once, before the change, and asks again after it.
    std::mutex mutex;
    std::condition_variable turn;
    bool askedBefore = false;
    bool languageChanged = false;
    QString before;
    QString after;
    std::thread helper([&] {
        const QString title = clipboardTitle();
        std::unique_lock lock(mutex);
        before = title;
        askedBefore = true;
        turn.notify_all();
        turn.wait(lock, [&] { return languageChanged; });
        lock.unlock();
        after = clipboardTitle();
    });
    EXPECT_EQ(clipboardTitle(), u"Current Clipboard Text"_s);
    {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return askedBefore; });
        tables.useChinese();
        languageChanged = true;
        turn.notify_all();
    }
    helper.join();
    EXPECT_EQ(before, u"Current Clipboard Text"_s);
    EXPECT_EQ(after, u"剪贴板文本"_s);
    EXPECT_EQ(clipboardTitle(), u"剪贴板文本"_s);
}
