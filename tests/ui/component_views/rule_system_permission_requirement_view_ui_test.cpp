#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/app_notification_names.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/component_views/rule_system_permission_message_view.h"
#include "ui/component_views/rule_system_permission_requirement_view.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Requirement = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;

/// A reader whose readings the test finishes, in any order.
struct PendingReadings {
    struct Reading {
        QList<Requirement> requirements;
        std::function<void(QList<RuleSystemPermissionState>)> done;
    };
    QList<Reading> readings;

    RuleSystemPermissionStateReader reader() {
        return [this](QList<Requirement> requirements,
                      std::function<void(QList<RuleSystemPermissionState>)> done) {
            readings.append({std::move(requirements), std::move(done)});
        };
    }
};

class RuleSystemPermissionRequirementViewTest : public ::testing::Test {
protected:
    RuleSystemPermissionRequirementViewTest() {
        tracker.configure(false, QStringLiteral("1"), QStringLiteral("1"), ids);
    }

    std::unique_ptr<RuleSystemPermissionRequirementView>
    makeView(QList<Requirement> requirements, RuleSystemPermissionActionReporting reporting = {},
             qreal topPadding = 0) {
        RuleSystemPermissionRequirementView::Configuration configuration;
        configuration.requirements = std::move(requirements);
        configuration.topPadding = topPadding;
        configuration.onPermissionAction = [this](const QString& permission, const QString& action) {
            order.append(QStringLiteral("callback %1 %2").arg(permission, action));
        };
        RuleSystemPermissionServices services{
            pending.reader(),
            [this](Requirement requirement) {
                order.append(QStringLiteral("resolve %1").arg(rawValue(requirement)));
            },
            &hub};
        auto view = std::make_unique<RuleSystemPermissionRequirementView>(
            std::move(configuration), std::move(services), std::move(reporting));
        view->resize(280, 120);
        return view;
    }

    QList<std::pair<QString, TelemetryProperties>> events() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }

    QTemporaryDir dir;
    MemorySettings settings;
    SimulatedClock clock;
    DeviceIDProvider ids{settings, dir.filePath(QStringLiteral("machine-id"))};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), clock};
    NotificationHub hub;
    PendingReadings pending;
    QStringList order;
};

TEST_F(RuleSystemPermissionRequirementViewTest, NoRequirementsReadAndObserveNothing) {
    auto view = makeView({});
    hub.post(AppNotificationNames::systemPermissionStatusDidChange);
    EXPECT_TRUE(pending.readings.isEmpty());
    EXPECT_FALSE(view->actionButton());
}

TEST_F(RuleSystemPermissionRequirementViewTest, OneButtonForTheFirstMissingPermission) {
    auto view =
        makeView({Requirement::accessibility, Requirement::screenRecording},
                 permissionActionReporting(
                     tracker, TelemetryProperties{{QStringLiteral("picker_kind"), QStringLiteral("action")}},
                     TelemetryProperties{{QStringLiteral("editor_kind"), QStringLiteral("action")}}));
    ASSERT_EQ(pending.readings.size(), 1);
    pending.readings[0].done({{Requirement::accessibility, Status::denied},
                              {Requirement::screenRecording, Status::notDetermined}});
    ASSERT_TRUE(view->actionButton());
    EXPECT_EQ(view->actionButton()->configuration().title, QStringLiteral("Open Settings"));
    EXPECT_EQ(view->message()->pieces().size(), 4);

    view->handlePermissionAction();
    EXPECT_EQ(order, (QStringList{QStringLiteral("callback accessibility open_system_settings"),
                                  QStringLiteral("resolve accessibility")}));
    // Inside a picker only the picker's event is sent, with its own properties.
    const auto sent = events();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, QStringLiteral("Component Picker - Click Permission Action"));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("permission")),
              TelemetryValue(QStringLiteral("accessibility")));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("action")),
              TelemetryValue(QStringLiteral("open_system_settings")));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("picker_kind")), TelemetryValue(QStringLiteral("action")));
    // The button reads again at once.
    EXPECT_EQ(pending.readings.size(), 2);
}

TEST_F(RuleSystemPermissionRequirementViewTest, TheNoteStartsAtItsTopPaddingAndNeverReachesUp) {
    // A negative layout margin is the style's default (11 points), not a pull upwards.
    for (const auto& [padding, dividerTop] : {std::pair{-2.0, 0}, std::pair{0.0, 0}, std::pair{6.0, 6}}) {
        auto view = makeView({Requirement::accessibility}, {}, padding);
        pending.readings.last().done({{Requirement::accessibility, Status::denied}});
        view->show();
        QWidget* body = view->message()->parentWidget();
        ASSERT_NE(body, nullptr);
        body->layout()->activate();
        EXPECT_EQ(body->layout()->itemAt(0)->geometry().top(), dividerTop) << "top padding " << padding;
    }
}

TEST_F(RuleSystemPermissionRequirementViewTest, TranslationShortcutInstallsAndEditorReports) {
    auto view = makeView({Requirement::translationShortcut},
                         permissionActionReporting(
                             tracker, std::nullopt,
                             TelemetryProperties{{QStringLiteral("editor_kind"), QStringLiteral("action")}}));
    pending.readings[0].done({{Requirement::translationShortcut, Status::notDetermined}});
    EXPECT_EQ(view->actionButton()->configuration().title, QStringLiteral("Install Shortcut"));
    view->handlePermissionAction();
    const auto sent = events();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, QStringLiteral("Component Editor - Click Permission Action"));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("action")), TelemetryValue(QStringLiteral("install")));
}

TEST_F(RuleSystemPermissionRequirementViewTest, OnlyTheNewestReadingLandsWhateverOrderTheyFinish) {
    auto view = makeView({Requirement::accessibility});
    for (const QString& name : {AppNotificationNames::systemPermissionStatusDidChange,
                                AppNotificationNames::launchAtLoginStatusDidChange,
                                AppNotificationNames::openAppSettingsRequested}) {
        hub.post(name);
    }
    ASSERT_EQ(pending.readings.size(), 4);
    EXPECT_EQ(view->states().refreshToken(), 3);
    pending.readings[3].done({{Requirement::accessibility, Status::denied}});
    pending.readings[1].done({{Requirement::accessibility, Status::notDetermined}});
    pending.readings[0].done({});
    pending.readings[2].done({{Requirement::accessibility, Status::notDetermined}});
    EXPECT_EQ(view->states().permissionStates(),
              (QList<RuleSystemPermissionState>{{Requirement::accessibility, Status::denied}}));
    // All granted: nothing is shown.
    hub.post(AppNotificationNames::systemPermissionStatusDidChange);
    pending.readings.last().done({});
    EXPECT_TRUE(view->states().permissionStates().isEmpty());
    EXPECT_EQ(view->sizeHint().height(), 0);
}

TEST_F(RuleSystemPermissionRequirementViewTest, InAPickerOnlyThePickersContextReports) {
    auto view = makeView({Requirement::accessibility});
    PickerAnalyticsContext picker;
    picker.pickerKind = RuleNodeKind::trigger;
    picker.selectionMode = QStringLiteral("add");
    picker.tracker = &tracker;
    ComponentEditorAnalyticsContext editor;
    editor.tracker = &tracker;
    UiEnvironment::set(*view, UiEnvironment::defaults()
                                  .with<PickerAnalyticsContextKey>(picker)
                                  .with<ComponentEditorAnalyticsContextKey>(editor));
    pending.readings[0].done({{Requirement::accessibility, Status::denied}});
    view->handlePermissionAction();
    const auto sent = events();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, QStringLiteral("Component Picker - Click Permission Action"));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("picker_kind")), TelemetryValue(QStringLiteral("trigger")));
    EXPECT_EQ(sent[0].second.value(QStringLiteral("permission")),
              TelemetryValue(QStringLiteral("accessibility")));
}

TEST_F(RuleSystemPermissionRequirementViewTest, Screenshots) {
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        auto view = makeView({Requirement::screenRecording, Requirement::automationSafari});
        UiEnvironment::set(*view, UiEnvironment::defaults().withPalette(
                                      theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light()));
        pending.readings.last().done({{Requirement::screenRecording, Status::notDetermined},
                                      {Requirement::automationSafari, Status::denied}});
        view->setAutoFillBackground(true);
        QPalette colors = view->palette();
        colors.setColor(QPalette::Window, appPaletteOf(view.get()).cardBackground);
        view->setPalette(colors);
        view->resize(230, view->heightForWidth(230) > 0 ? view->heightForWidth(230) : 80);
        view->show();
        QApplication::processEvents();
        test::saveWidgetScreenshot(
            *view, QStringLiteral("permission_note_%1")
                       .arg(theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

} // namespace
} // namespace mivo
