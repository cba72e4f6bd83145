#pragma once

#include "engine/status/rule_execution_status_store.h"
#include "model/json/json_coding.h"
#include "model/rule_document_fixtures.h"
#include "store/store_test_support.h"
#include "support/task_helpers.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/workspace/rule_navigation_coordinator.h"
#include "ui/workspace/workspace_model.h"

#include <QStringList>
#include <memory>

namespace mivo::test {

/// Every usage event the workspace and its sidebar report, as lines such as
/// "Rule - Renamed rule_id=…", in order; `trackEach` calls are joined with " | ".
struct WorkspaceRecorder {
    QStringList events;
    QStringList delayed;

    static QString line(AnalyticsEvent event, const std::optional<TelemetryProperties>& properties) {
        QString text = analyticsEventName(event);
        if (properties) {
            QStringList keys = properties->keys();
            keys.sort();
            for (const QString& key : keys) {
                text += QLatin1Char(' ') + key + QLatin1Char('=') + std::get<QString>(properties->value(key));
            }
        }
        return text;
    }

    WorkspaceAnalytics analytics() {
        return {[this](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
                    events << line(event, properties);
                },
                [this](AnalyticsEvent event, QList<TelemetryProperties> maps) {
                    QStringList lines;
                    for (const TelemetryProperties& map : maps) {
                        lines << line(event, map);
                    }
                    events << lines.join(QStringLiteral(" | "));
                },
                [this](AnalyticsEvent event, double delay) {
                    delayed << line(event, std::nullopt) + QStringLiteral(" after %1").arg(delay);
                }};
    }
};

/// Rule `n` titled `title`, at the root (with a root order) or in a group (with a group order).
inline AutomationRule placedRule(int n, QString title, std::optional<int> group, double order) {
    AutomationRule r = validRule(n * 10);
    r.id = uuid(n);
    r.title = std::move(title);
    r.metadata.createdAt = at();
    r.metadata.updatedAt = at();
    if (group) {
        r.metadata.groupID = uuid(*group);
        r.metadata.groupOrder = order;
    } else {
        r.metadata.rootOrder = order;
    }
    return r;
}

inline QString idText(int n) { return uuidText(uuid(n)); }

/// The workspace's logic over a loaded store (in memory, fake runtime) on the simulated
/// platform, with its events recorded.
struct WorkspaceModelFixture {
    explicit WorkspaceModelFixture(RuleFile file = {}) {
        harness.loaded(repository, std::move(file));
        model = std::make_unique<WorkspaceModel>(services());
    }
    /// Over `files` (a repository of real files, outliving the fixture), loaded from it.
    explicit WorkspaceModelFixture(RuleRepository& files) {
        harness.makeStore(files);
        runTask(harness.store().performInitialLoad());
        model = std::make_unique<WorkspaceModel>(services());
    }
    ~WorkspaceModelFixture() { model.reset(); }

    WorkspaceServices services() {
        SidebarLinks links;
        links.open = [this](const QUrl& url) {
            opened << url.toString();
        };
        return {harness.store(),
                statusStore,
                navigation,
                harness.sim.hub,
                harness.sim.clock,
                harness.sim.settings,
                recorder.analytics(),
                [this] { ++permissionRefreshes; },
                [this]() -> QCoro::Task<void> {
                    ++shortcutRefreshes;
                    co_return;
                },
                [this]() -> QCoro::Task<void> {
                    ++catalogLoads;
                    co_return;
                },
                [this](const QUuid& ruleID, const QUuid& executionID) {
                    stops << uuidText(ruleID) + QLatin1Char(' ') + uuidText(executionID);
                },
                links};
    }

    RuleStore& store() { return harness.store(); }
    AutomationsSidebarModel& sidebar() { return model->sidebar(); }
    void advance(Clock::Duration delta) { harness.advance(delta); }
    /// Saves written so far, once the debounce has passed.
    std::size_t savesAfterDebounce() {
        advance(std::chrono::seconds(2));
        return repository.saves.size();
    }
    /// Root list as the sidebar shows it, by title.
    QStringList rootTitles() {
        QStringList titles;
        for (const SidebarListItem& item : sidebar().rootListItems()) {
            titles << (item.asRule() ? item.asRule()->title : item.asGroup()->title);
        }
        return titles;
    }
    QStringList groupTitles(int group) {
        QStringList titles;
        for (const AutomationRule* rule : sidebar().rulesOfGroup(uuid(group))) {
            titles << rule->title;
        }
        return titles;
    }

    MemoryRuleRepository repository;
    StoreHarness harness;
    RuleExecutionStatusStore statusStore;
    AppWindowLifecycleCoordinator lifecycle;
    RuleNavigationCoordinator navigation{lifecycle};
    WorkspaceRecorder recorder;
    QStringList opened;
    QStringList stops;
    int permissionRefreshes = 0;
    int shortcutRefreshes = 0;
    int catalogLoads = 0;
    std::unique_ptr<WorkspaceModel> model;
};

} // namespace mivo::test
