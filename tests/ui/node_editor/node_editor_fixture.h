#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "support/rule_node_builder.h"
#include "ui/controls/analytics_fixture.h"
#include "ui/node_editor/rule_component_instance_list_model.h"
#include "ui/node_editor/rule_node_editor_views.h"
#include "ui/ui_test_support.h"
#include "widgets/environment/ui_environment.h"

#include <QWidget>
#include <memory>

namespace mivo::test {

/// A node held by the test as a rule editor would hold it, with the built-in catalogue and a
/// recording tracker: the views read and write the node through `nodeBinding`.
class NodeEditorFixture : public AnalyticsFixture {
protected:
    static QUuid uuid(int n) {
        return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    }
    static const QUuid& ruleID() {
        static const QUuid id = uuid(900);
        return id;
    }

    RuleComponentInstance instance(const QString& key, int id) {
        RuleComponentInstance made;
        if (auto fresh = catalog.newInstance(RuleComponentKey(key))) {
            made = *fresh;
        }
        made.id = uuid(id);
        made.key = RuleComponentKey(key);
        return made;
    }

    /// An action node of `keys` (instance ids 1, 2, …) under a trigger root.
    void useNode(RuleNodeKind kind, const QStringList& keys) {
        std::vector<RuleComponentInstance> instances;
        for (int i = 0; i < keys.size(); ++i) {
            instances.push_back(instance(keys[i], i + 1));
        }
        node = ruleNode(uuid(100), kind, instances);
    }

    /// The root holding `node` as a child of a trigger, as the rule editor hands it down.
    std::shared_ptr<const RuleNode> root() const {
        RuleNode trigger = ruleNode(uuid(50), RuleNodeKind::trigger, {});
        trigger.children.push_back(node);
        return std::make_shared<const RuleNode>(trigger);
    }

    RuleNodeBinding nodeBinding() {
        return {[this] { return node; },
                [this](RuleNode changed) {
                    node = std::move(changed);
                    ++writes;
                }};
    }
    ValueBinding<std::optional<QString>> parameterBinding() {
        return {[this] { return pickerParameter; },
                [this](std::optional<QString> id) {
                    pickerParameter = id;
                }};
    }

    RuleNodeEditorServices services() {
        RuleNodeEditorServices made;
        made.catalog = &catalog;
        made.tracker = &tracker;
        made.clock = &clock;
        return made;
    }

    /// Forgets the events sent so far (after they arrived).
    void clearTracked() {
        tracked();
        QMutexLocker lock(&record->mutex);
        record->events.clear();
    }

    QList<QUuid> instanceIDs() const {
        QList<QUuid> ids;
        for (const auto& held : node.instances) {
            ids.append(held.id);
        }
        return ids;
    }

    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    RuleNode node;
    std::optional<QString> pickerParameter;
    int writes = 0;
};

inline qint64 integer(const TelemetryProperties& properties, const char* name) {
    return std::get<qint64>(properties.value(QString::fromLatin1(name)));
}
inline QString textOf(const TelemetryProperties& properties, const char* name) {
    return std::get<QString>(properties.value(QString::fromLatin1(name)));
}

} // namespace mivo::test
