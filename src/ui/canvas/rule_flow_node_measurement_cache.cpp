#include "ui/canvas/rule_flow_node_measurement_cache.h"

#include "model/document/rule_change_signature.h"
#include "model/document/rule_enumerations.h"
#include "model/json/json_coding.h"

#include <QCryptographicHash>
#include <algorithm>

namespace mivo {

RuleFlowNodeMeasurementCache::RuleFlowNodeMeasurementCache(Presenter presenter, ScreenTitles screenTitles,
                                                           QObject* parent)
    : QObject(parent)
    , m_presenter(std::move(presenter))
    , m_screenTitles(std::move(screenTitles)) {}

RuleValueDisplayContext
RuleFlowNodeMeasurementCache::workingContext(const RuleValueDisplayContext& given) const {
    RuleValueDisplayContext working;
    if (m_screenTitles) {
        working.screenTitlesByIdentifier = m_screenTitles();
    }
    working.ruleTitlesByID = given.ruleTitlesByID;
    working.currentRuleID = given.currentRuleID;
    return working;
}

QString RuleFlowNodeMeasurementCache::contextText(const RuleValueDisplayContext& working,
                                                  const std::optional<std::vector<QUuid>>& ruleIDs) {
    QStringList screens;
    QStringList screenIDs = working.screenTitlesByIdentifier.keys();
    std::sort(screenIDs.begin(), screenIDs.end());
    for (const QString& id : screenIDs) {
        screens.append(id + QLatin1Char(':') + working.screenTitlesByIdentifier.value(id));
    }
    QStringList ruleTexts;
    for (const QUuid& ruleID : ruleIDs ? *ruleIDs : sortedRuleIDs(working)) {
        const QString id = ruleID.toString(QUuid::WithoutBraces).toUpper();
        const auto title = working.ruleTitlesByID.constFind(ruleID);
        if (title != working.ruleTitlesByID.constEnd()) {
            ruleTexts.append(id + QLatin1Char(':') + *title);
        } else {
            ruleTexts.append(id + (working.ruleTitlesByID.isEmpty() ? QStringLiteral(" (no titles)")
                                                                    : QStringLiteral(" (unavailable)")));
        }
    }
    return QStringList{QStringLiteral("screens:") + screens.join(QLatin1Char('|')),
                       QStringLiteral("rules:") + ruleTexts.join(QLatin1Char('|')),
                       QStringLiteral("currentRule:") +
                           (working.currentRuleID
                                ? working.currentRuleID->toString(QUuid::WithoutBraces).toUpper()
                                : QString())}
        .join(QLatin1Char('|'));
}

std::vector<QUuid> RuleFlowNodeMeasurementCache::sortedRuleIDs(const RuleValueDisplayContext& working) {
    std::vector<QUuid> ids(working.ruleTitlesByID.keyBegin(), working.ruleTitlesByID.keyEnd());
    std::sort(ids.begin(), ids.end());
    return ids;
}

namespace {

void collectRuleIDs(const RuleComponentValue& value, std::vector<QUuid>& ids) {
    // What a rule target reads: the standard 36-character form only.
    const auto add = [&](const QString& text) {
        if (text.size() == 36) {
            if (const QUuid id = QUuid::fromString(text); !id.isNull()) {
                ids.push_back(id);
            }
        }
    };
    if (const QString* text = value.asString()) {
        add(*text);
    } else if (const QStringList* texts = value.asStringList()) {
        for (const QString& text : *texts) {
            add(text);
        }
    } else if (const RuleComponentValue::Array* elements = value.asArray()) {
        for (const RuleComponentValue& element : *elements) {
            collectRuleIDs(element, ids);
        }
    } else if (const RuleComponentValue::Dictionary* entries = value.asDictionary()) {
        for (const auto& [key, entry] : *entries) {
            collectRuleIDs(entry, ids);
        }
    }
}

void collectRuleIDs(const RuleNode& node, std::vector<QUuid>& ids) {
    for (const RuleComponentInstance& instance : node.instances) {
        for (const auto& [parameter, value] : instance.configuration.values) {
            collectRuleIDs(value, ids);
        }
    }
    for (const RuleNode& child : node.children) {
        collectRuleIDs(child, ids);
    }
}

} // namespace

std::vector<QUuid> RuleFlowNodeMeasurementCache::referencedRuleIDs(const RuleNode& rootNode) {
    std::vector<QUuid> ids;
    collectRuleIDs(rootNode, ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QString RuleFlowNodeMeasurementCache::tailText(const RuleNode* rootNode,
                                               const RuleValueDisplayContext& working) {
    return QStringLiteral("root:") + (rootNode ? mivo::signature(*rootNode) : QString()) + QLatin1Char('|') +
           contextText(working, rootNode ? std::optional(referencedRuleIDs(*rootNode)) : std::nullopt);
}

QString RuleFlowNodeMeasurementCache::signature(const RuleNode& node, const RuleNode* rootNode,
                                                const RuleValueDisplayContext& displayContext) const {
    return mivo::signature(node) + QLatin1Char('|') + tailText(rootNode, workingContext(displayContext));
}

namespace {

// Feeds length-prefixed fields into a hash, so that no two different field lists hash alike.
class DigestWriter {
public:
    explicit DigestWriter(QCryptographicHash& hash)
        : m_hash(hash) {}

    void bytes(QByteArrayView bytes) {
        const qint64 length = bytes.size();
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof(length)));
        m_hash.addData(bytes);
    }
    void text(const QString& text) {
        bytes(QByteArrayView(reinterpret_cast<const char*>(text.constData()),
                             text.size() * qsizetype(sizeof(QChar))));
    }
    void uuid(const QUuid& id) {
        const quint32 fields[] = {id.data1, quint32(id.data2) << 16 | id.data3};
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(fields), sizeof(fields)));
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(id.data4), sizeof(id.data4)));
    }
    void number(qint64 value) {
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof(value)));
    }

private:
    QCryptographicHash& m_hash;
};

// What a pass's keys take of the context, as the text of `contextText` holds it (the screens
// by identifier, the rules named, the current rule) but fed to the hash field by field: with many
// rules, building and sorting that text was most of a pass.
QByteArray contextDigest(const RuleValueDisplayContext& working, const std::vector<QUuid>& ruleIDs) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    DigestWriter writer(hash);
    QStringList screenIDs = working.screenTitlesByIdentifier.keys();
    std::sort(screenIDs.begin(), screenIDs.end());
    writer.number(screenIDs.size());
    for (const QString& id : screenIDs) {
        writer.text(id);
        writer.text(working.screenTitlesByIdentifier.value(id));
    }
    writer.number(qint64(ruleIDs.size()));
    for (const QUuid& id : ruleIDs) {
        writer.uuid(id);
        const auto title = working.ruleTitlesByID.constFind(id);
        if (title != working.ruleTitlesByID.constEnd()) {
            writer.number(0);
            writer.text(*title);
        } else {
            writer.number(working.ruleTitlesByID.isEmpty() ? 1 : 2);
        }
    }
    writer.number(working.currentRuleID ? 1 : 0);
    if (working.currentRuleID) {
        writer.uuid(*working.currentRuleID);
    }
    return hash.result();
}

} // namespace

QByteArray RuleFlowNodeMeasurementCache::treeDigest(const RuleNode& node,
                                                    const QList<QByteArray>& childDigests) {
    // The same fields as the node's signature text, fed in directly: building the text costs
    // more than hashing it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    DigestWriter writer(hash);
    writer.uuid(node.id);
    writer.number(qint64(node.kind));
    writer.text(node.title);
    writer.number(qint64(node.conditionMatchMode));
    writer.number(qint64(node.instances.size()));
    for (const RuleComponentInstance& instance : node.instances) {
        writer.uuid(instance.id);
        writer.text(instance.key.rawValue());
        writer.number(qint64(instance.configuration.values.size()));
        // A std::map: the parameters come in one order whatever order they were set in.
        for (const auto& [parameter, value] : instance.configuration.values) {
            writer.text(parameter);
            writer.text(mivo::signature(value));
        }
    }
    writer.number(childDigests.size());
    for (const QByteArray& child : childDigests) {
        hash.addData(child);
    }
    return hash.result();
}

QByteArray RuleFlowNodeMeasurementCache::treeDigest(const RuleNode& node) {
    QList<QByteArray> children;
    children.reserve(qsizetype(node.children.size()));
    for (const RuleNode& child : node.children) {
        children.append(treeDigest(child));
    }
    return treeDigest(node, children);
}

RuleFlowNodeMeasurementCache::Measurement
RuleFlowNodeMeasurementCache::measurement(const RuleNode& node, const RuleNode* rootNode,
                                          const RuleValueDisplayContext& displayContext) {
    return Pass(*this, rootNode, displayContext).measurement(node);
}

RuleFlowNodeMeasurementCache::Pass::Pass(RuleFlowNodeMeasurementCache& cache, const RuleNode* rootNode,
                                         const RuleValueDisplayContext& context)
    : Pass(cache, rootNode, rootNode ? treeDigest(*rootNode) : QByteArray(), context) {}

RuleFlowNodeMeasurementCache::Pass::Pass(RuleFlowNodeMeasurementCache& cache, const RuleNode* rootNode,
                                         const QByteArray& rootDigest, const RuleValueDisplayContext& context)
    : m_cache(cache)
    , m_rootNode(rootNode)
    , m_context(cache.workingContext(context)) {
    // Everything after the node in the key text: the root (by its tree digest, which stands
    // for its signature) and the context (by its digest, which stands for its text).
    QCryptographicHash hash(QCryptographicHash::Sha256);
    DigestWriter writer(hash);
    writer.number(rootNode ? 1 : 0);
    writer.bytes(rootDigest);
    // A card shows another rule's title only where a value of its rule names that rule: the
    // key takes the titles of the rules named in the rule, not every rule's. Without a rule,
    // every title counts.
    writer.bytes(rootNode ? contextDigest(m_context, referencedRuleIDs(*rootNode))
                          : cache.cachedContextDigest(m_context));
    m_tailDigest = hash.result();
}

const QByteArray& RuleFlowNodeMeasurementCache::cachedContextDigest(const RuleValueDisplayContext& working) {
    if (!m_lastContext || !(*m_lastContext == working)) {
        m_lastContextDigest = contextDigest(working, sortedRuleIDs(working));
        m_lastContext = working;
    }
    return m_lastContextDigest;
}

RuleFlowNodeMeasurementCache::Measurement
RuleFlowNodeMeasurementCache::Pass::measurement(const RuleNode& node) {
    return measurement(node, treeDigest(node));
}

RuleFlowNodeMeasurementCache::Measurement
RuleFlowNodeMeasurementCache::Pass::measurement(const RuleNode& node, const QByteArray& nodeDigest) {
    // Two fixed-length digests side by side: a key needs no third hash.
    return m_cache.lookUp(nodeDigest + m_tailDigest, node, m_rootNode, m_context);
}

RuleFlowNodeMeasurementCache::Measurement
RuleFlowNodeMeasurementCache::lookUp(const QByteArray& key, const RuleNode& node, const RuleNode* rootNode,
                                     const RuleValueDisplayContext& working) {
    if (const auto found = m_measurements.constFind(key); found != m_measurements.constEnd()) {
        return *found;
    }
    Measurement measurement;
    if (m_presenter) {
        measurement.previewPresentations = m_presenter(node, rootNode, working);
    }
    measurement.nodeHeight = RuleFlowTextMetrics::measuredHeight(node, measurement.previewPresentations);
    ++m_measureCount;
    if (m_measurements.size() >= entryLimit()) {
        const auto batch = std::min<std::size_t>(evictionBatchSize, m_insertionOrder.size());
        for (std::size_t i = 0; i < batch; ++i) {
            m_measurements.remove(m_insertionOrder.front());
            m_insertionOrder.pop_front();
        }
    }
    m_measurements.insert(key, measurement);
    recordInsertion(key);
    return measurement;
}

void RuleFlowNodeMeasurementCache::recordInsertion(const QByteArray& key) {
    // Only a key the cache does not hold is inserted, and the order holds exactly the cache's
    // keys (evictions and emptying take them from both): no search for an earlier place.
    m_insertionOrder.push_back(key);
}

void RuleFlowNodeMeasurementCache::setRuleNodeCount(int nodeCount) {
    m_ruleNodeCount = std::max(0, nodeCount);
}

int RuleFlowNodeMeasurementCache::entryLimit() const {
    return std::max(maxEntryCount, m_ruleNodeCount + evictionBatchSize);
}

QString RuleFlowNodeMeasurementCache::validationSignature(const std::vector<RuleValidationIssue>& issues) {
    QStringList texts;
    texts.reserve(qsizetype(issues.size()));
    for (const RuleValidationIssue& issue : issues) {
        texts.append(QStringList{
            issue.severity == RuleValidationSeverity::error ? QStringLiteral("error")
                                                            : QStringLiteral("warning"),
            issue.componentKey ? issue.componentKey->rawValue() : QString(),
            issue.nodeID ? issue.nodeID->toString(QUuid::WithoutBraces).toUpper() : QString(), issue.message}
                         .join(QLatin1Char(':')));
    }
    return texts.join(QLatin1Char('|'));
}

void RuleFlowNodeMeasurementCache::inputsChanged() {
    m_measurements.clear();
    m_insertionOrder.clear();
    emit invalidated();
}

void RuleFlowNodeMeasurementCache::updateValidationSignature(const std::vector<RuleValidationIssue>& issues) {
    QString next = validationSignature(issues);
    if (next == m_validationSignature) {
        return;
    }
    m_validationSignature = std::move(next);
    m_measurements.clear();
    m_insertionOrder.clear();
}

} // namespace mivo
