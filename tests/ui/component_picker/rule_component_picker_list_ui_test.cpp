#include "model/catalog/trigger_keys.h"
#include "ui/component_picker/rule_component_picker_list.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

RuleComponentDefinition definition(const QString& key, RuleComponentKind kind,
                                   QStringList parameterTitles = {},
                                   QList<RuleSystemPermissionRequirement> permissions = {}) {
    RuleComponentDefinition result;
    result.key = RuleComponentKey(key);
    result.kind = kind;
    result.category.rawValue = QStringLiteral("Input");
    result.title = QStringLiteral("Title of ") + key;
    result.description =
        QStringLiteral("What ") + key + QStringLiteral(" does, in a sentence long enough to wrap.");
    for (const QString& title : parameterTitles) {
        RuleParameterDefinition parameter;
        parameter.id = QStringLiteral("test-only-") + title;
        parameter.title = title;
        result.parameters.append(parameter);
    }
    result.requiredPermissions = std::move(permissions);
    return result;
}

RuleSystemPermissionServices deniedPermissions() {
    return {[](QList<RuleSystemPermissionRequirement> requirements,
               std::function<void(QList<RuleSystemPermissionState>)> done) {
                QList<RuleSystemPermissionState> states;
                for (RuleSystemPermissionRequirement requirement : requirements) {
                    states.append({requirement, RuleSystemPermissionStatus::denied});
                }
                done(states);
            },
            nullptr, nullptr};
}

RuleComponentPickerItemView::Configuration card(const RuleComponentDefinition& definition) {
    RuleComponentPickerItemView::Configuration configuration;
    configuration.definition = definition;
    return configuration;
}

QStringList rowTitles(const RuleComponentPickerItemView& item) {
    QStringList titles;
    for (const RuleComponentPickerMetadataTagRow* row : item.metadataRows()) {
        titles.append(row->title() + QStringLiteral(": ") + row->tags().join(QStringLiteral(", ")));
    }
    return titles;
}

TEST(RuleComponentPickerListTest, PlusOnEveryUnselectedCardAndSelectionByExactKey) {
    QList<RuleComponentDefinition> definitions{
        definition(QStringLiteral("trigger.a"), RuleComponentKind::trigger),
        definition(QStringLiteral("trigger.b"), RuleComponentKind::trigger)};
    RuleComponentPickerList none({definitions, RuleNodeKind::trigger, std::nullopt, true, 8, 0, 0, nullptr},
                                 {});
    for (const RuleComponentPickerItemView* item : none.items()) {
        EXPECT_TRUE(item->showsPlus());
    }
    RuleComponentPickerList selected({definitions, RuleNodeKind::trigger,
                                      RuleComponentKey(QStringLiteral("trigger.b")), true, 8, 0, 0, nullptr},
                                     {});
    EXPECT_TRUE(selected.items()[0]->showsPlus());
    EXPECT_FALSE(selected.items()[1]->showsPlus());
    EXPECT_FALSE(selected.items()[0]->configuration().isSelected);
    EXPECT_TRUE(selected.items()[1]->configuration().isSelected);
}

TEST(RuleComponentPickerListTest, MetadataRowsByKind) {
    const RuleComponentDefinition waitUntil = definition(QStringLiteral("action.control.wait-until"),
                                                         RuleComponentKind::action, {QStringLiteral("Own")});
    EXPECT_EQ(rowTitles(RuleComponentPickerItemView(card(waitUntil), {})),
              QStringList{QStringLiteral("Set up: What to watch, When to continue, Timeout")});

    const RuleComponentDefinition condition =
        definition(QStringLiteral("condition.test"), RuleComponentKind::condition, {QStringLiteral("Value")});
    EXPECT_EQ(rowTitles(RuleComponentPickerItemView(card(condition), {})),
              QStringList{QStringLiteral("Parameters: Value")});

    const RuleComponentDefinition launch = definition(TriggerKeys::appLaunch, RuleComponentKind::trigger);
    const QStringList launchRows = rowTitles(RuleComponentPickerItemView(card(launch), {}));
    ASSERT_EQ(launchRows.size(), 1);
    EXPECT_TRUE(launchRows[0].startsWith(QStringLiteral("Variables: ")));

    RuleComponentPickerItemView::Configuration plain = card(launch);
    plain.showsDefinitionDetails = false;
    RuleComponentPickerItemView withoutDetails(plain, {});
    EXPECT_TRUE(withoutDetails.metadataRows().isEmpty());
    EXPECT_FALSE(withoutDetails.permissionNotes());
}

TEST(RuleComponentPickerListTest, ClickingAnywhereOnTheCardOrItsPlusPicks) {
    QList<RuleComponentDefinition> definitions{
        definition(QStringLiteral("trigger.a"), RuleComponentKind::trigger)};
    QStringList picked;
    RuleComponentPickerList list({definitions, RuleNodeKind::trigger, std::nullopt, true, 8, 0, 0,
                                  [&](const RuleComponentDefinition& chosen) {
                                      picked.append(chosen.key.rawValue());
                                  }},
                                 {});
    list.resize(280, list.heightForWidth(280));
    list.show();
    QApplication::processEvents();
    RuleComponentPickerItemView* item = list.items()[0];
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() - 20, 20)); // the plus
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(40, item->height() / 2));
    EXPECT_EQ(picked, (QStringList{QStringLiteral("trigger.a"), QStringLiteral("trigger.a")}));

    RuleComponentPickerItemView::Configuration inert = card(definitions[0]);
    inert.isInteractive = false;
    int runs = 0;
    inert.action = [&] {
        ++runs;
    };
    RuleComponentPickerItemView view(inert, {});
    view.resize(280, 100);
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(runs, 0);
}

TEST(RuleComponentPickerListTest, ATagWiderThanTheCardIsCutShortInsideIt) {
    const QString longTitle = QStringLiteral("Stop this flow if unsuccessful, and a good deal more");
    QList<RuleComponentDefinition> definitions{
        definition(QStringLiteral("action.a"), RuleComponentKind::action,
                   {QStringLiteral("Script"), QStringLiteral("Timeout"), longTitle})};
    RuleComponentPickerList list({definitions, RuleNodeKind::action, std::nullopt, true, 8, 0, 0, nullptr},
                                 {});
    list.resize(266, list.heightForWidth(266));
    list.show();
    QApplication::processEvents();
    RuleComponentPickerItemView* item = list.items()[0];
    EXPECT_LE(item->mapTo(&list, QPoint(item->width(), 0)).x(), list.width());
    ASSERT_EQ(item->metadataRows().size(), 1);
    const RuleComponentPickerMetadataTagRow* row = item->metadataRows()[0];
    EXPECT_LE(row->mapTo(item, QPoint(row->width(), 0)).x(), item->width());
    const QList<RuleMetadataTag*> tags = row->findChildren<RuleMetadataTag*>();
    ASSERT_EQ(tags.size(), 3);
    for (const RuleMetadataTag* tag : tags) {
        EXPECT_LE(tag->mapTo(row, QPoint(tag->width(), 0)).x(), row->width()) << tag->title().toStdString();
        EXPECT_GT(tag->width(), 0) << tag->title().toStdString();
    }
    const RuleMetadataTag* wide = tags.last();
    ASSERT_EQ(wide->title(), longTitle);
    EXPECT_LT(wide->width(), wide->sizeHint().width());
}

TEST(RuleComponentPickerListTest, Screenshots) {
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const AppPalette& colors = theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
        QWidget host;
        UiEnvironment::set(host, UiEnvironment::defaults().withPalette(colors));
        host.setAutoFillBackground(true);
        QPalette background = host.palette();
        background.setColor(QPalette::Window, colors.browserBackground);
        host.setPalette(background);
        RuleComponentDefinition tagged =
            definition(TriggerKeys::appLaunch, RuleComponentKind::trigger,
                       {QStringLiteral("Application"), QStringLiteral("Only when hidden")},
                       {RuleSystemPermissionRequirement::accessibility,
                        RuleSystemPermissionRequirement::screenRecording});
        auto* list = new RuleComponentPickerList(
            {{tagged, definition(QStringLiteral("trigger.b"), RuleComponentKind::trigger)},
             RuleNodeKind::trigger,
             RuleComponentKey(QStringLiteral("trigger.b")),
             true,
             8,
             10,
             10,
             nullptr},
            deniedPermissions(), &host);
        list->setGeometry(10, 0, 270, list->heightForWidth(270));
        host.resize(290, list->height());
        host.show();
        QApplication::processEvents();
        list->setGeometry(10, 0, 270, list->heightForWidth(270));
        host.resize(290, list->height());
        QApplication::processEvents();
        test::saveWidgetScreenshot(
            host, QStringLiteral("picker_cards_%1")
                      .arg(theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

} // namespace
} // namespace mivo
