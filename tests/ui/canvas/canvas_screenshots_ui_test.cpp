#include "../../widgets/widget_screenshots.h"
#include "canvas_view_fixture.h"

namespace mivo::test {
namespace {

/// A trigger over a condition branch and an action chain: three actions, one incomplete.
struct ScreenshotFixture : CanvasViewFixture {
    ScreenshotFixture() {
        RuleNode trigger = canvasNode(RuleNodeKind::trigger);
        trigger.title = QStringLiteral("When");
        trigger.instances.push_back(canvasInstance(QStringLiteral("trigger.hotkey")));
        presentations.insert(trigger.instances[0].id,
                             textPresentation(QStringLiteral("When Ctrl+Alt+K is pressed")));

        RuleNode notify = canvasNode(RuleNodeKind::action);
        notify.title = QStringLiteral("Notify");
        notify.instances.push_back(canvasInstance());
        using Part = RuleComponentDescriptionPart;
        presentations.insert(notify.instances[0].id,
                             sentencePresentation({Part::text(QStringLiteral("Show the notification")),
                                                   Part::tag(QStringLiteral("Build finished"), true)}));
        RuleNode sound = canvasNode(RuleNodeKind::action);
        sound.title = QStringLiteral("Play");
        sound.instances.push_back(canvasInstance());
        presentations.insert(sound.instances[0].id, textPresentation(QStringLiteral("Play the sound Glass")));
        RuleNode open = canvasNode(RuleNodeKind::action);
        open.title = QStringLiteral("Open");
        open.instances.push_back(canvasInstance());
        presentations.insert(open.instances[0].id,
                             sentencePresentation({Part::text(QStringLiteral("Open")),
                                                   Part::tag(QStringLiteral("Application"), false)},
                                                  false));
        incomplete = open.id;

        RuleNode condition = canvasNode(RuleNodeKind::condition, {notify, sound});
        condition.title = QStringLiteral("If on battery");
        condition.instances.push_back(canvasInstance(QStringLiteral("condition.battery")));
        presentations.insert(condition.instances[0].id,
                             textPresentation(QStringLiteral("Battery level is below 20 %")));
        conditionInstance = {condition.id, condition.instances[0].id};
        notifyInstance = {notify.id, notify.instances[0].id};
        trigger.children = {condition, open};
        show(trigger);
        RuleValidationResult validation;
        validation.issues.push_back(
            RuleValidationIssue::error(std::nullopt, open.id, QStringLiteral("Open needs an application")));
        canvas->setValidationResult(validation);
        view.setBackgroundBrush(AppPalette::light().canvasBackground);
    }

    void shoot(const QString& name) {
        for (const auto& [scheme, palette] : {std::pair{QStringLiteral("light"), AppPalette::light()},
                                              std::pair{QStringLiteral("dark"), AppPalette::dark()}}) {
            UiEnvironment::set(view, UiEnvironment::of(&view).withPalette(palette));
            view.setBackgroundBrush(palette.canvasBackground);
            canvas->environmentChanged();
            for (qreal zoom : {1.0, 1.5}) {
                view.setTransform(QTransform::fromScale(zoom, zoom));
                settle();
                saveWidgetScreenshot(view,
                                     QStringLiteral("canvas_%1_%2_zoom%3").arg(name, scheme).arg(zoom * 10));
            }
        }
    }

    QUuid incomplete;
    RuleExecutionItemID conditionInstance;
    RuleExecutionItemID notifyInstance;
};

TEST_F(ScreenshotFixture, RuleAndInspectedRun) {
    shoot(QStringLiteral("rule"));
    auto run = std::make_shared<RuleExecutionCanvasSnapshot>();
    run->ruleID = rule.id;
    run->executionID = QUuid::createUuid();
    run->isInspecting = true;
    run->itemStatuses.itemStatuses.insert({rule.ruleData.id, rule.ruleData.instances[0].id},
                                          RuleExecutionItemStatus::succeeded);
    run->itemStatuses.itemStatuses.insert(conditionInstance, RuleExecutionItemStatus::succeeded);
    run->itemStatuses.itemStatuses.insert(notifyInstance, RuleExecutionItemStatus::failed);
    setRun(run->itemStatuses, run);
    shoot(QStringLiteral("inspected"));
    EXPECT_TRUE(canvas->card(incomplete)->badgeRect());
}

} // namespace
} // namespace mivo::test
