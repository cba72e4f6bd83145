#pragma once

#include "model/document/rule_node.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_validation_result.h"
#include "ui/canvas/rule_flow_text_metrics.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The one store of card heights and preview presentations. A node is measured once per state of
// everything its card shows: its subtree, the rule's root node, the connected screens' titles,
// the titles of the rules that the rule's values name (every rule's outside a rule) and the
// current rule; a redraw then lays no text out, and renaming a rule that the shown rule does not
// name measures nothing again. The editor empties it
// whenever the rule's validation issues change; its owner empties it through `inputsChanged`
// whenever what the presenter reads besides the node changes (permission states, the list of
// Shortcuts, the language). The composition builds the application's one cache and hands it to
// the editor; a canvas given none keeps one of its own. Main thread.

namespace mivo {

class RuleFlowNodeMeasurementCache final : public QObject {
    Q_OBJECT
public:
    struct Measurement {
        /// The card height at scale 1.
        qreal nodeHeight = 0;
        /// One entry per component instance, by instance id: what the card draws.
        RuleFlowPreviewPresentations previewPresentations;
    };

    /// Builds a node's preview presentations for the rule under `rootNode` (none outside a rule).
    using Presenter = std::function<RuleFlowPreviewPresentations(
        const RuleNode& node, const RuleNode* rootNode, const RuleValueDisplayContext& context)>;
    /// The titles of the screens connected now, by screen identifier.
    using ScreenTitles = std::function<QHash<QString, QString>()>;

    static constexpr int maxEntryCount = 512;
    static constexpr int evictionBatchSize = 128;

    /// Without a presenter every row is unmeasured (the card's "Unknown" line); without a screen
    /// source no screen has a title.
    explicit RuleFlowNodeMeasurementCache(Presenter presenter = {}, ScreenTitles screenTitles = {},
                                          QObject* parent = nullptr);

    /// The stored measurement of `node`, measured and stored first on a miss.
    Measurement measurement(const RuleNode& node, const RuleNode* rootNode,
                            const RuleValueDisplayContext& displayContext);
    /// The measurement key, as text: the node's signature, "root:", "screens:", "rules:" and
    /// "currentRule:" parts joined with "|". Screens are the ones connected now; the context's
    /// own screen titles are never used. The rules are the ones named in the root's tree (every
    /// rule without a root), by identifier: "ID:title", or "ID (unavailable)" when the context
    /// has titles but none for it, "ID (no titles)" when it has none at all.
    QString signature(const RuleNode& node, const RuleNode* rootNode,
                      const RuleValueDisplayContext& displayContext) const;

    /// What the presenter or the screen source answers may have changed without any key part
    /// changing: empties the cache and announces `invalidated`, so the canvases measure again.
    void inputsChanged();

    /// Empties the cache when the issues differ from the last ones given.
    void updateValidationSignature(const std::vector<RuleValidationIssue>& issues);
    /// "severity:componentKey:nodeID:message" per issue, joined with "|".
    static QString validationSignature(const std::vector<RuleValidationIssue>& issues);

    /// Tells the cache how many nodes the shown rule has, so that it keeps every one of them:
    /// the limit is then max(512, nodeCount + 128).
    void setRuleNodeCount(int nodeCount);
    int entryLimit() const;

    int count() const { return int(m_measurements.size()); }
    /// Text measurements done so far; for tests and benchmarks.
    int measureCount() const { return m_measureCount; }

    /// A digest of everything the node's signature holds: its own fields and, through their
    /// digests, its children's. Built bottom-up, a pass hashes each node once.
    static QByteArray treeDigest(const RuleNode& node, const QList<QByteArray>& childDigests);
    static QByteArray treeDigest(const RuleNode& node);
    /// The rules a value anywhere in the tree names (a string or list entry in the standard
    /// 36-character identifier form, as a rule target holds it), sorted, each once.
    static std::vector<QUuid> referencedRuleIDs(const RuleNode& rootNode);

    /// Keys of one layout pass: the parts that do not depend on the node are built once.
    class Pass {
    public:
        /// Hashes the root's whole tree once.
        Pass(RuleFlowNodeMeasurementCache& cache, const RuleNode* rootNode,
             const RuleValueDisplayContext& context);
        /// With the root's tree digest already at hand (empty without a root).
        Pass(RuleFlowNodeMeasurementCache& cache, const RuleNode* rootNode, const QByteArray& rootDigest,
             const RuleValueDisplayContext& context);
        Measurement measurement(const RuleNode& node);
        /// With the node's tree digest already at hand (`treeDigest`).
        Measurement measurement(const RuleNode& node, const QByteArray& nodeDigest);

    private:
        RuleFlowNodeMeasurementCache& m_cache;
        const RuleNode* m_rootNode;
        RuleValueDisplayContext m_context;
        QByteArray m_tailDigest;
    };

signals:
    /// After `inputsChanged`: every stored measurement is gone.
    void invalidated();

private:
    RuleValueDisplayContext workingContext(const RuleValueDisplayContext& given) const;
    static QString tailText(const RuleNode* rootNode, const RuleValueDisplayContext& working);
    /// `ruleIDs`: the rules whose titles count, in order; absent: every rule in the context.
    static QString contextText(const RuleValueDisplayContext& working,
                               const std::optional<std::vector<QUuid>>& ruleIDs);
    static std::vector<QUuid> sortedRuleIDs(const RuleValueDisplayContext& working);
    /// The digest of a context without a root (every rule's title counts), kept for the last
    /// context asked: a pass of the same context compares the context instead of hashing every
    /// rule's title again.
    const QByteArray& cachedContextDigest(const RuleValueDisplayContext& working);

private:
    Measurement lookUp(const QByteArray& key, const RuleNode& node, const RuleNode* rootNode,
                       const RuleValueDisplayContext& working);
    void recordInsertion(const QByteArray& key);

    Presenter m_presenter;
    ScreenTitles m_screenTitles;
    // Keys are the node's tree digest followed by a digest of the rest of the key: a rule's
    // root signature is part of every key, and storing (or even building) its text for each
    // node would grow with the square of the rule's size.
    QHash<QByteArray, Measurement> m_measurements;
    std::deque<QByteArray> m_insertionOrder;
    QString m_validationSignature;
    int m_ruleNodeCount = 0;
    int m_measureCount = 0;
    std::optional<RuleValueDisplayContext> m_lastContext;
    QByteArray m_lastContextDigest;
};

} // namespace mivo
