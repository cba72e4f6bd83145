#include "../input/input_action_test_support.h"
#include "actions/clipboard/get_selected_text_action_handler.h"
#include "actions/clipboard/set_clipboard_action_handlers.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/sim/simulated_platform.h"
#include "support/rule_node_builder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using test::codedErrorOf;
using test::runTask;

RuleTextFragment custom(QString text) {
    return {RuleTextFragmentSource::customText, std::move(text), std::nullopt};
}

class ClipboardActionsTest : public ::testing::Test {
protected:
    SimulatedPlatform sim;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(sim.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        sim.clock};
    SetClipboardActionHandler set{SetClipboardActionHandler::writeClipboardText(sim.clipboard),
                                  sim.clipboard.callNames().write};
    SetClipboardImageActionHandler setImage{
        SetClipboardImageActionHandler::writeClipboardImage(sim.clipboard)};
    QTemporaryDir temporary;

    RuleActionContext contextOf(const QString& key, RuleComponentValue::Dictionary values) const {
        RuleComponentInstance instance{QUuid::createUuid(), RuleComponentKey(key),
                                       RuleComponentConfiguration{values}};
        RuleActionContext context = test::inputActionContext(catalog, values);
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        context.commonVariableResolver.valueProvider = [](const QString&, const QDateTime&) {
            return std::optional(RuleComponentValue::string(u"from a variable"_qs));
        };
        return context;
    }

    RuleActionContext textContext(std::vector<RuleTextFragment> fragments) const {
        return contextOf(
            QStringLiteral("action.clipboard.set"),
            {{QStringLiteral("content"), RuleTextComposition{std::move(fragments)}.componentValue()}});
    }

    RuleActionContext imageContext(QColor colour) const {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = temporary.filePath(colour.name() + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path));
        RuleImageSourceConfiguration source;
        source.path = path;
        return contextOf(QStringLiteral("action.clipboard.set-image"),
                         {{QStringLiteral("image"), source.componentValue()}});
    }

    static V verification(const char* status, qint64 before, qint64 after) {
        return V::object({{QStringLiteral("status"), V::string(QString::fromUtf8(status))},
                          {QStringLiteral("contentType"), V::string(QStringLiteral("text"))},
                          {QStringLiteral("beforeChangeCount"), V::integer(before)},
                          {QStringLiteral("afterChangeCount"), V::integer(after)},
                          {QStringLiteral("changeCountAdvanced"), V::boolean(before != after)}});
    }
};

TEST_F(ClipboardActionsTest, TextIsWrittenOnceAndItsCanonicalEqualCountsAsSet) {
    sim.clipboard.copyPNG("not text");
    const qint64 start = sim.clipboard.changeCount();
    const RuleActionExecutionResult written =
        test::runTask(set.execute(textContext({custom(u"cafe\u0301"_qs)})));
    EXPECT_EQ(written.outcome.reason().code, QStringLiteral("clipboard_set"));
    EXPECT_EQ(written.logDetails.at(QStringLiteral("verification")),
              verification("confirmed", start, start + 2));
    EXPECT_EQ(written.logDetails.at(QStringLiteral("apiReturned")),
              V::object({{QStringLiteral("clearContentsChangeCount"), V::integer(start + 1)},
                         {QStringLiteral("write"), V::boolean(true)},
                         {QStringLiteral("returned"), V::boolean(true)}}));
    EXPECT_FALSE(test::runTask(sim.clipboard.readPNG()));

    // The precomposed letter is the same text.
    const RuleActionExecutionResult again =
        test::runTask(set.execute(textContext({custom(u"caf\u00e9"_qs)})));
    EXPECT_EQ(again.outcome.reason().code, QStringLiteral("clipboard_already_set"));
    EXPECT_EQ(again.logDetails.at(QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(again.logDetails.at(QStringLiteral("apiReturned")), V::string(QStringLiteral("not_called")));
    EXPECT_EQ(again.logDetails.at(QStringLiteral("verification")),
              verification("already_set", start + 2, start + 2));
    EXPECT_EQ(sim.clipboard.changeCount(), start + 2);
}

TEST_F(ClipboardActionsTest, FailedWritesAndReadBacksAreTheirOwnErrors) {
    struct Case {
        std::function<void(SimulatedClipboard&)> arrange;
        const char* code;
        const char* status;
    };
    const std::vector<Case> cases{
        {[](SimulatedClipboard& c) { c.setRefusesWrites(true); }, "clipboard_request_failed",
         "request_failed"},
        {[](SimulatedClipboard& c) { c.setUnavailable(true); }, "clipboard_verification_unavailable",
         "unavailable"},
        {[](SimulatedClipboard& c) { c.setOverwritesWrites(u"other"_qs); }, "clipboard_verification_mismatch",
         "mismatch"},
    };
    for (const Case& c : cases) {
        SimulatedPlatform fresh;
        c.arrange(fresh.clipboard);
        SetClipboardActionHandler handler{SetClipboardActionHandler::writeClipboardText(fresh.clipboard),
                                          fresh.clipboard.callNames().write};
        const auto error = runTask(codedErrorOf(handler.execute(textContext({custom(u"text"_qs)}))));
        ASSERT_TRUE(error) << c.code;
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        EXPECT_EQ(error->details.at(QStringLiteral("verification")).asObject()->at(QStringLiteral("status")),
                  V::string(QString::fromUtf8(c.status)));
        EXPECT_EQ(error->details.at(QStringLiteral("apiCalled")), V::boolean(true));
    }
}

TEST_F(ClipboardActionsTest, ContentIsCheckedBeforeTheClipboardIsTouchedAndLoggedWithoutItsText) {
    const auto invalid = runTask(codedErrorOf(set.execute(textContext({}))));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->code, QStringLiteral("clipboard_invalid_content"));
    EXPECT_EQ(invalid->message, QStringLiteral("Clipboard content is not configured."));
    EXPECT_EQ(sim.clipboard.writeCount(), 0);

    std::vector<RuleTextFragment> many(40, custom(u"x"_qs));
    const RuleActionExecutionResult result = test::runTask(set.execute(textContext(many)));
    const V::Object& request = *result.logDetails.at(QStringLiteral("request")).asObject();
    EXPECT_EQ(request.at(QStringLiteral("fragmentCount")), V::integer(40));
    EXPECT_EQ(request.at(QStringLiteral("fragmentsTruncated")), V::boolean(true));
    EXPECT_EQ(request.at(QStringLiteral("fragments")).asArray()->size(), 32U);
    EXPECT_EQ(request.at(QStringLiteral("contentLength")), V::integer(40));
    EXPECT_FALSE(ruleLoggerDetailsToJson(result.logDetails).contains(QStringLiteral("xxxx")));
}

TEST_F(ClipboardActionsTest, AnImageIsPutOnTheClipboardAsPNGOnce) {
    sim.clipboard.copy(u"text before"_qs);
    const qint64 start = sim.clipboard.changeCount();
    const RuleActionExecutionResult written = test::runTask(setImage.execute(imageContext(Qt::red)));
    EXPECT_EQ(written.outcome.reason().code, QStringLiteral("clipboard_image_set"));
    EXPECT_EQ(written.logDetails.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("status"), V::string(QStringLiteral("confirmed"))},
                         {QStringLiteral("beforeChangeCount"), V::integer(start)},
                         {QStringLiteral("afterChangeCount"), V::integer(start + 2)}}));
    EXPECT_EQ(test::runTask(sim.clipboard.readText()).state, ClipboardText::State::empty);
    const std::optional<QByteArray> png = test::runTask(sim.clipboard.readPNG());
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(6, 4));

    EXPECT_EQ(test::runTask(setImage.execute(imageContext(Qt::red))).outcome.reason().code,
              QStringLiteral("clipboard_image_already_set"));
    EXPECT_EQ(test::runTask(setImage.execute(imageContext(Qt::blue))).outcome.reason().code,
              QStringLiteral("clipboard_image_set"));

    const auto missing =
        runTask(codedErrorOf(setImage.execute(contextOf(QStringLiteral("action.clipboard.set-image"), {}))));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, QStringLiteral("image_source_missing"));
    EXPECT_THROW(SetClipboardImageActionHandler::encodePNGData(QImage()), SetClipboardImageActionError);
}

TEST_F(ClipboardActionsTest, SelectedTextIsOnlyInTheOutput) {
    GetSelectedTextActionHandler get{sim.workspace, sim.clipboard, sim.selectedText, sim.clock};
    const auto noApplication =
        runTask(codedErrorOf(get.execute(contextOf(QStringLiteral("action.text.get-selected"), {}))));
    ASSERT_TRUE(noApplication);
    EXPECT_EQ(noApplication->code, QStringLiteral("selected_text_no_focused_application"));

    RunningApplication editor;
    editor.processIdentifier = 5;
    editor.bundleIdentifier = u"org.gnome.TextEditor"_qs;
    sim.workspace.addApplication(editor);
    sim.workspace.setFrontmost(5);
    sim.selectedText.setSelection(5, u"secret words"_qs);
    // An older selection of the same application is not what its focused element shows.
    sim.clipboard.setPrimaryText(u"older words"_qs, 5);
    const RuleActionExecutionResult result =
        test::runTask(get.execute(contextOf(QStringLiteral("action.text.get-selected"), {})));
    EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
              RuleComponentValue::string(u"secret words"_qs));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("api")), V::string(sim.selectedText.callName()));
    EXPECT_EQ(
        result.logDetails.at(QStringLiteral("target")).asObject()->at(QStringLiteral("applicationName")),
        V::string(QStringLiteral("org.gnome.TextEditor")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("verification")).asObject()->at(QStringLiteral("length")),
              V::integer(12));
    EXPECT_FALSE(ruleLoggerDetailsToJson(result.logDetails).contains(QStringLiteral("secret")));

    RuleActionContext denied = contextOf(QStringLiteral("action.text.get-selected"), {});
    denied.permissions.unsatisfiedRequirements =
        [](const QList<RuleSystemPermissionRequirement>& requirements) {
            QList<RuleSystemPermissionState> states;
            for (RuleSystemPermissionRequirement requirement : requirements) {
                states.append({requirement, RuleSystemPermissionStatus::denied});
            }
            return states;
        };
    const auto permission = runTask(codedErrorOf(get.execute(denied)));
    ASSERT_TRUE(permission);
    EXPECT_EQ(permission->code, QStringLiteral("selected_text_accessibility_permission_unavailable"));
}

TEST_F(ClipboardActionsTest, SelectedTextFallsBackToTheApplicationsOwnPrimarySelectionOnly) {
    struct Case {
        const char* name;
        /// The focused element's selection; none: it offers no text; "-": not on the bus.
        std::optional<QString> focused;
        std::optional<QString> primary;
        std::optional<qint64> primaryOwner;
        /// The text read, or none for `failure`.
        std::optional<QString> expected;
        bool throughAccessibility;
        /// Reads of PRIMARY get no answer in time.
        bool primarySilent = false;
        const char* failure = "selected_text_no_value";
    };
    const QString absent = QStringLiteral("-");
    const std::vector<Case> cases{
        {"an empty selection of the focused element", QString(), u"older"_qs, 5, QString(), true},
        {"a focused element without text", std::nullopt, u"in the terminal"_qs, 5, u"in the terminal"_qs,
         false},
        {"an application not on the bus", absent, u"in the terminal"_qs, 5, u"in the terminal"_qs, false},
        {"another program's selection", absent, u"elsewhere"_qs, 9, std::nullopt, false},
        {"nobody's selection", absent, std::nullopt, std::nullopt, std::nullopt, false},
        {"an owner that offers no text", absent, std::nullopt, 5, std::nullopt, false},
        // Its own selection unanswered is the application's silence, not an empty selection.
        {"an owner that does not answer", absent, u"in the terminal"_qs, 5, std::nullopt, false, true,
         "selected_text_application_not_responding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform desktop;
        RunningApplication terminal;
        terminal.processIdentifier = 5;
        terminal.localizedName = u"Terminal"_qs;
        desktop.workspace.addApplication(terminal);
        desktop.workspace.setFrontmost(5);
        if (c.focused != absent) {
            desktop.selectedText.setSelection(5, c.focused);
        }
        desktop.clipboard.setPrimaryText(c.primary, c.primaryOwner);
        desktop.clipboard.setUnavailable(c.primarySilent);
        GetSelectedTextActionHandler get{desktop.workspace, desktop.clipboard, desktop.selectedText,
                                         desktop.clock};
        const RuleActionContext context = contextOf(QStringLiteral("action.text.get-selected"), {});
        if (!c.expected) {
            const auto error = runTask(codedErrorOf(get.execute(context)));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, QString::fromLatin1(c.failure));
            EXPECT_EQ(error->message, c.primarySilent
                                          ? QStringLiteral("The focused application did not respond in time, "
                                                           "so its selected text could not be read.")
                                          : QStringLiteral("The focused element has no selected text."));
            continue;
        }
        const RuleActionExecutionResult result = runTask(get.execute(context));
        EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
                  RuleComponentValue::string(*c.expected));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
                  V::string(c.throughAccessibility ? desktop.selectedText.callName()
                                                   : desktop.clipboard.callNames().selectionRead));
        // Only a text read from PRIMARY is remembered: the next read goes there at once.
        EXPECT_EQ(get.mechanisms().prefersOwnedSelection(u"Terminal"_qs), !c.throughAccessibility);
        const qsizetype asked = desktop.selectedText.reads().size();
        runTask(get.execute(context));
        EXPECT_EQ(desktop.selectedText.reads().size(), asked + (c.throughAccessibility ? 1 : 0));
    }
}

TEST_F(ClipboardActionsTest, AnApplicationThatDoesNotAnswerTheAccessibilityServiceFallsThroughInTime) {
    const struct {
        const char* name;
        std::optional<qint64> primaryOwner;
        /// The text read; none: the read fails as not responding.
        std::optional<QString> expected;
    } cases[] = {
        {"its own selection answers", 5, u"selected"_qs},
        // The selection is not to blame for a silent application.
        {"another program's selection", 9, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform desktop;
        RunningApplication editor;
        editor.processIdentifier = 5;
        editor.localizedName = u"Editor"_qs;
        desktop.workspace.addApplication(editor);
        desktop.workspace.setFrontmost(5);
        desktop.selectedText.setSelection(5, u"late"_qs, std::chrono::minutes(1));
        desktop.clipboard.setPrimaryText(u"selected"_qs, c.primaryOwner);
        GetSelectedTextActionHandler get{desktop.workspace, desktop.clipboard, desktop.selectedText,
                                         desktop.clock};
        // The read ends at the bound, not before; the late answer is let go afterwards.
        const auto endsAtTheBound = [&](const auto& probe) {
            desktop.clock.advance(GetSelectedTextActionHandler::kAccessibilityLimit -
                                  std::chrono::milliseconds(1));
            EXPECT_FALSE(probe.done());
            desktop.clock.advance(std::chrono::milliseconds(1));
            const bool done = test::detail::spinUntil([&] { return probe.done(); }, std::chrono::seconds(2));
            desktop.clock.advance(std::chrono::minutes(1));
            return done;
        };
        const RuleActionContext context = contextOf(QStringLiteral("action.text.get-selected"), {});
        if (c.expected) {
            test::TaskProbe probe(get.execute(context));
            ASSERT_TRUE(endsAtTheBound(probe));
            ASSERT_FALSE(probe.failed());
            EXPECT_EQ(probe.value().outputs.at(QStringLiteral("action.get-selected-text.text")),
                      RuleComponentValue::string(*c.expected));
            continue;
        }
        test::TaskProbe probe(codedErrorOf(get.execute(context)));
        ASSERT_TRUE(endsAtTheBound(probe));
        ASSERT_TRUE(probe.value());
        EXPECT_EQ(probe.value()->code, QStringLiteral("selected_text_application_not_responding"));
        EXPECT_EQ(probe.value()->message,
                  QStringLiteral("The focused application did not respond in time, so its selected text "
                                 "could not be read."));
    }
}

TEST(SelectedTextMechanismCacheTest, HoldsAtMostAHundredApplications) {
    SelectedTextMechanismCache cache;
    for (int index = 0; index < SelectedTextMechanismCache::kCapacity; ++index) {
        cache.record(QStringLiteral("application %1").arg(index), true);
    }
    cache.record(QStringLiteral("application 7"), false);
    EXPECT_EQ(cache.size(), 100);
    EXPECT_FALSE(cache.prefersOwnedSelection(QStringLiteral("application 7")));
    cache.record(QStringLiteral("one more"), true);
    EXPECT_EQ(cache.size(), 100);
    EXPECT_TRUE(cache.prefersOwnedSelection(QStringLiteral("one more")));
    EXPECT_FALSE(cache.prefersOwnedSelection(QStringLiteral("never recorded")));
}

} // namespace
} // namespace mivo
