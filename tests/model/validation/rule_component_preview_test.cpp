#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/validation/rule_component_preview.h"
#include "platform/sim/simulated_clock.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;
using namespace Qt::StringLiterals;

namespace {

using Part = RuleComponentDescriptionPart;

class ComponentPreviewAdjustmentTest : public ::testing::Test {
protected:
    void SetUp() override { installLocalizationSettings(nullptr); }

    // The descriptor of a built-in action as the card starts from it.
    RuleComponentPresentationDescriptor descriptorOf(const QString& key) const {
        const RuleComponentDefinition* definition = catalog.definition(RuleComponentKey(key));
        EXPECT_NE(definition, nullptr) << key.toStdString();
        RuleComponentPresentationDescriptor descriptor;
        descriptor.kind = definition->kind;
        descriptor.parameters = definition->parameters;
        descriptor.segments = summarySegments(*definition);
        return descriptor;
    }

    static QStringList identities(const RuleComponentPresentationDescriptor& descriptor) {
        QStringList result;
        for (const auto& segment : descriptor.segments) {
            result.append(segment.identity());
        }
        return result;
    }

    static RuleComponentInstance instance(const QString& key, RuleComponentValue::Dictionary values = {}) {
        return {QUuid::createUuid(), RuleComponentKey(key), {std::move(values)}};
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
};

TEST_F(ComponentPreviewAdjustmentTest, TheKeepOnTopClauseShowsOnlyWhileItIsOn) {
    const QString key = u"action.feedback.show-text-or-image"_s;
    const RuleComponentPresentationDescriptor descriptor = descriptorOf(key);
    const QStringList full = identities(descriptor);
    ASSERT_EQ(full, (QStringList{u"text:Show"_s, u"parameter:content"_s, u"text:in a Mivo panel, and"_s,
                                 u"parameter:withStickyWindow"_s}));

    for (const RuleComponentValue& off :
         {RuleComponentValue::boolean(false), RuleComponentValue::string(u"true"_s), RuleComponentValue()}) {
        const auto adjusted = adjustedDescriptor(instance(key, {{u"withStickyWindow"_s, off}}), descriptor);
        EXPECT_EQ(identities(adjusted), (QStringList{u"text:Show"_s, u"parameter:content"_s}));
        EXPECT_EQ(adjusted.parameters, descriptor.parameters);
    }
    EXPECT_EQ(identities(adjustedDescriptor(instance(key), descriptor)),
              (QStringList{u"text:Show"_s, u"parameter:content"_s}));
    EXPECT_EQ(identities(adjustedDescriptor(
                  instance(key, {{u"withStickyWindow"_s, RuleComponentValue::boolean(true)}}), descriptor)),
              full);
}

TEST_F(ComponentPreviewAdjustmentTest, ScriptsWithoutInputsLoseTheInputsSlot) {
    const QString key = u"action.run-shell-script"_s;
    const RuleComponentPresentationDescriptor descriptor = descriptorOf(key);
    const QStringList full = identities(descriptor);
    ASSERT_EQ(full, (QStringList{u"text:Run Shell Script using"_s, u"parameter:script"_s, u"text:with"_s,
                                 u"parameter:inputs"_s, u"text:, timeout"_s, u"parameter:timeout"_s,
                                 u"text:seconds, and"_s, u"parameter:stopsFlowWhenUnsuccessful"_s}));

    // The words around the slot are trimmed in the skeleton, so "with" stays and introduces the
    // time-out instead.
    const QStringList withoutInputs{u"text:Run Shell Script using"_s,
                                    u"parameter:script"_s,
                                    u"text:with"_s,
                                    u"text: timeout"_s,
                                    u"parameter:timeout"_s,
                                    u"text:seconds, and"_s,
                                    u"parameter:stopsFlowWhenUnsuccessful"_s};
    for (const auto& values : std::vector<RuleComponentValue::Dictionary>{
             {},
             {{u"inputs"_s, RuleComponentValue::array({})}},
             {{u"inputs"_s, RuleComponentValue::string(u"a"_s)}},
             {{u"inputs"_s, RuleComponentValue::stringList({u"a"_s})}}}) {
        EXPECT_EQ(identities(adjustedDescriptor(instance(key, values), descriptor)), withoutInputs);
    }
    const RuleComponentValue::Dictionary oneInput{
        {u"inputs"_s, RuleComponentValue::array({RuleComponentValue::string(u"a"_s)})}};
    EXPECT_EQ(identities(adjustedDescriptor(instance(key, oneInput), descriptor)), full);

    // Untrimmed words, as a hand-built descriptor may hold them: "with " goes on both sides and
    // a text left with nothing but spaces goes too.
    RuleComponentPresentationDescriptor spaced = descriptor;
    spaced.segments = {RuleComponentDescriptionSegment::text(u"Run using with "_s),
                       RuleComponentDescriptionSegment::parameter(descriptor.parameters.at(1)),
                       RuleComponentDescriptionSegment::text(u"with "_s),
                       RuleComponentDescriptionSegment::parameter(descriptor.parameters.at(2))};
    ASSERT_EQ(descriptor.parameters.at(1).id, u"inputs");
    EXPECT_EQ(identities(adjustedDescriptor(instance(key), spaced)),
              (QStringList{u"text:Run using "_s, u"parameter:timeout"_s}));
    EXPECT_EQ(identities(adjustedDescriptor(instance(u"action.run-apple-script"_s), spaced)),
              (QStringList{u"text:Run using "_s, u"parameter:timeout"_s}));
    EXPECT_EQ(identities(adjustedDescriptor(instance(u"action.other"_s), spaced)), identities(spaced));
}

TEST_F(ComponentPreviewAdjustmentTest, TheFinalFullStopGoesAndTheImageClipboardActionSaysAsAnImage) {
    EXPECT_EQ(describe(removingTrailingPeriod(
                  {Part::text(u"Wait"_s), Part::tag(u"5"_s, true), Part::text(u"seconds."_s)})),
              (QStringList{u"text(Wait)"_s, u"tag(5)"_s, u"text(seconds)"_s}));
    EXPECT_EQ(describe(removingTrailingPeriod({Part::text(u"Wait"_s), Part::text(u"."_s)})),
              QStringList{u"text(Wait)"_s});
    EXPECT_EQ(describe(removingTrailingPeriod({Part::text(u"Wait"_s), Part::tag(u"a."_s, true)})),
              (QStringList{u"text(Wait)"_s, u"tag(a.)"_s}));
    EXPECT_TRUE(removingTrailingPeriod({}).isEmpty());

    const QList<Part> parts{Part::text(u"Set"_s), Part::tag(u"Image"_s, true)};
    EXPECT_EQ(describe(appendingInstanceSuffix(instance(u"action.clipboard.set-image"_s), parts)),
              (QStringList{u"text(Set)"_s, u"tag(Image)"_s, u"text(as)"_s, u"text(an)"_s, u"text(image)"_s}));
    EXPECT_EQ(appendingInstanceSuffix(instance(u"action.clipboard.set-text"_s), parts), parts);
}

} // namespace

namespace {

class ComponentPreviewTest : public ComponentPreviewAdjustmentTest {
protected:
    RuleComponentPreviewPresentation preview(const RuleComponentInstance& instance, RuleComponentKind kind,
                                             const RuleNode* root = nullptr) const {
        return previewPresentation(instance, kind, root, {catalog, display, {}, {}, kNow});
    }

    RuleComponentInstance batteryCondition(std::optional<RuleComponentValue> operand) const {
        RuleConditionExpression condition;
        condition.variable.key = u"common.battery-level"_s;
        condition.comparisonOperator = RuleValueOperator::lessThan;
        condition.operand = std::move(operand);
        return instance(u"common.battery-level"_s, condition.configurationValues());
    }

    static QString wordsOf(const RuleComponentPreviewPresentation& presentation) {
        const auto* sentence = std::get_if<RuleComponentConfiguredPreviewPresentation>(&presentation.content);
        return sentence ? Part::plainText(sentence->parts) : QString();
    }

    const QDateTime kNow{QDate(2026, 3, 7), QTime(10, 20, 30), Qt::UTC};
    RuleValueDisplayContext display;
};

TEST_F(ComponentPreviewTest, AConditionShowsItsSentenceAndIsConfiguredOnlyWithAnOperand) {
    const auto complete =
        preview(batteryCondition(RuleComponentValue::integer(20)), RuleComponentKind::condition);
    const auto* sentence = std::get_if<RuleComponentConfiguredPreviewPresentation>(&complete.content);
    ASSERT_NE(sentence, nullptr);
    EXPECT_TRUE(sentence->isConfigured);
    EXPECT_FALSE(sentence->leadingAvailabilityHelp);
    EXPECT_TRUE(wordsOf(complete).startsWith(u"The battery level is"_s)) << wordsOf(complete).toStdString();
    EXPECT_EQ(describe(sentence->parts).last(), u"tag(20)"_s);

    const auto missing = preview(batteryCondition(std::nullopt), RuleComponentKind::condition);
    ASSERT_TRUE(std::holds_alternative<RuleComponentConfiguredPreviewPresentation>(missing.content));
    EXPECT_FALSE(std::get<RuleComponentConfiguredPreviewPresentation>(missing.content).isConfigured);
}

TEST_F(ComponentPreviewTest, AConditionOnADeletedTriggersVariableIsOneLineWithBoldHelp) {
    RuleConditionExpression condition;
    condition.variable = {RuleVariableReference::Source::trigger, QUuid::createUuid(), QUuid::createUuid(),
                          u"trigger.application-window.app-launch.appName"_s};
    condition.operand = RuleComponentValue::string(u"x"_s);
    const auto presentation = preview(instance(condition.variable.key, condition.configurationValues()),
                                      RuleComponentKind::condition);
    const auto* text = std::get_if<RuleComponentPreviewPresentation::Text>(&presentation.content);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isConfigured);
    EXPECT_TRUE(text->text.startsWith(u"Invalid Variable"_s)) << text->text.toStdString();
    ASSERT_TRUE(text->leadingUnavailableHelp);
    EXPECT_TRUE(text->leadingUnavailableHelp->startsWith(u"**"_s))
        << text->leadingUnavailableHelp->toStdString();
    EXPECT_TRUE(text->leadingUnavailableHelp->endsWith(u"is unavailable. Replace or remove it."_s));

    // Nothing readable at all: the row says so without naming a variable.
    const auto unreadable = preview(instance(u"component.unselected"_s), RuleComponentKind::condition);
    ASSERT_TRUE(std::holds_alternative<RuleComponentPreviewPresentation::Text>(unreadable.content));
    EXPECT_FALSE(std::get<RuleComponentPreviewPresentation::Text>(unreadable.content).leadingUnavailableHelp);
}

TEST_F(ComponentPreviewTest, ActionsShowTheirAdjustedSentenceAndAreMarkedUntilTheyValidate) {
    const auto setImage = catalog.newInstance(RuleComponentKey(u"action.clipboard.set-image"_s));
    ASSERT_TRUE(setImage);
    const auto image = preview(*setImage, RuleComponentKind::action);
    EXPECT_TRUE(wordsOf(image).endsWith(u"as an image"_s)) << wordsOf(image).toStdString();

    // A delay with its duration is complete; without it the row still shows every word but is
    // marked.
    auto delay = catalog.newInstance(RuleComponentKey(u"action.control.delay"_s));
    ASSERT_TRUE(delay);
    delay->configuration.values[u"duration"_s] = RuleComponentValue::integer(2);
    const auto ready = preview(*delay, RuleComponentKind::action);
    ASSERT_TRUE(std::holds_alternative<RuleComponentConfiguredPreviewPresentation>(ready.content));
    EXPECT_TRUE(std::get<RuleComponentConfiguredPreviewPresentation>(ready.content).isConfigured)
        << wordsOf(ready).toStdString();
    EXPECT_FALSE(wordsOf(ready).endsWith(u'.'));
    delay->configuration.values.erase(u"duration"_s);
    const auto incomplete = preview(*delay, RuleComponentKind::action);
    EXPECT_FALSE(std::get<RuleComponentConfiguredPreviewPresentation>(incomplete.content).isConfigured);
    EXPECT_FALSE(wordsOf(incomplete).isEmpty());

    const auto wait = catalog.newInstance(RuleComponentKey(u"action.control.wait-until"_s));
    ASSERT_TRUE(wait);
    EXPECT_TRUE(wordsOf(preview(*wait, RuleComponentKind::action)).startsWith(u"Wait until"_s))
        << wordsOf(preview(*wait, RuleComponentKind::action)).toStdString();
}

TEST_F(ComponentPreviewTest, ComponentsTheCatalogueCannotShowBecomeOneLineOfText) {
    for (const auto& [key, kind] : std::vector<std::pair<QString, RuleComponentKind>>{
             {u"action.no-such-thing"_s, RuleComponentKind::action},
             {u"action.control.delay"_s, RuleComponentKind::trigger}}) {
        const auto presentation = preview(instance(key), kind);
        const auto* text = std::get_if<RuleComponentPreviewPresentation::Text>(&presentation.content);
        ASSERT_NE(text, nullptr) << key.toStdString();
        EXPECT_FALSE(text->isConfigured);
        EXPECT_FALSE(text->text.isEmpty());
        EXPECT_FALSE(text->leadingUnavailableHelp);
    }
}

} // namespace
