#include "../controls/analytics_fixture.h"
#include "model/catalog/rule_component_catalog.h"
#include "picker_test_support.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "ui/component_picker/rule_component_picker_groups.h"
#include "ui/component_picker/rule_component_picker_list.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::pickerDefinition;

QList<RuleComponentDefinition> pickerCatalogDefinitions() {
    QList<RuleComponentDefinition> definitions;
    for (int i = 0; i < 5; ++i) {
        definitions.append(pickerDefinition(QStringLiteral("action.files.%1").arg(i),
                                            RuleComponentKind::action, QStringLiteral("Files"), std::nullopt,
                                            std::nullopt, i));
        definitions.append(pickerDefinition(QStringLiteral("action.feedback.%1").arg(i),
                                            RuleComponentKind::action, QStringLiteral("Feedback"),
                                            std::nullopt, std::nullopt, i));
    }
    definitions.append(pickerDefinition(QStringLiteral("action.apps.direct"), RuleComponentKind::action,
                                        QStringLiteral("App Integrations"), std::nullopt, std::nullopt, 0));
    for (int i = 0; i < 3; ++i) {
        definitions.append(pickerDefinition(QStringLiteral("action.apps.safari.%1").arg(i),
                                            RuleComponentKind::action, QStringLiteral("App Integrations"),
                                            QStringLiteral("Safari"), 2, i + 1));
        definitions.append(pickerDefinition(QStringLiteral("action.apps.chrome.%1").arg(i),
                                            RuleComponentKind::action, QStringLiteral("App Integrations"),
                                            QStringLiteral("Google Chrome"), 1, i + 1));
    }
    definitions.append(pickerDefinition(QStringLiteral("trigger.input.one"), RuleComponentKind::trigger,
                                        QStringLiteral("Input")));
    return definitions;
}

class PickerPaneTest : public test::AnalyticsFixture {
protected:
    std::unique_ptr<RuleNodeBlockPickerPane> makePane(RuleNodeKind kind) {
        RulePickerPaneServices services;
        services.clock = &clock;
        services.catalog = &catalog;
        services.supportLink = {QUrl(QStringLiteral("mailto:support@example.org")), [this](const QUrl& url) {
                                    opened.append(url);
                                }};
        RuleNodeBlockPickerPane::Callbacks callbacks;
        callbacks.present = [this](qint64 id) {
            presented.append(id);
        };
        callbacks.select = [this](const RuleComponentDefinition& definition) {
            selected.append(definition.key);
        };
        auto pane = std::make_unique<RuleNodeBlockPickerPane>(
            services, RuleNodeBlockPickerTarget{kind, std::nullopt}, std::move(callbacks));
        PickerAnalyticsContext context;
        context.ruleID = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
        context.nodeID = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
        context.pickerKind = kind;
        context.selectionMode = QStringLiteral("add");
        context.tracker = &tracker;
        UiEnvironment::set(*pane, UiEnvironment::defaults().with<PickerAnalyticsContextKey>(context));
        pane->resize(290, 600);
        pane->show();
        pane->setPaneVisible(true);
        test::runTurns();
        presented.clear();
        return pane;
    }

    /// Types `text` one character every 40 ms.
    void type(RuleNodeBlockPickerPane& pane, const QString& text) {
        for (qsizetype i = 1; i <= text.size(); ++i) {
            pane.setSearchText(text.left(i));
            if (i < text.size()) {
                clock.advance(40ms);
            }
        }
    }

    QList<std::pair<QString, TelemetryProperties>> searchEvents() {
        QList<std::pair<QString, TelemetryProperties>> events;
        for (const auto& event : tracked()) {
            if (event.first == QStringLiteral("Component Picker - Search")) {
                events.append(event);
            }
        }
        return events;
    }

    RuleComponentCatalog catalog{pickerCatalogDefinitions(), clock};
    QList<QUrl> opened;
    QList<qint64> presented;
    QList<RuleComponentKey> selected;
};

TEST_F(PickerPaneTest, TypingRefreshesOnceAfterThePauseAndReportsOnce) {
    auto pane = makePane(RuleNodeKind::action);
    const int searches = pane->catalogSearchCount();
    type(*pane, QStringLiteral("fil"));
    clock.advance(110ms);
    EXPECT_EQ(pane->catalogSearchCount(), searches);
    clock.advance(10ms);
    EXPECT_EQ(pane->catalogSearchCount(), searches + 1);
    ASSERT_EQ(pane->definitionGroups().size(), 1);
    EXPECT_EQ(pane->definitionGroups()[0].id, QStringLiteral("Files"));
    EXPECT_EQ(pane->expandedGroupIDs(), QSet<QString>{QStringLiteral("Files")});
    EXPECT_EQ(pane->scrollsToTopToken(), 1);
    clock.advance(220ms);
    EXPECT_TRUE(searchEvents().isEmpty());
    clock.advance(10ms);
    const auto events = searchEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].second.value(QStringLiteral("has_query")), TelemetryValue(true));
    EXPECT_EQ(events[0].second.value(QStringLiteral("result_count")), TelemetryValue(qint64(5)));
    EXPECT_EQ(events[0].second.value(QStringLiteral("picker_kind")), test::text("action"));
}

TEST_F(PickerPaneTest, HeadersCountTheResultsOfTheNewSearch) {
    // Each search keeps the group and subgroup at the same place with other results: their
    // headers show the new counts.
    auto pane = makePane(RuleNodeKind::action);
    RuleCollapsibleStickyGroupList& list = *pane->list();
    const auto groupCount = [&]() -> qsizetype {
        auto* header = qobject_cast<RuleComponentPickerGroupHeader*>(list.headerWidget(0));
        return header ? header->configuration().count : -1;
    };
    const auto subgroupCount = [&]() -> qsizetype {
        auto* header = qobject_cast<RuleComponentPickerSubgroupHeader*>(
            list.rowWidget(QStringLiteral("App Integrations/Safari")));
        return header ? header->configuration().count : -1;
    };
    struct Case {
        QString query;
        qsizetype group;
        qsizetype subgroup;
    };
    const QList<Case> cases{
        {QStringLiteral("files"), 5, -1}, {QStringLiteral("files1"), 1, -1},
        {QStringLiteral("safari"), 3, 3}, {QStringLiteral("safari1"), 1, 1},
        {QStringLiteral("safari"), 3, 3},
    };
    for (const Case& step : cases) {
        pane->setSearchText(step.query);
        clock.advance(120ms);
        test::runTurns();
        EXPECT_EQ(groupCount(), step.group) << step.query.toStdString();
        if (step.subgroup >= 0) {
            EXPECT_EQ(subgroupCount(), step.subgroup) << step.query.toStdString();
        }
    }
}

TEST_F(PickerPaneTest, ResultsShownAgainLookAsWhenFirstShown) {
    // The second showing of "apps" reuses the widgets the first one built; the list looks the
    // same as in a pane that shows it for the first time.
    const auto showing = [&](const QStringList& queries) {
        auto pane = makePane(RuleNodeKind::action);
        for (const QString& query : queries) {
            pane->setSearchText(query);
            clock.advance(120ms);
            test::runTurns();
        }
        return pane->list()->grab().toImage();
    };
    const QImage fresh = showing({QStringLiteral("apps")});
    const QImage again =
        showing({QStringLiteral("apps"), QStringLiteral("files"), QString(), QStringLiteral("apps")});
    ASSERT_FALSE(fresh.isNull());
    EXPECT_EQ(again, fresh);
}

TEST_F(PickerPaneTest, CardsBuiltWhileTheListIsIdleShowForTheFirstLetters) {
    auto pane = makePane(RuleNodeKind::action);
    test::runTurns(40);
    RuleCollapsibleStickyGroupList& list = *pane->list();
    EXPECT_EQ(list.pendingPreparationCount(), 0);
    // Every action's card not shown yet waits hidden.
    QSet<QWidget*> ahead;
    QSet<QString> keys;
    for (auto* card :
         list.viewport()->findChildren<RuleComponentPickerItemView*>(Qt::FindDirectChildrenOnly)) {
        keys.insert(card->configuration().definition.key.rawValue());
        if (card->isHidden()) {
            ahead.insert(card);
        }
    }
    EXPECT_EQ(keys.size(), 17);
    EXPECT_EQ(ahead.size(), list.preparedWidgetCount());
    ASSERT_GT(ahead.size(), 0);

    pane->setSearchText(QStringLiteral("f"));
    clock.advance(120ms);
    test::runTurns();
    QWidget* first = list.rowWidget(pane->definitionGroups().first().definitions.first().key.rawValue());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ahead.contains(first));
    EXPECT_TRUE(first->isVisible());
}

TEST_F(PickerPaneTest, SpacesOnlyListEverythingExpandedButHaveNoQuery) {
    auto pane = makePane(RuleNodeKind::action);
    pane->setSearchText(QStringLiteral("   "));
    clock.advance(350ms);
    qsizetype total = 0;
    for (const RuleComponentPickerGroup& group : pane->definitionGroups()) {
        total += group.definitions.size();
    }
    EXPECT_EQ(total, 17);
    EXPECT_EQ(pane->expandedGroupIDs().size(), 3);
    EXPECT_EQ(pane->expandedSubgroupIDs(), (QSet<QString>{QStringLiteral("App Integrations/Safari"),
                                                          QStringLiteral("App Integrations/Google Chrome")}));
    const auto events = searchEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].second.value(QStringLiteral("has_query")), TelemetryValue(false));
}

TEST_F(PickerPaneTest, EmptyStateAndRequestTextsByKind) {
    auto pane = makePane(RuleNodeKind::condition);
    EXPECT_TRUE(pane->definitionGroups().isEmpty());
    QWidget* empty = pane->list()->emptyStateView();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("emptyStateMessage"))->text(),
              QStringLiteral("No conditions matched your search."));
    EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("emptyStateOr"))->text(), QStringLiteral("or"));
    QStringList links;
    for (const AutomationLinkButton* link : empty->findChildren<AutomationLinkButton*>()) {
        links.append(link->configuration().title);
    }
    EXPECT_EQ(links, (QStringList{QStringLiteral("Show All"), QStringLiteral("Request a condition")}));
    empty->findChildren<AutomationLinkButton*>().last()->configuration().action();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:support@example.org"))});

    EXPECT_EQ(RuleNodeBlockPickerPane::requestTitle(RuleNodeKind::action),
              QStringLiteral("Request an action"));
    EXPECT_EQ(RuleNodeBlockPickerPane::requestTitle(RuleNodeKind::trigger),
              QStringLiteral("Request a trigger"));
    EXPECT_EQ(RuleNodeBlockPickerPane::requestTooltip(RuleNodeKind::action),
              QStringLiteral("Need another action? Click to email us."));
    EXPECT_EQ(RuleNodeBlockPickerPane::searchPlaceholder(RuleNodeKind::trigger),
              QStringLiteral("Search Trigger"));
}

TEST_F(PickerPaneTest, PresentingRevealsTheChosenComponentThenCallsPresent) {
    auto pane = makePane(RuleNodeKind::action);
    const QList<RuleComponentPickerGroup> groups = pane->definitionGroups();
    ASSERT_EQ(groups.size(), 3);
    // The second of three groups; inside its first subgroup when it has one.
    const RuleComponentPickerGroup& middle = groups[1];
    const QList<RuleComponentPickerSubgroup> subgroups = middle.subgroups();
    const RuleComponentKey chosen =
        subgroups.isEmpty() ? middle.definitions[1].key : subgroups.first().definitions.last().key;
    pane->setSelectedBlockKey(chosen);
    pane->setPresentationRequestID(1);
    EXPECT_TRUE(presented.isEmpty());
    test::runTurns();
    EXPECT_EQ(presented, QList<qint64>{1});
    EXPECT_EQ(pane->expandedGroupIDs(), QSet<QString>{middle.id});
    EXPECT_EQ(pane->expandedSubgroupIDs(),
              subgroups.isEmpty() ? QSet<QString>() : QSet<QString>{subgroups.first().id});
    RuleCollapsibleStickyGroupList& list = *pane->list();
    const QRect row = *list.rowRect(chosen.rawValue());
    const int viewport = list.viewport()->height();
    const int wanted = int(std::round(row.top() + 0.16 * row.height() - 0.16 * viewport));
    EXPECT_EQ(list.scrollOffset(), std::clamp(wanted, 0, std::max(0, list.contentHeight() - viewport)));

    auto* card = qobject_cast<RuleComponentPickerItemView*>(list.rowWidget(chosen.rawValue()));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->configuration().isSelected);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_EQ(selected, QList<RuleComponentKey>{chosen});

    // The last component of the last group lines up with the bottom.
    const RuleComponentKey last = groups.last().definitions.last().key;
    pane->setSelectedBlockKey(last);
    EXPECT_EQ(pane->selectionScrollAnchor(), QPointF(0.5, 1));
    pane->setPresentationRequestID(2);
    test::runTurns();
    EXPECT_EQ(presented, (QList<qint64>{1, 2}));
    const QRect lastRow = *list.rowRect(last.rawValue());
    EXPECT_EQ(list.scrollOffset(),
              std::clamp(lastRow.bottom() + 1 - viewport, 0, std::max(0, list.contentHeight() - viewport)));
}

TEST_F(PickerPaneTest, PresentingOverASearchClearsItWithoutExpandingEverything) {
    auto pane = makePane(RuleNodeKind::action);
    type(*pane, QStringLiteral("files"));
    clock.advance(400ms);
    ASSERT_EQ(pane->expandedGroupIDs(), QSet<QString>{QStringLiteral("Files")});
    const qint64 scrolls = pane->scrollsToTopToken();
    const qsizetype eventsBefore = searchEvents().size();

    pane->setSelectedBlockKey(RuleComponentKey(QStringLiteral("action.feedback.2")));
    pane->setPresentationRequestID(5);
    EXPECT_EQ(pane->searchText(), QString());
    test::runTurns();
    EXPECT_TRUE(presented.isEmpty()); // waits for the refresh of the emptied text
    clock.advance(120ms);
    test::runTurns();
    EXPECT_EQ(presented, QList<qint64>{5});
    EXPECT_EQ(pane->definitionGroups().size(), 3);
    EXPECT_EQ(pane->expandedGroupIDs(), (QSet<QString>{QStringLiteral("Files"), QStringLiteral("Feedback")}));
    EXPECT_EQ(pane->scrollsToTopToken(), scrolls);
    clock.advance(230ms);
    const auto events = searchEvents();
    ASSERT_EQ(events.size(), eventsBefore + 1);
    EXPECT_EQ(events.last().second.value(QStringLiteral("has_query")), TelemetryValue(false));

    // Without a chosen component nothing moves and `present` follows on the next turn.
    pane->setSelectedBlockKey(std::nullopt);
    pane->setPresentationRequestID(6);
    test::runTurns();
    EXPECT_EQ(presented, (QList<qint64>{5, 6}));
}

TEST_F(PickerPaneTest, HidingCancelsTheRefreshAndTheFocus) {
    auto pane = makePane(RuleNodeKind::action);
    const int searches = pane->catalogSearchCount();
    pane->setSearchText(QStringLiteral("files"));
    clock.advance(50ms);
    pane->setPaneVisible(false);
    clock.advance(1s);
    EXPECT_EQ(pane->catalogSearchCount(), searches);
    EXPECT_EQ(pane->definitionGroups().size(), 3);
    EXPECT_TRUE(searchEvents().isEmpty());

    pane->setPaneVisible(true);
    clock.advance(200ms);
    pane->setPaneVisible(false);
    clock.advance(200ms);
    EXPECT_FALSE(pane->searchField()->isFocused());
    pane->setPaneVisible(true);
    clock.advance(300ms);
    EXPECT_TRUE(pane->searchField()->isFocused());
}

TEST_F(PickerPaneTest, ShownAgainItsLastSearchIsSelectedSoTheNextOneReplacesIt) {
    auto pane = makePane(RuleNodeKind::action);
    QApplication::setActiveWindow(pane.get());
    clock.advance(300ms);
    QLineEdit& search = *pane->searchField()->lineEdit();
    ASSERT_TRUE(search.hasFocus());
    QTest::keyClicks(&search, QStringLiteral("files"));
    pane->setPaneVisible(false);
    pane->setPaneVisible(true);
    clock.advance(300ms);
    ASSERT_TRUE(search.hasFocus());
    EXPECT_EQ(search.selectedText(), QStringLiteral("files"));
    QTest::keyClicks(&search, QStringLiteral("feed"));
    EXPECT_EQ(pane->searchText(), QStringLiteral("feed"));
}

TEST_F(PickerPaneTest, ASubgroupsCardsScaleAndFadeFromItsTop) {
    auto pane = makePane(RuleNodeKind::action);
    pane->setSearchText(QStringLiteral("apps"));
    clock.advance(120ms);
    RuleCollapsibleStickyGroupList& list = *pane->list();
    QVariantAnimation& motion = list.structureAnimation();
    const QString chrome = QStringLiteral("App Integrations/Google Chrome");
    ASSERT_TRUE(pane->expandedSubgroupIDs().contains(chrome));
    pane->toggleSubgroup(chrome);
    EXPECT_EQ(motion.state(), QAbstractAnimation::Running);
    motion.setCurrentTime(motion.duration());
    EXPECT_EQ(list.rowWidget(QStringLiteral("action.apps.chrome.0")), nullptr);

    pane->toggleSubgroup(chrome);
    QWidget* first = list.rowWidget(QStringLiteral("action.apps.chrome.0"));
    QWidget* second = list.rowWidget(QStringLiteral("action.apps.chrome.1"));
    ASSERT_TRUE(first && second);
    const auto effectOf = [](const QWidget* widget) {
        return qobject_cast<const RuleStickyRowTransitionEffect*>(widget->graphicsEffect());
    };
    ASSERT_TRUE(effectOf(first) && effectOf(second));
    EXPECT_EQ(effectOf(first)->opacity(), 0);
    EXPECT_EQ(effectOf(first)->scale(), 0.98);
    // Both scale about the subgroup's top edge, not each about its own.
    EXPECT_EQ(effectOf(first)->anchorY() - effectOf(second)->anchorY(), second->y() - first->y());
    EXPECT_LE(effectOf(first)->anchorY(), 0);
    motion.setCurrentTime(150);
    const qreal halfway = ruleFlowEaseOut().valueForProgress(0.5);
    EXPECT_NEAR(effectOf(second)->opacity(), halfway, 1e-9);
    EXPECT_NEAR(effectOf(second)->scale(), 0.98 + 0.02 * halfway, 1e-9);
    motion.setCurrentTime(motion.duration());
    EXPECT_EQ(first->graphicsEffect(), nullptr);
    EXPECT_EQ(second->graphicsEffect(), nullptr);
}

TEST_F(PickerPaneTest, OneHoverEventPerShowing) {
    auto pane = makePane(RuleNodeKind::trigger);
    const auto& header = pane->header()->configuration();
    header.requestHover();
    header.requestHover();
    header.requestClick();
    header.requestClick();
    pane->setPaneVisible(false);
    pane->setPaneVisible(true);
    header.requestHover();
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Picker - Hover Request Component"),
                                           QStringLiteral("Component Picker - Click Request Component"),
                                           QStringLiteral("Component Picker - Click Request Component"),
                                           QStringLiteral("Component Picker - Hover Request Component")}));
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

TEST_F(PickerPaneTest, Screenshots) {
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        auto pane = makePane(RuleNodeKind::action);
        const AppPalette& colors = theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
        UiEnvironment::set(*pane, UiEnvironment::of(pane.get()).withPalette(colors));
        pane->setSearchText(QStringLiteral(" "));
        clock.advance(120ms);
        const QList<RuleComponentPickerGroup> groups = pane->definitionGroups();
        pane->setSelectedBlockKey(groups[1].definitions[2].key);
        pane->setSearchText(QString());
        clock.advance(120ms);
        pane->setPresentationRequestID(1);
        test::runTurns();
        // Far enough into the group that its header is pinned over the cards.
        if (!pane->list()->pinnedGroup()) {
            pane->list()->setScrollOffset(pane->list()->scrollOffset() + 40);
        }
        test::runTurns();
        EXPECT_TRUE(pane->list()->pinnedGroup().has_value());
        test::saveWidgetScreenshot(
            *pane, QStringLiteral("component_picker_pane_%1")
                       .arg(theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

} // namespace
} // namespace mivo
