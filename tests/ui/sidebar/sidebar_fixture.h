#pragma once

#include "model/json/json_coding.h"
#include "platform/sim/memory_settings.h"
#include "ui/sidebar/automations_sidebar_model.h"

#include <QStringList>
#include <QTimeZone>
#include <memory>

namespace mivo::test {

/// A rule with a fixed id made from `n` (so identifier order is the order of `n`).
inline QUuid sidebarID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline AutomationRule sidebarRule(int n, QString title, std::optional<QUuid> group = std::nullopt,
                                  std::optional<double> order = std::nullopt) {
    AutomationRule rule;
    rule.id = sidebarID(n);
    rule.title = std::move(title);
    rule.metadata.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    rule.metadata.groupID = group;
    if (group) {
        rule.metadata.groupOrder = order;
    } else {
        rule.metadata.rootOrder = order;
    }
    return rule;
}

inline RuleGroup sidebarGroup(int n, QString title, double rootOrder) {
    RuleGroup group;
    group.id = sidebarID(n);
    group.title = std::move(title);
    group.metadata.rootOrder = rootOrder;
    return group;
}

/// Records every callback and usage event of a sidebar, in one sequence of lines such as
/// "onSelect 00000000-…-000000000001" and "event Sidebar - Click Rule rule_id=…".
struct SidebarRecorder {
    QStringList calls;
    QList<std::pair<AnalyticsEvent, TelemetryProperties>> events;
    /// Runs after every recorded event, while the sidebar is still inside the action.
    std::function<void()> afterEvent;

    static QString id(const QUuid& id) { return uuidText(id); }
    static QString id(const std::optional<QUuid>& id) { return id ? uuidText(*id) : QStringLiteral("none"); }

    AutomationsSidebarCallbacks callbacks() {
        AutomationsSidebarCallbacks c;
        c.onSelect = [this](const QUuid& r) {
            calls << "onSelect " + id(r);
        };
        c.onDuplicate = [this](const QUuid& r) {
            calls << "onDuplicate " + id(r);
        };
        c.onRename = [this](const QUuid& r, const QString& t) {
            calls << "onRename " + id(r) + " " + t;
        };
        c.onSetRuleEnabled = [this](const QUuid& r, bool e) {
            calls << "onSetRuleEnabled " + id(r) + (e ? " true" : " false");
        };
        c.onRenameGroup = [this](const QUuid& g, const QString& t) {
            calls << "onRenameGroup " + id(g) + " " + t;
        };
        c.onDelete = [this](const QUuid& r) {
            calls << "onDelete " + id(r);
        };
        c.onDeleteGroup = [this](const QUuid& g) {
            calls << "onDeleteGroup " + id(g);
        };
        c.onSetGroupRulesEnabled = [this](const QUuid& g, bool e) {
            calls << "onSetGroupRulesEnabled " + id(g) + (e ? " true" : " false");
        };
        c.onReorderRootItems = [this](const UuidHash<double>&, const UuidHash<double>&, bool commit) {
            calls << QStringLiteral("onReorderRootItems %1").arg(commit);
        };
        c.onMoveRuleToRoot = [this](const QUuid& r, const std::optional<QUuid>& a, bool after, bool commit) {
            calls << QStringLiteral("onMoveRuleToRoot %1 %2 %3 %4").arg(id(r), id(a)).arg(after).arg(commit);
        };
        c.onMoveRuleToGroup = [this](const QUuid& r, const QUuid& g, const std::optional<QUuid>& a,
                                     bool after, bool commit) {
            calls << QStringLiteral("onMoveRuleToGroup %1 %2 %3 %4 %5")
                         .arg(id(r), id(g), id(a))
                         .arg(after)
                         .arg(commit);
        };
        c.onCommitPendingRuleStructureChanges = [this] {
            calls << "onCommitPendingRuleStructureChanges";
        };
        c.onAdd = [this] {
            calls << "onAdd";
        };
        c.onAddGroup = [this] {
            calls << "onAddGroup";
        };
        c.onOpenSettings = [this] {
            calls << "onOpenSettings";
        };
        return c;
    }

    SidebarEventSink sink() {
        return [this](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
            QStringList parts{"event " + analyticsEventName(event)};
            const TelemetryProperties p = properties.value_or(TelemetryProperties{});
            for (auto it = p.begin(); it != p.end(); ++it) {
                parts << it.key() + "=" + std::get<QString>(it.value());
            }
            calls << parts.join(u' ');
            events.append({event, p});
            if (afterEvent) {
                afterEvent();
            }
        };
    }
};

/// A sidebar model with recorded callbacks and its own settings.
struct SidebarModelFixture {
    MemorySettings settings;
    SidebarRecorder recorder;
    std::unique_ptr<AutomationsSidebarModel> model =
        std::make_unique<AutomationsSidebarModel>(recorder.callbacks(), recorder.sink(), settings);

    QStringList rootIDs() const {
        QStringList ids;
        for (const SidebarListItem& item : model->rootListItems()) {
            ids << uuidText(item.id());
        }
        return ids;
    }
    QStringList rowTitles() const {
        QStringList titles;
        for (const SidebarRow& row : model->rows()) {
            titles << row.title;
        }
        return titles;
    }
};

} // namespace mivo::test
