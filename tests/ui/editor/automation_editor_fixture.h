#pragma once

#include "engine/status/rule_execution_status_store.h"
#include "model/json/json_coding.h"
#include "platform/sim/memory_settings.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "store/store_test_support.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/editor/automation_editor_state.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/logs/execution_log_window_coordinator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace mivo::test {

/// Records the key presses that reach it.
class KeyProbe final : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

/// An editor pane on the real store (rules 100 and 200: a wake trigger with a delay action
/// below it) in a window 1300 × 800, the pane at x 260 beside a stand-in sidebar, with a
/// recording tracker.
class AutomationEditorFixture : public ::testing::Test {
protected:
    AutomationEditorFixture() {
        tracker.configure(false, QStringLiteral("1"), QStringLiteral("1"), ids);
        RuleFile file;
        file.rules = {validRule(100), validRule(200)};
        file.rules[0].title = QStringLiteral("Morning");
        file.rules[1].title = QStringLiteral("Evening");
        harness.loaded(repository, file);
        window.resize(1300, 800);
        probe = new KeyProbe(&window);
        probe->setGeometry(0, 0, 260, 800);
        // The stand-in sidebar takes the window's first focus, as the real one does.
        probe->setFocusPolicy(Qt::StrongFocus);
    }
    ~AutomationEditorFixture() override {
        delete editor;
        tracker.deliveryQueue().waitUntilIdle();
    }

    /// Builds the pane on `ruleID` (rule 100 by default) and shows the window.
    AutomationEditorView& makeEditor(QUuid ruleID = uuid(100)) {
        editor = new AutomationEditorView(
            AutomationEditorView::Services{
                store(),
                statusStore,
                tracker,
                harness.sim.clock,
                settings,
                harness.catalog,
                logWindow,
                [] {},
                [this](QUuid executionID) -> QCoro::Task<void> {
                    cancelled.append(executionID);
                    co_return;
                },
                plainDrawer
                    ? AutomationEditorDrawerFactory([](AutomationEditorDrawerBindings bindings, QWidget*) {
                          return new AutomationEditorPlainDrawer(bindings);
                      })
                    : AutomationEditorDrawerFactory(),
                {},
                measurements},
            ruleID, &window);
        editor->setGeometry(260, 0, 1040, 800);
        window.show();
        probe->setFocus();
        runQueuedCalls();
        return *editor;
    }

    RuleStore& store() { return harness.store(); }
    AutomationRule stored(QUuid id = uuid(100)) { return *store().rule(id); }
    AutomationEditorState& state() { return editor->state(); }

    QList<std::pair<QString, TelemetryProperties>> tracked() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }
    QStringList trackedNames() {
        QStringList names;
        for (const auto& event : tracked()) {
            names.append(event.first);
        }
        return names;
    }
    /// The properties of the only event of that name.
    TelemetryProperties only(const QString& name) {
        QList<TelemetryProperties> found;
        for (const auto& event : tracked()) {
            if (event.first == name) {
                found.append(event.second);
            }
        }
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }
    void clearTracked() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        record->events.clear();
    }

    /// Sends a key press to `receiver` as the window system does: its shortcut override
    /// first, then the press.
    static void press(QWidget& receiver, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        override.ignore();
        QApplication::sendEvent(&receiver, &override);
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&receiver, &event);
    }

    StoreHarness harness;
    MemoryRuleRepository repository;
    RuleExecutionStatusStore statusStore;
    MemorySettings settings;
    MemorySettings deviceSettings;
    DeviceIDProvider ids{deviceSettings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<RecordedAnalytics> record = std::make_shared<RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<RecordingAnalyticsClient>(record), harness.sim.clock};
    AppWindowLifecycleCoordinator lifecycle;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    QList<QUuid> cancelled;
    QWidget window;
    KeyProbe* probe = nullptr;
    AutomationEditorView* editor = nullptr;
    /// The drawer's stand-in, whose bindings tests call; false shows the node editor.
    bool plainDrawer = true;
    /// The cards' measurements; none: the canvas keeps its own, which presents nothing.
    RuleFlowNodeMeasurementCache* measurements = nullptr;
};

inline QString text(const TelemetryProperties& properties, const char* key) {
    const auto value = properties.value(QString::fromUtf8(key));
    return std::holds_alternative<QString>(value) ? std::get<QString>(value) : QString();
}

} // namespace mivo::test
