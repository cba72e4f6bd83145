#pragma once

#include "../sidebar/sidebar_ui_fixture.h"
#include "model/document/automation_rule.h"
#include "model/document/rule_node.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"

#include <QUuid>

namespace mivo::test {

inline RuleNode canvasNode(RuleNodeKind kind, std::vector<RuleNode> children = {}, int instances = 0) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    node.title = kind == RuleNodeKind::condition ? QStringLiteral("If") : QStringLiteral("Do");
    node.children = std::move(children);
    for (int i = 0; i < instances; ++i) {
        node.instances.push_back(RuleComponentInstance{
            QUuid::createUuid(), RuleComponentKey(QStringLiteral("component.unselected")), {}});
    }
    return node;
}

inline RuleNode leafAction() { return canvasNode(RuleNodeKind::action); }

/// A chain of `levels` nodes: a trigger, then actions each holding the next.
inline RuleNode canvasChain(int levels) {
    RuleNode node = leafAction();
    for (int level = 1; level < levels - 1; ++level) {
        node = canvasNode(RuleNodeKind::action, {node});
    }
    return canvasNode(RuleNodeKind::trigger, {node});
}

/// A tree of `levels` levels where every node below the root has `fanOut` children.
inline RuleNode canvasFan(int levels, int fanOut, int instances, RuleNodeKind kind = RuleNodeKind::trigger) {
    std::vector<RuleNode> children;
    if (levels > 1) {
        for (int i = 0; i < fanOut; ++i) {
            children.push_back(canvasFan(levels - 1, fanOut, instances, RuleNodeKind::action));
        }
    }
    return canvasNode(kind, std::move(children), instances);
}

/// A cache that counts what it presents and sees the screens the test gives it.
struct CanvasCacheFixture {
    CanvasCacheFixture() { pinTestFont(); }

    QHash<QString, QString> screens;
    int presented = 0;
    RuleFlowNodeMeasurementCache cache{
        [this](const RuleNode&, const RuleNode*, const RuleValueDisplayContext&) {
            ++presented;
            return RuleFlowPreviewPresentations{};
        },
        [this] {
            return screens;
        }};
};

} // namespace mivo::test
