#pragma once

#include "../controls/analytics_fixture.h"
#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/logs/execution_log_window.h"
#include "widgets/environment/ui_environment.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {

/// The log window as the canvas reaches it, recording what it was asked.
struct RecordingLogWindow final : ExecutionLogWindow {
    void open() override { ++opened; }
    void openExecution(const QUuid& executionID) override { executions.append(executionID); }
    int opened = 0;
    QList<QUuid> executions;
};

inline RuleComponentInstance canvasInstance(const QString& key = QStringLiteral("action.test")) {
    return RuleComponentInstance{QUuid::createUuid(), RuleComponentKey(key), {}};
}

inline RuleComponentPreviewPresentation textPresentation(const QString& text, bool configured = true) {
    return RuleComponentPreviewPresentation{
        RuleComponentPreviewPresentation::Text{text, configured, std::nullopt}};
}

/// A component sentence of words and chips.
inline RuleComponentPreviewPresentation sentencePresentation(QList<RuleComponentDescriptionPart> parts,
                                                             bool configured = true) {
    return RuleComponentPreviewPresentation{
        RuleComponentConfiguredPreviewPresentation{std::move(parts), configured, std::nullopt}};
}

/// A canvas in a shown 1400 × 900 view, with recorded analytics, log window and binding writes.
/// Presentations come from `presentations` (by instance id); an instance missing there is
/// unmeasured.
struct CanvasViewFixture : AnalyticsFixture {
    CanvasViewFixture() {
        pinTestFont();
        canvas = new RuleFlowCanvas(RuleFlowCanvas::Services{&tracker, &logs, &cache, &clock});
        scene.addItem(canvas);
        canvas->setPos(56, 68);
        view.setScene(&scene);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(1400, 900);
        canvas->setOnRuleChanged([this](const AutomationRule& written) {
            writes.push_back(written);
            bindingWrites.append(QStringLiteral("rule"));
            canvas->setRule(written);
        });
        canvas->setOnSelectionChanged([this](std::optional<QUuid> selection) {
            selectionWrites.push_back(selection);
            bindingWrites.append(QStringLiteral("selection"));
        });
        canvas->setOnSelectNode([this](const QUuid& id) { selected.append(id); });
    }

    void show(const RuleNode& root) {
        rule.id = QUuid::createUuid();
        rule.ruleData = root;
        canvas->setRule(rule);
        scene.setSceneRect(0, 0, 4000, 3000);
        view.show();
        // The pointer is shared by every test: start with it away from the drawing.
        QTest::mouseMove(view.viewport(), QPoint(2, 2));
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    void setRun(std::optional<RuleExecutionItemStatusSnapshot> statuses,
                std::shared_ptr<const RuleExecutionCanvasSnapshot> run) {
        UiEnvironment::set(view, UiEnvironment::of(&view)
                                     .withRuleExecutionItemStatusSnapshot(std::move(statuses))
                                     .withRuleExecutionCanvasSnapshot(std::move(run)));
        canvas->environmentChanged();
        settle();
    }

    QPoint viewPoint(const QGraphicsItem& item, QPointF local) const {
        return view.mapFromScene(item.mapToScene(local));
    }

    RecordingLogWindow logs;
    UuidHash<RuleComponentPreviewPresentation> presentations;
    RuleFlowNodeMeasurementCache cache{
        [this](const RuleNode& node, const RuleNode*, const RuleValueDisplayContext&) {
            RuleFlowPreviewPresentations result;
            for (const RuleComponentInstance& instance : node.instances) {
                if (presentations.contains(instance.id)) {
                    result.insert(instance.id, presentations.value(instance.id));
                }
            }
            return result;
        }};
    QGraphicsScene scene;
    QGraphicsView view;
    RuleFlowCanvas* canvas = nullptr;
    AutomationRule rule;
    std::vector<AutomationRule> writes;
    std::vector<std::optional<QUuid>> selectionWrites;
    /// "rule" and "selection" in the order the canvas wrote them.
    QStringList bindingWrites;
    QList<QUuid> selected;
};

} // namespace mivo::test
