#include "model/document/rule_file.h"

#include "model/document/rule_document_limits.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "model/json/json_reader.h"
#include "model/json/json_writer.h"
#include "model/json/parallel_runs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <exception>
#include <iterator>
#include <mutex>

namespace mivo {

namespace {

RuleRepositoryError notAnObject() {
    return RuleRepositoryError::invalidRuleFile(QStringLiteral("The data is not a JSON object."));
}

QJsonObject parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw RuleRepositoryError::invalidRuleFile(
            QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                .arg(error.errorString())
                .arg(error.offset));
    }
    if (!document.isObject()) {
        throw notAnObject();
    }
    return document.object();
}

template <typename Read> auto decoded(Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const RuleDecodingError& error) {
        throw RuleRepositoryError::invalidRuleFile(error.message());
    } catch (const RuleCodedError& error) {
        // Whatever else a reader refuses is malformed input too.
        throw RuleRepositoryError::invalidRuleFile(error.message());
    }
}

template <typename Element, typename Json, typename Read>
std::vector<Element> readArray(const Json& value, Read&& read) {
    const auto elements = arrayFromJson(value);
    std::vector<Element> result;
    result.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        result.push_back(readAtIndex(i, [&] { return read(elements.at(i)); }));
    }
    return result;
}

void checkRoot(const AutomationRule& rule) {
    if (rule.ruleData.kind != RuleNodeKind::trigger) {
        throw RuleRepositoryError::invalidRuleFile(
            QStringLiteral("Rule %1 root node must be a trigger.").arg(uuidText(rule.id)));
    }
}

bool isAllowedChild(RuleNodeKind parent, RuleNodeKind child) {
    return allowedChildKinds(parent).contains(child);
}

template <typename Json> qint64 schemaVersionOf(const Json& root) {
    return decoded([&] {
        return BasicJsonObjectReader<Json>(root).read(QStringLiteral("schemaVersion"), integerFromJson);
    });
}

// Runs of this many rules at least are read or checked on several threads.
constexpr qsizetype kLeastRulesPerRun = 64;

/// The lowest-numbered failure of a work cut into runs: the one a single pass meets first.
class FirstFailure final {
public:
    void record(qsizetype index, std::exception_ptr error) {
        const std::lock_guard lock(m_mutex);
        if (!m_error || index < m_index) {
            m_index = index;
            m_error = std::move(error);
        }
    }
    /// Whether a failure before `index` is known: the work past it need not be done.
    bool before(qsizetype index) const {
        const std::lock_guard lock(m_mutex);
        return m_error && m_index < index;
    }
    void rethrow() const {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    mutable std::mutex m_mutex;
    qsizetype m_index = 0;
    std::exception_ptr m_error;
};

// How many runs `count` rules are cut into; 1 when too few for several threads to pay off.
int runCountFor(qsizetype count) {
    return int(std::clamp<qsizetype>(count / kLeastRulesPerRun, 1, parallelRunCount(256)));
}

// `visit(run, begin, end, failures)` for the runCountFor(count) runs of [0, count), on several
// threads when there are several; the first failure in the order of a single pass is rethrown.
template <typename Visit> void inRuns(qsizetype count, Visit&& visit) {
    const int runs = runCountFor(count);
    FirstFailure failures;
    if (runs == 1) {
        visit(0, qsizetype(0), count, failures);
    } else {
        forEachRunInParallel(
            runs, [&](int run) { visit(run, count * run / runs, count * (run + 1) / runs, failures); });
    }
    failures.rethrow();
}

class HandedRules;

std::vector<AutomationRule> readRules(const QJsonValue& value, const RuleInstanceCompletion& complete,
                                      HandedRules*) {
    return readArray<AutomationRule>(
        value, [&](const QJsonValue& element) { return AutomationRule::fromJson(element, complete); });
}

// The rules of a long rules file, decoded as the parse hands each one over: on the thread that
// read it, while its text and nodes are still in the cache, so the parse keeps no nodes for
// them. What they give counts only when the parse says the rules were handed over.
class HandedRules final : public JsonElementSink {
public:
    QLatin1String key() const override { return QLatin1String("rules"); }

    void start(int runs) override { m_runs = std::vector<Run>(size_t(runs)); }
    void drop() override { std::vector<Run>().swap(m_runs); }

    void take(int run, const JsonRef& element) override {
        Run& into = m_runs[size_t(run)];
        const qsizetype index = into.count++;
        // Past a run's first failure only the count matters.
        if (into.error) {
            return;
        }
        try {
            into.rules.push_back(AutomationRule::fromJson(element));
        } catch (...) {
            into.error = std::current_exception();
            into.errorIndex = index;
        }
    }

    /// The rules in file order; the first failure in file order is thrown as readRules throws it.
    std::vector<AutomationRule> rules() {
        qsizetype before = 0;
        size_t total = 0;
        for (const Run& run : m_runs) {
            if (run.error) {
                readAtIndex(before + run.errorIndex, [&] { std::rethrow_exception(run.error); });
            }
            before += run.count;
            total += run.rules.size();
        }
        std::vector<AutomationRule> rules;
        rules.reserve(total);
        for (Run& run : m_runs) {
            std::move(run.rules.begin(), run.rules.end(), std::back_inserter(rules));
            std::vector<AutomationRule>().swap(run.rules);
        }
        return rules;
    }

private:
    // Each on a cache line of its own: the runs are decoded on several threads at once.
    struct alignas(64) Run {
        std::vector<AutomationRule> rules;
        qsizetype count = 0;
        std::exception_ptr error;
        qsizetype errorIndex = 0;
    };
    std::vector<Run> m_runs;
};

// The rules of a parsed text are read on several threads; a completion, which may not be safe
// to call on several at once, keeps them on this one.
std::vector<AutomationRule> readRules(const JsonRef& value, const RuleInstanceCompletion& complete,
                                      HandedRules* handed) {
    if (value.elementsHandedOver()) {
        return handed->rules();
    }
    if (complete) {
        return readArray<AutomationRule>(
            value, [&](const JsonRef& element) { return AutomationRule::fromJson(element, complete); });
    }
    const JsonArrayRef elements = arrayFromJson(value);
    std::vector<JsonRef> refs;
    refs.reserve(size_t(elements.size()));
    for (qsizetype i = 0; i < elements.size(); ++i) {
        refs.push_back(elements.at(i));
    }
    std::vector<AutomationRule> rules(refs.size());
    inRuns(qsizetype(refs.size()), [&](int, qsizetype begin, qsizetype end, FirstFailure& failures) {
        for (qsizetype i = begin; i < end && !failures.before(i); ++i) {
            try {
                rules[size_t(i)] =
                    readAtIndex(i, [&] { return AutomationRule::fromJson(refs[size_t(i)], complete); });
            } catch (...) {
                failures.record(i, std::current_exception());
                return;
            }
        }
    });
    return rules;
}

template <typename Json>
RuleFile fileFrom(const Json& root, const RuleInstanceCompletion& complete, HandedRules* handed = nullptr) {
    return decoded([&] {
        const BasicJsonObjectReader<Json> reader(root);
        RuleFile file;
        file.schemaVersion = reader.read(QStringLiteral("schemaVersion"), integerFromJson);
        file.rules = reader.read(QStringLiteral("rules"),
                                 [&](const auto& member) { return readRules(member, complete, handed); });
        file.groups = reader.read(QStringLiteral("groups"), [](const auto& member) {
            return readArray<RuleGroup>(member,
                                        [](const auto& element) { return RuleGroup::fromJson(element); });
        });
        return file;
    });
}

// Reads the text once into nodes and hands `read` its top-level object; a text longer than
// kRuleTextLengthLimit is refused (JsonTextTooLongError) before it is decoded, and so is one of
// more values than ruleDocumentValueLimit gives for its size (JsonTooManyValuesError). A text the
// reader refuses as malformed goes to QJsonDocument, so that the parse error and its offset are
// reported in its words; were the two ever to disagree on a text, it is still read as
// QJsonDocument reads it.
template <typename Read>
auto withRootObject(const QByteArray& bytes, Read&& read, JsonElementSink* sink = nullptr) {
    if (const std::optional<ParsedJson> json =
            ParsedJson::parse(bytes, sink, kRuleTextLengthLimit, ruleDocumentValueLimit(bytes.size()))) {
        const JsonRef root = json->root();
        if (!root.isObject()) {
            throw notAnObject();
        }
        return read(root);
    }
    return read(QJsonValue(parseObject(bytes)));
}

// The document written straight into text, members in code-point order: the same bytes as
// writing its JSON object tree, without building the tree.
void writeDictionary(JsonTextWriter& out, const RuleComponentValue::Dictionary& entries);

void writeValue(JsonTextWriter& out, const RuleComponentValue& value) {
    out.beginObject();
    out.key(QLatin1String("type"));
    out.string(value.typeName());
    if (value.isNull()) {
        out.endObject();
        return;
    }
    out.key(QLatin1String("value"));
    switch (value.type()) {
    case RuleComponentValue::ValueType::application: {
        const RuleApplicationReference& reference = *value.asApplication();
        out.beginObject();
        if (reference.bundleIdentifier) {
            out.key(QLatin1String("bundleIdentifier"));
            out.string(*reference.bundleIdentifier);
        }
        if (reference.name) {
            out.key(QLatin1String("name"));
            out.string(*reference.name);
        }
        if (reference.path) {
            out.key(QLatin1String("path"));
            out.string(*reference.path);
        }
        out.endObject();
        break;
    }
    case RuleComponentValue::ValueType::array:
        out.beginArray();
        for (const RuleComponentValue& element : *value.asArray()) {
            writeValue(out, element);
        }
        out.endArray();
        break;
    case RuleComponentValue::ValueType::boolean:
        out.boolean(*value.asBoolean());
        break;
    case RuleComponentValue::ValueType::integer:
        out.integer(*value.asInteger());
        break;
    case RuleComponentValue::ValueType::number:
        out.number(*value.asNumber());
        break;
    case RuleComponentValue::ValueType::string:
        out.string(*value.asString());
        break;
    case RuleComponentValue::ValueType::stringList:
        out.beginArray();
        for (const QString& text : *value.asStringList()) {
            out.string(text);
        }
        out.endArray();
        break;
    case RuleComponentValue::ValueType::date:
        out.string(dateTimeChars(*value.asDate()).view());
        break;
    case RuleComponentValue::ValueType::time:
        out.string(dateTimeChars(*value.asTime()).view());
        break;
    case RuleComponentValue::ValueType::dictionary:
        writeDictionary(out, *value.asDictionary());
        break;
    case RuleComponentValue::ValueType::null:
        break;
    }
    out.endObject();
}

bool hasSurrogate(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar unit) { return unit.unicode() >= 0xD800; });
}

void writeDictionary(JsonTextWriter& out, const RuleComponentValue::Dictionary& entries) {
    out.beginObject();
    // A dictionary orders keys by UTF-16 unit, which differs from code-point order only from the
    // surrogates on.
    if (std::none_of(entries.begin(), entries.end(),
                     [](const auto& entry) { return hasSurrogate(entry.first); })) {
        for (const auto& [key, entry] : entries) {
            out.key(key);
            writeValue(out, entry);
        }
    } else {
        std::vector<const RuleComponentValue::Dictionary::value_type*> sorted;
        sorted.reserve(entries.size());
        for (const auto& entry : entries) {
            sorted.push_back(&entry);
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto* left, const auto* right) {
            return codePointLess(left->first, right->first);
        });
        for (const auto* entry : sorted) {
            out.key(entry->first);
            writeValue(out, entry->second);
        }
    }
    out.endObject();
}

void writeNode(JsonTextWriter& out, const RuleNode& node, int level) {
    if (level > kRuleMaximumNodeLevels) {
        throw RuleCodedError(
            QStringLiteral("rule_tree_too_deep"),
            QStringLiteral("A rule may nest at most %1 nodes deep.").arg(kRuleMaximumNodeLevels));
    }
    out.beginObject();
    if (!node.children.empty()) {
        out.key(QLatin1String("children"));
        out.beginArray();
        for (const RuleNode& child : node.children) {
            writeNode(out, child, level + 1);
        }
        out.endArray();
    }
    if (node.conditionMatchMode == RuleConditionMatchMode::or_) {
        out.key(QLatin1String("conditionMatchMode"));
        out.string(storedString(node.conditionMatchMode));
    }
    out.key(QLatin1String("id"));
    out.string(uuidChars(node.id).view());
    out.key(QLatin1String("instances"));
    out.beginArray();
    for (const RuleComponentInstance& instance : node.instances) {
        out.beginObject();
        out.key(QLatin1String("configuration"));
        out.beginObject();
        out.key(QLatin1String("values"));
        writeDictionary(out, instance.configuration.values);
        out.endObject();
        out.key(QLatin1String("id"));
        out.string(uuidChars(instance.id).view());
        out.key(QLatin1String("key"));
        out.string(instance.key.rawValue());
        out.endObject();
    }
    out.endArray();
    out.key(QLatin1String("kind"));
    out.string(storedString(node.kind));
    out.key(QLatin1String("title"));
    out.string(node.title);
    out.endObject();
}

void writeRule(JsonTextWriter& out, const AutomationRule& rule) {
    out.beginObject();
    out.key(QLatin1String("id"));
    out.string(uuidChars(rule.id).view());
    out.key(QLatin1String("isEnabled"));
    out.boolean(rule.isEnabled);
    out.key(QLatin1String("metadata"));
    out.beginObject();
    out.key(QLatin1String("createdAt"));
    out.string(dateTimeChars(rule.metadata.createdAt).view());
    if (rule.metadata.groupID) {
        out.key(QLatin1String("groupID"));
        out.string(uuidChars(*rule.metadata.groupID).view());
    }
    if (rule.metadata.groupOrder) {
        out.key(QLatin1String("groupOrder"));
        out.number(*rule.metadata.groupOrder);
    }
    if (rule.metadata.rootOrder) {
        out.key(QLatin1String("rootOrder"));
        out.number(*rule.metadata.rootOrder);
    }
    out.key(QLatin1String("updatedAt"));
    out.string(dateTimeChars(rule.metadata.updatedAt).view());
    out.endObject();
    out.key(QLatin1String("notificationBehavior"));
    out.string(storedString(rule.notificationBehavior));
    out.key(QLatin1String("ruleData"));
    writeNode(out, rule.ruleData, 1);
    out.key(QLatin1String("startBehavior"));
    out.string(storedString(rule.startBehavior));
    out.key(QLatin1String("title"));
    out.string(rule.title);
    out.endObject();
}

void writeGroup(JsonTextWriter& out, const RuleGroup& group) {
    out.beginObject();
    out.key(QLatin1String("id"));
    out.string(uuidChars(group.id).view());
    out.key(QLatin1String("metadata"));
    out.beginObject();
    out.key(QLatin1String("createdAt"));
    out.string(dateTimeChars(group.metadata.createdAt).view());
    out.key(QLatin1String("rootOrder"));
    out.number(group.metadata.rootOrder);
    out.key(QLatin1String("updatedAt"));
    out.string(dateTimeChars(group.metadata.updatedAt).view());
    out.endObject();
    out.key(QLatin1String("title"));
    out.string(group.title);
    out.endObject();
}

// A rule of the usual shape takes a few kilobytes; reserving ahead spares most regrowth.
constexpr qsizetype kExpectedBytesPerRule = 8000;

void writeFileText(JsonTextWriter& out, const RuleFile& file) {
    out.beginObject();
    out.key(QLatin1String("groups"));
    out.beginArray();
    for (const RuleGroup& group : file.groups) {
        writeGroup(out, group);
    }
    out.endArray();
    out.key(QLatin1String("rules"));
    out.beginArray();
    for (const AutomationRule& rule : file.rules) {
        writeRule(out, rule);
    }
    out.endArray();
    out.key(QLatin1String("schemaVersion"));
    out.integer(file.schemaVersion);
    out.endObject();
}

QByteArray writeFileText(const RuleFile& file) {
    JsonTextWriter out(JsonLayout::Pretty, 64 + kExpectedBytesPerRule * qsizetype(file.rules.size()));
    out.limitTexts(kRuleTextLengthLimit);
    writeFileText(out, file);
    return out.take();
}

QJsonObject fileObject(const RuleFile& file) {
    QJsonArray ruleArray;
    for (const AutomationRule& rule : file.rules) {
        ruleArray.append(rule.toJson());
    }
    QJsonArray groupArray;
    for (const RuleGroup& group : file.groups) {
        groupArray.append(group.toJson());
    }
    return QJsonObject{
        {QStringLiteral("schemaVersion"), file.schemaVersion},
        {QStringLiteral("rules"), ruleArray},
        {QStringLiteral("groups"), groupArray},
    };
}

} // namespace

RuleFileHeader RuleFileHeader::fromJson(const QByteArray& bytes) {
    return {withRootObject(bytes, [](const auto& root) { return schemaVersionOf(root); })};
}

QByteArray RuleFile::toJson() const {
    try {
        return writeFileText(*this);
    } catch (const RuleCodedError&) {
        // Through the object tree, the document's first problem is the one always reported.
        return mivo::writeJson(fileObject(*this), JsonLayout::Pretty, kRuleTextLengthLimit);
    }
}

void RuleFile::writeJson(qsizetype blockBytes, std::function<void(QByteArrayView)> sink) const {
    // What the sink throws passes through as it is, never taken for a problem of the document.
    struct SinkFailed {};
    std::exception_ptr sinkError;
    const auto handOn = [&](QByteArrayView block) {
        try {
            sink(block);
        } catch (...) {
            sinkError = std::current_exception();
            throw SinkFailed{};
        }
    };
    try {
        JsonTextWriter out(JsonLayout::Pretty, blockBytes, handOn);
        out.limitTexts(kRuleTextLengthLimit);
        writeFileText(out, *this);
        out.finish();
    } catch (const SinkFailed&) {
        std::rethrow_exception(sinkError);
    } catch (const RuleCodedError&) {
        // The error toJson reports, which is the first one through the object tree.
        mivo::writeJson(fileObject(*this), JsonLayout::Pretty, kRuleTextLengthLimit);
        throw;
    }
}

RuleFile RuleFile::fromJson(const QByteArray& bytes, const RuleInstanceCompletion& complete) {
    // A completion keeps the rules on this thread, so they are not handed over.
    HandedRules handed;
    return withRootObject(
        bytes, [&](const auto& root) { return fileFrom(root, complete, &handed); },
        complete ? nullptr : &handed);
}

RuleFile RuleFile::fromSupportedJson(const QByteArray& bytes, const RuleInstanceCompletion& complete) {
    HandedRules handed;
    return withRootObject(
        bytes,
        [&](const auto& root) {
            if (const qint64 version = schemaVersionOf(root); version != kSupportedSchemaVersion) {
                throw RuleRepositoryError::unsupportedSchemaVersion(version);
            }
            return fileFrom(root, complete, &handed);
        },
        complete ? nullptr : &handed);
}

AutomationRule RuleFile::ruleFromJson(const QByteArray& bytes) {
    try {
        return withRootObject(
            bytes, [](const auto& root) { return decoded([&] { return AutomationRule::fromJson(root); }); });
    } catch (const JsonTextTooLongError& error) {
        throw RuleRepositoryError::invalidRuleFile(error.message());
    } catch (const JsonTooManyValuesError& error) {
        throw RuleRepositoryError::invalidRuleFile(error.message());
    }
}

RuleFile RuleFile::fromJsonDocument(const QByteArray& bytes, const RuleInstanceCompletion& complete) {
    return fileFrom(QJsonValue(parseObject(bytes)), complete);
}

void RuleFile::validate(qint64 schemaVersion, const std::vector<AutomationRule>& rules,
                        const std::vector<RuleGroup>& groups) {
    if (schemaVersion != kSupportedSchemaVersion) {
        throw RuleRepositoryError::unsupportedSchemaVersion(schemaVersion);
    }
    UuidSet groupIDs;
    for (const RuleGroup& group : groups) {
        if (groupIDs.contains(group.id)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Duplicate group id %1.").arg(uuidText(group.id)));
        }
        groupIDs.insert(group.id);
    }
    // Each rule's own checks run on several threads; the first rule that fails them throws
    // when the pass below reaches it, after the checks of the rules before it.
    std::vector<std::exception_ptr> ownFailures(rules.size());
    try {
        inRuns(qsizetype(rules.size()), [&](int, qsizetype begin, qsizetype end, FirstFailure& failures) {
            for (qsizetype i = begin; i < end; ++i) {
                try {
                    validateRule(rules[size_t(i)]);
                } catch (...) {
                    ownFailures[size_t(i)] = std::current_exception();
                    failures.record(i, ownFailures[size_t(i)]);
                    return;
                }
            }
        });
    } catch (...) {
        // Thrown in order below.
    }
    UuidSet ruleIDs;
    ruleIDs.reserve(qsizetype(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i) {
        const AutomationRule& rule = rules[i];
        if (ruleIDs.contains(rule.id)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Duplicate rule id %1.").arg(uuidText(rule.id)));
        }
        ruleIDs.insert(rule.id);
        if (rule.metadata.groupID && !groupIDs.contains(*rule.metadata.groupID)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Rule %1 references missing group %2.")
                    .arg(uuidText(rule.id), uuidText(*rule.metadata.groupID)));
        }
        if (ownFailures[i]) {
            std::rethrow_exception(ownFailures[i]);
        }
    }
}

void RuleFile::validateRule(const AutomationRule& rule) {
    checkRoot(rule);
    UuidSet nodeIDs;
    validateNodes(rule.ruleData, rule, nodeIDs);
}

void RuleFile::validateNodes(const RuleNode& node, const AutomationRule& rule, UuidSet& seenNodeIDs) {
    // Depth first without recursion: a node is checked before its children, and each child's
    // kind just before that child is visited, so the first problem met is the one reported.
    struct Pending {
        const RuleNode* node;
        const RuleNode* parent;
    };
    std::vector<Pending> pending{{&node, nullptr}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.parent && !isAllowedChild(next.parent->kind, next.node->kind)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Rule %1 has an invalid %2 child under %3.")
                    .arg(uuidText(rule.id), storedString(next.node->kind), storedString(next.parent->kind)));
        }
        if (seenNodeIDs.contains(next.node->id)) {
            throw RuleRepositoryError::invalidRuleFile(QStringLiteral("Rule %1 has duplicate node id %2.")
                                                           .arg(uuidText(rule.id), uuidText(next.node->id)));
        }
        seenNodeIDs.insert(next.node->id);
        for (auto child = next.node->children.rbegin(); child != next.node->children.rend(); ++child) {
            pending.push_back({&*child, next.node});
        }
    }
}

} // namespace mivo
