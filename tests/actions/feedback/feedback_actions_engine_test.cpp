#include "actions/feedback/rule_content_panels.h"
#include "actions/feedback/show_content_action_handler.h"
#include "actions/feedback/show_notification_action_handler.h"
#include "actions/flow/flow_action_test_support.h"
#include "engine/actions/rule_action_execution_error.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "platform/sim/simulated_notification_center.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;

class RecordingPanels final : public RuleContentPanels {
public:
    void show(RuleContentPanelValue value, bool isSticky) override {
        shown.emplace_back(std::move(value), isSticky);
    }
    std::vector<std::pair<RuleContentPanelValue, bool>> shown;
};

class FeedbackActionsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    test::CommonValues common =
        std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
            {QStringLiteral("common.clipboard-text"), RuleComponentValue::string(QStringLiteral("ready"))}});
    SimulatedNotificationCenter center;
    ShowNotificationActionHandler notify{center};
    RecordingPanels panels;
    ShowContentActionHandler showContent{panels};

    RuleActionContext notification(RuleComponentValue title, RuleComponentValue content,
                                   RuleComponentValue sound) {
        return test::flowContext(catalog, "action.feedback.show-notification",
                                 {{QStringLiteral("title"), std::move(title)},
                                  {QStringLiteral("content"), std::move(content)},
                                  {QStringLiteral("sound"), std::move(sound)}},
                                 common);
    }
    RuleActionContext contentContext(std::optional<RuleComponentValue> content,
                                     std::optional<bool> sticky = {}) {
        RuleComponentValue::Dictionary values;
        if (content) {
            values.emplace(QStringLiteral("content"), *content);
        }
        if (sticky) {
            values.emplace(QStringLiteral("withStickyWindow"), RuleComponentValue::boolean(*sticky));
        }
        return test::flowContext(catalog, "action.feedback.show-text-or-image", std::move(values), common);
    }
    static RuleComponentValue content(const char* type, RuleComponentValue payload) {
        return RuleComponentValue::dictionary(
            {{QStringLiteral("type"), RuleComponentValue::string(QString::fromUtf8(type))},
             {QStringLiteral("payload"), std::move(payload)}});
    }
};

TEST_F(FeedbackActionsTest, ANotificationIsPostedWithItsTextsAndOnlyTheirLengthsAreLogged) {
    const RuleComponentValue message = RuleTextComposition{
        {RuleTextFragment{RuleTextFragmentSource::customText, QStringLiteral("Build "), std::nullopt},
         RuleTextFragment{
             RuleTextFragmentSource::variable, {}, test::commonReference("common.clipboard-text")},
         RuleTextFragment{RuleTextFragmentSource::customText, QStringLiteral("!"),
                          std::nullopt}}}.componentValue();
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const RuleActionExecutionResult result = test::runTask(
        notify.execute(notification(test::customText(family), message, RuleComponentValue::boolean(true))));
    EXPECT_EQ(center.posted(), (QList<NotificationRequest>{{family, QStringLiteral("Build ready!"), true}}));
    EXPECT_EQ(
        result.logDetails,
        (RuleLoggerDetails{{QStringLiteral("operation"), V::string(QStringLiteral("show_notification"))},
                           {QStringLiteral("titleLength"), V::number(1)},
                           {QStringLiteral("contentLength"), V::number(12)},
                           {QStringLiteral("sound"), V::boolean(true)},
                           {QStringLiteral("request"), V::string(QStringLiteral("submitted"))},
                           {QStringLiteral("verification"), V::string(QStringLiteral("system_managed"))}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("notification_submitted"), {}}));

    test::runTask(
        notify.execute(notification(test::customText(family), message, RuleComponentValue::boolean(true))));
    EXPECT_EQ(center.posted().size(), 2);
}

TEST_F(FeedbackActionsTest, BadParametersAndAMissingServiceSendNothing) {
    const RuleComponentValue two =
        RuleTextComposition{
            {RuleTextFragment{RuleTextFragmentSource::customText, QStringLiteral("a"), std::nullopt},
             RuleTextFragment{
                 RuleTextFragmentSource::variable, {}, test::commonReference("common.clipboard-text")}}}
            .componentValue();
    const RuleComponentValue ok = test::customText(QStringLiteral("ok"));
    const RuleComponentValue off = RuleComponentValue::boolean(false);
    struct Case {
        const char* label;
        RuleComponentValue title, content, sound;
        const char* parameter;
    };
    const Case cases[] = {
        {"two-fragment title", two, two, off, "title"},
        {"empty title", test::customText(QString()), ok, off, "title"},
        {"plain string message", ok, RuleComponentValue::string(QStringLiteral("hi")), off, "content"},
        {"string switch", ok, ok, RuleComponentValue::string(QStringLiteral("true")), "sound"},
        {"both invalid", RuleComponentValue::null(), RuleComponentValue::null(), off, "title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            test::runTask(notify.execute(notification(c.title, c.content, c.sound)));
            ADD_FAILURE() << "no error";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QString::fromUtf8(c.parameter));
        }
    }
    // Not allowed, or no service to post to (the desktop's only reason): each says which.
    const struct {
        NotificationCenter::Unavailability why;
        const char* code;
        const char* message;
        const char* reason;
    } unavailable[] = {
        {NotificationCenter::Unavailability::notAllowed, "notification_authorization_unavailable",
         "Notifications are not allowed for Mivo.", "authorization_unavailable"},
        {NotificationCenter::Unavailability::noService, "notification_service_unavailable",
         "No notification service is running.", "service_unavailable"},
    };
    for (const auto& c : unavailable) {
        SCOPED_TRACE(c.code);
        center.setAvailable(false, c.why);
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(notify.execute(notification(ok, ok, off))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
        EXPECT_EQ(thrown->message, QString::fromUtf8(c.message));
        EXPECT_EQ(
            test::asLogged(thrown->details),
            (RuleLoggerDetails{{QStringLiteral("operation"), V::string(QStringLiteral("show_notification"))},
                               {QStringLiteral("request"), V::string(QStringLiteral("not_submitted"))},
                               {QStringLiteral("reason"), V::string(QString::fromUtf8(c.reason))}}));
    }
    EXPECT_TRUE(center.posted().isEmpty());
}

TEST_F(FeedbackActionsTest, ContentOpensAPanelEvenWhenItCannotBeResolved) {
    struct Case {
        const char* label;
        RuleComponentValue configured;
        std::optional<bool> sticky;
        RuleContentPanelValue shown;
        bool isSticky;
        const char* contentType;
    };
    const Case cases[] = {
        {"text", content("text", test::customText(QStringLiteral("Hello"))), std::nullopt,
         RuleContentPanelText{QStringLiteral("Hello")}, false, "text"},
        {"empty variable", content("text", test::variableText("common.clipboard-text")), true,
         RuleContentPanelText{QStringLiteral("ready")}, true, "text"},
        {"unknown variable", content("text", test::variableText("common.nothing-like-it")), false,
         RuleContentPanelUnavailable{QStringLiteral("Content unavailable")}, false, "text"},
        {"missing file",
         content(
             "image",
             RuleComponentValue::dictionary(
                 {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("image"))},
                  {QStringLiteral("path"), RuleComponentValue::string(QStringLiteral("/nowhere/x.png"))}})),
         std::nullopt, RuleContentPanelImage{QStringLiteral("/nowhere/x.png")}, false, "image"},
        {"unknown image variable",
         content("image",
                 [] {
                     RuleImageSourceConfiguration source;
                     source.source = RuleImageSourceKind::variable;
                     source.variable = test::commonReference("common.nothing-like-it");
                     return source.componentValue();
                 }()),
         std::nullopt, RuleContentPanelUnavailable{QStringLiteral("Image unavailable")}, false, "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        panels.shown.clear();
        const RuleActionExecutionResult result =
            test::runTask(showContent.execute(contentContext(c.configured, c.sticky)));
        ASSERT_EQ(panels.shown.size(), 1u);
        EXPECT_EQ(panels.shown.front().first, c.shown);
        EXPECT_EQ(panels.shown.front().second, c.isSticky);
        EXPECT_EQ(
            result.logDetails,
            (RuleLoggerDetails{{QStringLiteral("operation"), V::string(QStringLiteral("show_content"))},
                               {QStringLiteral("contentType"), V::string(QString::fromUtf8(c.contentType))},
                               {QStringLiteral("presentation"), V::string(QStringLiteral("panel_opened"))}}));
        EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("content_shown"), {}}));
    }
    panels.shown.clear();
    for (const std::optional<RuleComponentValue>& bad :
         {std::optional<RuleComponentValue>(),
          std::optional(RuleComponentValue::dictionary(
              {{QStringLiteral("payload"), test::customText(QStringLiteral("x"))}})),
          std::optional(content("text", test::customText(QString())))}) {
        EXPECT_EQ(test::runTask(test::codedErrorOf(showContent.execute(contentContext(bad))))->code,
                  QStringLiteral("action_missing_parameter"));
    }
    CancellationSource stop;
    stop.cancel();
    RuleActionContext cancelled =
        contentContext(content("text", test::variableText("common.clipboard-text")));
    cancelled.cancellation = stop.token();
    EXPECT_THROW(test::runTask(showContent.execute(cancelled)), CancellationError);
    EXPECT_TRUE(panels.shown.empty());
}

} // namespace
} // namespace mivo
