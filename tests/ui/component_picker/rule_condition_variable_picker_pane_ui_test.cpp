#include "../controls/analytics_fixture.h"
#include "model/catalog/rule_component_catalog.h"
#include "picker_test_support.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "ui/component_picker/rule_component_picker_groups.h"
#include "ui/component_picker/rule_component_picker_list.h"
#include "ui/component_picker/rule_condition_match_mode_switch.h"
#include "ui/component_picker/rule_condition_variable_card.h"
#include "ui/component_picker/rule_condition_variable_picker_pane.h"
#include "variable_picker_test_support.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::pickerVariable;
using Tab = RuleConditionVariableTab;

RuleValueSchema enumSchema() {
    RuleValueOption option;
    option.key = QStringLiteral("a");
    option.title = QStringLiteral("A");
    RuleValueSchema::Init init{RuleValueType::string};
    init.options = {option};
    return RuleValueSchema(init);
}

TEST(RuleConditionVariableCardTest, SurfaceTypeTagAndClick) {
    const AppPalette& palette = AppPalette::light();
    const RuleNodeEditorCardShellStyle style = RuleConditionVariableCard::cardStyle(palette, false);
    const RuleNodeEditorCardShellLook rest = RuleNodeEditorCardShellLook::of(style, palette, false, false);
    EXPECT_EQ(rest.fill, palette.cardBackground);
    EXPECT_EQ(rest.overlay.alpha(), 0);
    EXPECT_EQ(rest.border, palette.variableCard.defaultBorder.value_or(palette.border));
    EXPECT_EQ(rest.shadow, palette.variableCard.defaultShadow);

    struct Case {
        RuleValueSchema schema;
        const char* tag;
    };
    const QList<Case> cases{{enumSchema(), "Enum String"},
                            {RuleValueSchema(RuleValueType::string), "Text"},
                            {RuleValueSchema(RuleValueType::boolean), "Boolean"}};
    for (const Case& testCase : cases) {
        EXPECT_EQ(RuleConditionVariableCard::typeTagTitle(testCase.schema), QString::fromUtf8(testCase.tag));
    }

    int clicks = 0;
    RuleAvailableVariable variable = pickerVariable(
        QStringLiteral("common.a"), QStringLiteral("A long variable title"), RuleValueType::string);
    RuleConditionVariableCard card({variable, false, [&] { ++clicks; }, std::nullopt, std::nullopt}, {});
    card.resize(266, card.heightForWidth(266));
    card.show();
    test::runTurns();
    EXPECT_EQ(card.typeTag()->title(), QStringLiteral("Text"));
    for (const QPoint point :
         {card.rect().center(), QPoint(20, 16), QPoint(card.width() - 20, card.height() - 14)}) {
        QTest::mouseClick(card.shell(), Qt::LeftButton, {}, card.shell()->mapFrom(&card, point));
    }
    EXPECT_EQ(clicks, 3);
}

class VariablePaneTest : public test::AnalyticsFixture {
protected:
    VariablePaneTest() {
        scope.commonVariables = {
            pickerVariable(QStringLiteral("common.in1"), QStringLiteral("Typed Text"), RuleValueType::string,
                           QStringLiteral("Input")),
            pickerVariable(QStringLiteral("common.in2"), QStringLiteral("Key Count"), RuleValueType::integer,
                           QStringLiteral("Input")),
            pickerVariable(QStringLiteral("common.au1"), QStringLiteral("Output Device"),
                           RuleValueType::string, QStringLiteral("Audio")),
            pickerVariable(QStringLiteral("common.au2"), QStringLiteral("Is Muted"), RuleValueType::boolean,
                           QStringLiteral("Audio")),
            pickerVariable(QStringLiteral("common.sys"), QStringLiteral("Is Locked"), RuleValueType::boolean,
                           QStringLiteral("System")),
        };
        RuleAvailableVariable hidden = pickerVariable(QStringLiteral("common.blob"), QStringLiteral("Blob"),
                                                      RuleValueType::dictionary, QStringLiteral("System"));
        RuleValueSchema::Init init{RuleValueType::dictionary};
        init.operators = QList<RuleValueOperator>{};
        hidden.schema = RuleValueSchema(init);
        scope.commonVariables.append(hidden);
    }

    std::unique_ptr<RuleConditionVariablePickerPane> makePane(bool withContext = true) {
        RulePickerPaneServices services;
        services.clock = &clock;
        services.catalog = &catalog;
        services.settings = &settings;
        services.permissions.read = [this](QList<RuleSystemPermissionRequirement> requirements,
                                           std::function<void(QList<RuleSystemPermissionState>)> done) {
            QList<RuleSystemPermissionState> states;
            for (RuleSystemPermissionRequirement requirement : requirements) {
                states.append({requirement, RuleSystemPermissionStatus::denied});
            }
            if (defersPermissionReads) {
                pendingPermissionReads.append([done, states] { done(states); });
            } else {
                done(states);
            }
        };
        RuleConditionVariablePickerPane::Callbacks callbacks;
        callbacks.select = [this](const RuleAvailableVariable& variable) {
            selected.append(variable.reference);
        };
        auto pane = std::make_unique<RuleConditionVariablePickerPane>(services, scope, std::move(callbacks));
        if (withContext) {
            PickerAnalyticsContext context;
            context.pickerKind = RuleNodeKind::condition;
            context.selectionMode = QStringLiteral("change");
            context.tracker = &tracker;
            UiEnvironment::set(*pane, UiEnvironment::defaults().with<PickerAnalyticsContextKey>(context));
        }
        pane->resize(RuleConditionVariablePickerPane::width, 420);
        pane->show();
        test::runTurns();
        return pane;
    }

    int searchEvents() { return int(trackedNames().count(QStringLiteral("Component Picker - Search"))); }

    RuleVariableScope scope;
    RuleComponentCatalog catalog{{}, clock};
    QList<RuleVariableReference> selected;
    /// Permission readings wait here until a test answers them.
    bool defersPermissionReads = false;
    QList<std::function<void()>> pendingPermissionReads;
};

TEST_F(VariablePaneTest, OpensOnTheStoredTabWhenItIsOffered) {
    struct Case {
        const char* stored;
        bool withActions;
        Tab expected;
    };
    const QList<Case> cases{{"action", false, Tab::common},
                            {"bogus", false, Tab::common},
                            {"trigger", false, Tab::trigger},
                            {"action", true, Tab::action}};
    for (const Case& testCase : cases) {
        settings.setValue(RuleConditionVariablePickerPane::selectedTabSettingsKey,
                          QString::fromUtf8(testCase.stored));
        scope.actionVariableGroups.clear();
        if (testCase.withActions) {
            RuleActionVariableGroup group;
            group.producerInstanceID = QUuid::createUuid();
            group.title = QStringLiteral("Ask");
            group.variables = {pickerVariable(
                QStringLiteral("action.ask.answer"), QStringLiteral("Answer"), RuleValueType::string,
                std::nullopt, RuleVariableReference::Source::action, group.producerInstanceID)};
            scope.actionVariableGroups.append(group);
        }
        auto pane = makePane();
        EXPECT_EQ(pane->selectedTab(), testCase.expected) << testCase.stored;
    }
    // A click on a tab is remembered.
    auto pane = makePane();
    pane->selectTab(Tab::trigger);
    EXPECT_EQ(settings.stringValue(RuleConditionVariablePickerPane::selectedTabSettingsKey),
              QStringLiteral("trigger"));
    EXPECT_EQ(pane->descriptionRow()->text(), QStringLiteral("Variables provided by Triggers."));
    EXPECT_EQ(pane->list()->emptyStateView()->findChild<QLabel*>(QStringLiteral("emptyStateMessage"))->text(),
              QStringLiteral("No Variables Available"));
    EXPECT_TRUE(pane->list()->emptyStateView()->findChildren<AutomationLinkButton*>().isEmpty());
}

TEST_F(VariablePaneTest, TypingRebuildsOnceExpandsAllAndReportsOnce) {
    auto pane = makePane();
    pane->setPaneVisible(true);
    const int builds = pane->sectionBuilds();
    const qint64 scrolls = pane->scrollToTopToken();
    const QString query = QStringLiteral("isxyz");
    for (qsizetype i = 1; i <= query.size(); ++i) {
        pane->setSearchText(query.left(i));
        clock.advance(30ms);
    }
    // "is" would match; the last text matches nothing.
    clock.advance(80ms);
    EXPECT_EQ(pane->sectionBuilds(), builds);
    clock.advance(10ms);
    EXPECT_EQ(pane->sectionBuilds(), builds + 1);
    EXPECT_EQ(pane->scrollToTopToken(), scrolls + 1);
    EXPECT_TRUE(pane->displayedVariableGroups().isEmpty());
    QWidget* empty = pane->list()->emptyStateView();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("emptyStateMessage"))->text(),
              QStringLiteral("No Variables Found"));
    const QList<AutomationLinkButton*> links = empty->findChildren<AutomationLinkButton*>();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->configuration().title, QStringLiteral("Show All"));
    clock.advance(229ms);
    EXPECT_EQ(searchEvents(), 0);
    clock.advance(1ms);
    ASSERT_EQ(searchEvents(), 1);
    EXPECT_EQ(tracked().last().second.value(QStringLiteral("has_query")), TelemetryValue(true));
    EXPECT_EQ(tracked().last().second.value(QStringLiteral("result_count")), TelemetryValue(qint64(0)));

    pane->setSearchText(QStringLiteral("is"));
    clock.advance(120ms);
    QStringList ids;
    for (const RuleConditionVariableGroup& group : pane->displayedVariableGroups()) {
        ids.append(group.id);
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("common:Audio"), QStringLiteral("common:System")}));
    EXPECT_EQ(pane->expandedSectionIDs(), QSet<QString>(ids.cbegin(), ids.cend()));
}

TEST_F(VariablePaneTest, SectionHeadersCountTheResultsOfTheNewSearch) {
    auto pane = makePane();
    pane->setPaneVisible(true);
    for (const QString& query : {QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("t"), QString()}) {
        pane->setSearchText(query);
        clock.advance(120ms);
        test::runTurns();
        const QList<RuleConditionVariableGroup> groups = pane->displayedVariableGroups();
        ASSERT_FALSE(groups.isEmpty()) << query.toStdString();
        for (int index = 0; index < groups.size(); ++index) {
            auto* header = qobject_cast<RulePickerHeaderRow*>(pane->list()->headerWidget(index));
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->configuration().count, groups[index].variables.size())
                << query.toStdString() << " " << groups[index].id.toStdString();
        }
    }
}

TEST_F(VariablePaneTest, ShowingWithLeftoverTextRevealsTheCurrentVariable) {
    auto pane = makePane();
    pane->setPaneVisible(true);
    pane->setSearchText(QStringLiteral("nothing matches"));
    clock.advance(1s);
    pane->setPaneVisible(false);
    const int events = searchEvents();
    const qint64 scrolls = pane->scrollToTopToken();

    const RuleVariableReference current = scope.commonVariables[2].reference; // Audio, not the last
    pane->setSelectedVariableReference(current);
    pane->setPaneVisible(true);
    EXPECT_EQ(pane->searchText(), QString());
    test::runTurns();
    EXPECT_EQ(pane->expandedSectionIDs(), QSet<QString>{QStringLiteral("common:Audio")});
    clock.advance(120ms);
    test::runTurns();
    EXPECT_EQ(pane->displayedVariableGroups().size(), 3);
    EXPECT_EQ(pane->expandedSectionIDs(), QSet<QString>{QStringLiteral("common:Audio")});
    EXPECT_EQ(pane->scrollToTopToken(), scrolls);
    // The card is centred (as far as the list can scroll).
    RuleCollapsibleStickyGroupList& list = *pane->list();
    const QString row = conditionVariableSections::rowID(current);
    const QRect rect = *list.rowRect(row);
    const int viewport = list.viewport()->height();
    const int centred = int(std::round(rect.center().y() + 0.5 - viewport / 2.0));
    EXPECT_NEAR(list.scrollOffset(), std::clamp(centred, 0, std::max(0, list.contentHeight() - viewport)), 1);
    auto* card = qobject_cast<RuleConditionVariableCard*>(list.rowWidget(row));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->configuration().isSelected);
    card->configuration().action();
    EXPECT_EQ(selected, QList<RuleVariableReference>{current});

    clock.advance(230ms);
    ASSERT_EQ(searchEvents(), events + 1);
    EXPECT_EQ(tracked().last().second.value(QStringLiteral("has_query")), TelemetryValue(false));
}

TEST_F(VariablePaneTest, TheLastVariableGoesToTheBottomAndAHiddenOneExpandsNothing) {
    auto pane = makePane();
    const RuleVariableReference last = scope.commonVariables[4].reference; // the last shown
    pane->setSelectedVariableReference(last);
    pane->setPaneVisible(true);
    test::runTurns();
    RuleCollapsibleStickyGroupList& list = *pane->list();
    const QRect rect = *list.rowRect(conditionVariableSections::rowID(last));
    const int viewport = list.viewport()->height();
    EXPECT_EQ(list.scrollOffset(),
              std::clamp(rect.bottom() + 1 - viewport, 0, std::max(0, list.contentHeight() - viewport)));

    pane->setPaneVisible(false);
    const qint64 token = pane->initialScrollToken();
    const QSet<QString> expanded = pane->expandedSectionIDs();
    pane->setSelectedVariableReference(scope.commonVariables[5].reference); // supports no operator
    pane->setPaneVisible(true);
    test::runTurns();
    EXPECT_EQ(pane->initialScrollToken(), token + 1);
    EXPECT_EQ(pane->expandedSectionIDs(), expanded);
}

TEST_F(VariablePaneTest, WithoutAContextNothingIsSent) {
    auto pane = makePane(false);
    pane->setPaneVisible(true);
    pane->setSearchText(QStringLiteral("is"));
    clock.advance(1s);
    pane->trackRequestHover();
    pane->trackRequestClick();
    EXPECT_TRUE(tracked().isEmpty());
}

TEST_F(VariablePaneTest, OneHoverEventPerShowingAndFocusOnlyAfterAStayedShowing) {
    auto pane = makePane();
    pane->setPaneVisible(true);
    pane->trackRequestHover();
    pane->trackRequestHover();
    pane->setPaneVisible(false);
    pane->setPaneVisible(true);
    pane->trackRequestHover();
    EXPECT_EQ(trackedNames().count(QStringLiteral("Component Picker - Hover Request Component")), 2);
    clock.advance(100ms);
    pane->setPaneVisible(false);
    clock.advance(300ms);
    EXPECT_FALSE(pane->searchField()->isFocused());
    pane->setPaneVisible(true);
    clock.advance(300ms);
    EXPECT_TRUE(pane->searchField()->isFocused());
}

TEST_F(VariablePaneTest, ShownAgainItsLastSearchIsSelectedSoTheNextOneReplacesIt) {
    auto pane = makePane();
    QApplication::setActiveWindow(pane.get());
    pane->setPaneVisible(true);
    clock.advance(300ms);
    QLineEdit& search = *pane->searchField()->lineEdit();
    ASSERT_TRUE(search.hasFocus());
    QTest::keyClicks(&search, QStringLiteral("muted"));
    pane->setPaneVisible(false);
    pane->setPaneVisible(true);
    clock.advance(300ms);
    ASSERT_TRUE(search.hasFocus());
    EXPECT_EQ(search.selectedText(), QStringLiteral("muted"));
    QTest::keyClicks(&search, QStringLiteral("lock"));
    EXPECT_EQ(pane->searchText(), QStringLiteral("lock"));
}

TEST_F(VariablePaneTest, TheTabCapsuleSlidesOnceSettledAndTurnsMidFlightWithoutAJump) {
    settings.setValue(RuleConditionVariablePickerPane::selectedTabSettingsKey, QStringLiteral("trigger"));
    auto pane = makePane();
    RuleConditionVariableTabBar& bar = *pane->tabBar();
    QVariantAnimation& slide = bar.selectionAnimation();
    // Opening on the remembered tab does not slide there.
    EXPECT_EQ(bar.selectionPosition(), 1);
    EXPECT_EQ(slide.state(), QAbstractAnimation::Stopped);

    pane->selectTab(Tab::common);
    EXPECT_EQ(slide.state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide.duration(), 240);
    EXPECT_EQ(slide.easingCurve(), RuleConditionMatchModeSwitch::animationCurve());
    EXPECT_EQ(bar.selectionPosition(), 1);
    slide.setCurrentTime(120);
    const qreal midway = bar.selectionPosition();
    EXPECT_NEAR(midway, 1 - slide.easingCurve().valueForProgress(0.5), 1e-9);
    EXPECT_GT(bar.selectionRect().left(), bar.segmentRect(Tab::common).left());
    EXPECT_LT(bar.selectionRect().left(), bar.segmentRect(Tab::trigger).left());

    // The previous tab's list fades out over the new one with the same timing.
    QVariantAnimation& fade = pane->listTransition();
    QWidget* outgoing = pane->outgoingListPicture();
    ASSERT_NE(outgoing, nullptr);
    EXPECT_TRUE(outgoing->isVisible());
    EXPECT_EQ(fade.duration(), 240);
    EXPECT_EQ(fade.easingCurve(), slide.easingCurve());
    fade.setCurrentTime(120);
    EXPECT_NEAR(fade.currentValue().toReal(), midway, 1e-9);
    const QImage shown = pane->grab().toImage();

    pane->selectTab(Tab::trigger); // back before it arrived: from where it is
    EXPECT_EQ(bar.selectionPosition(), midway);
    QWidget* turned = pane->outgoingListPicture();
    ASSERT_NE(turned, nullptr);
    EXPECT_NE(turned, outgoing);
    // The new picture is exactly what showed, the earlier one half faded included.
    EXPECT_EQ(turned->grab().toImage().convertToFormat(QImage::Format_RGB32),
              shown.copy(turned->geometry()).convertToFormat(QImage::Format_RGB32));
    slide.setCurrentTime(240);
    fade.setCurrentTime(240);
    EXPECT_EQ(slide.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bar.selectionPosition(), 1);
    EXPECT_EQ(bar.selectionRect(), bar.segmentRect(Tab::trigger));
    EXPECT_TRUE(!pane->outgoingListPicture() || pane->outgoingListPicture()->isHidden());
}

TEST_F(VariablePaneTest, ALatePermissionNoteGrowsItsCardAndMovesWhatFollows) {
    scope.commonVariables[0].requiredPermissions = {RuleSystemPermissionRequirement::accessibility};
    defersPermissionReads = true;
    auto pane = makePane();
    pane->setPaneVisible(true);
    pane->setSearchText(QStringLiteral(" ")); // every section expanded
    clock.advance(120ms);
    test::runTurns();
    RuleCollapsibleStickyGroupList& list = *pane->list();
    const QString noted = conditionVariableSections::rowID(scope.commonVariables[0].reference);
    const QString next = conditionVariableSections::rowID(scope.commonVariables[1].reference);
    QWidget* card = list.rowWidget(noted);
    ASSERT_NE(card, nullptr);
    const int height = card->height();
    const int content = list.contentHeight();
    ASSERT_FALSE(pendingPermissionReads.isEmpty());

    for (const auto& answer : std::exchange(pendingPermissionReads, {})) {
        answer();
    }
    test::runTurns();
    EXPECT_GT(card->height(), height);
    EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
    EXPECT_EQ(list.rowRect(noted)->height(), card->height());
    EXPECT_EQ(list.rowWidget(next)->y(), card->geometry().bottom() + 1 + 8);
    EXPECT_EQ(list.contentHeight(), content + card->height() - height);
}

TEST_F(VariablePaneTest, Screenshots) {
    const QUuid producer = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000001"));
    RuleTriggerVariableGroup trigger;
    trigger.producerInstanceID = producer;
    trigger.title = QStringLiteral("Hotkey Pressed");
    trigger.variables = {pickerVariable(QStringLiteral("trigger.hotkey.keys"), QStringLiteral("Pressed Keys"),
                                        RuleValueType::string, std::nullopt,
                                        RuleVariableReference::Source::trigger, producer)};
    scope.triggerVariableGroups = {trigger};
    RuleActionVariableGroup action;
    action.producerInstanceID = QUuid::fromString(QStringLiteral("cccccccc-0000-0000-0000-000000000001"));
    action.title = QStringLiteral("Ask for Text");
    action.variables = {pickerVariable(QStringLiteral("action.ask.answer"), QStringLiteral("Answer"),
                                       RuleValueType::string, std::nullopt,
                                       RuleVariableReference::Source::action, action.producerInstanceID)};
    scope.actionVariableGroups = {action};
    scope.commonVariables[1].requiredPermissions = {RuleSystemPermissionRequirement::accessibility};
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        auto pane = makePane();
        const AppPalette& colors = theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
        UiEnvironment::set(*pane, UiEnvironment::of(pane.get()).withPalette(colors));
        pane->setSelectedVariableReference(scope.commonVariables[2].reference);
        pane->setPaneVisible(true);
        test::runTurns();
        for (const Tab tab : {Tab::common, Tab::trigger, Tab::action}) {
            pane->selectTab(tab);
            // Pictures of the settled tab, not of its slide.
            for (QVariantAnimation* change :
                 {&pane->tabBar()->selectionAnimation(), &pane->listTransition()}) {
                if (change->state() == QAbstractAnimation::Running) {
                    change->setCurrentTime(change->duration());
                }
            }
            pane->setSearchText(QStringLiteral(" "));
            clock.advance(120ms);
            test::runTurns();
            test::saveWidgetScreenshot(*pane, QStringLiteral("variable_picker_%1_%2")
                                                  .arg(rawValue(tab), theme == AppTheme::Dark
                                                                          ? QStringLiteral("dark")
                                                                          : QStringLiteral("light")));
        }
    }
}

} // namespace
} // namespace mivo
