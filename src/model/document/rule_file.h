#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_group.h"
#include "platform/uuid_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <vector>

namespace mivo {

/// The first thing read of a rules file: its schema version alone, so that a file of another
/// version is refused before the rest is decoded.
struct RuleFileHeader {
    qint64 schemaVersion = 0;

    /// Throws RuleRepositoryError (invalidRuleFile) for bytes that are not a JSON object with
    /// an integer "schemaVersion".
    static RuleFileHeader fromJson(const QByteArray& bytes);
};

/// The whole stored document: every rule and every group, in stored order. The sidebar's
/// order comes from the rules' and groups' orders, not from these positions.
struct RuleFile {
    static constexpr qint64 kSupportedSchemaVersion = 1;

    qint64 schemaVersion = kSupportedSchemaVersion;
    std::vector<AutomationRule> rules;
    std::vector<RuleGroup> groups;

    /// The rules file's text: pretty-printed, keys sorted, deterministic (the same document
    /// always gives the same bytes). Checks nothing; throws RuleCodedError for what cannot be
    /// written (a non-finite number, a tree or value nested too deeply, an unwritable date, a
    /// text longer than kRuleTextLengthLimit, which would not be read back).
    QByteArray toJson() const;
    /// The same text handed to `sink` as it is written, in blocks of exactly `blockBytes` bytes
    /// and a shorter last one, without holding it whole. Throws what toJson throws, and what
    /// `sink` throws; the sink may have had part of the text by then.
    void writeJson(qsizetype blockBytes, std::function<void(QByteArrayView)> sink) const;
    /// Decodes the whole document; runs no structural check. Every malformed input, nesting
    /// too deep included, throws RuleRepositoryError (invalidRuleFile) naming the key path (of
    /// the first problem in file order); a text longer than kRuleTextLengthLimit throws
    /// JsonTextTooLongError before anything is decoded. Many rules are decoded on threads of Qt's global pool
    /// as well as the calling one, unless `complete` is given.
    static RuleFile fromJson(const QByteArray& bytes, const RuleInstanceCompletion& complete = {});
    /// The header and the document from one parse: the schema version is read first, so that
    /// a document of another version fails as unsupportedSchemaVersion even when the rest
    /// would not decode; then as fromJson.
    static RuleFile fromSupportedJson(const QByteArray& bytes, const RuleInstanceCompletion& complete = {});
    /// One rule on its own (an imported rule's text), read like a rule of the file: the same
    /// reader, limits and RuleRepositoryError (invalidRuleFile) for malformed input and a text
    /// too long.
    static AutomationRule ruleFromJson(const QByteArray& bytes);
    /// As fromJson, through QJsonDocument's object tree: slower, with the same result. The tests
    /// hold the rules file's own reader to it.
    static RuleFile fromJsonDocument(const QByteArray& bytes, const RuleInstanceCompletion& complete = {});

    /// The checks JSON cannot express, first failure wins (the checks of many rules run on
    /// several threads, with the same outcome): the schema version
    /// (unsupportedSchemaVersion), then unique group ids, then for each rule: unique rule id,
    /// an existing group, a trigger root and its nodes (validateNodes). Throws
    /// RuleRepositoryError.
    static void validate(qint64 schemaVersion, const std::vector<AutomationRule>& rules,
                         const std::vector<RuleGroup>& groups);
    void validate() const { validate(schemaVersion, rules, groups); }
    /// One rule on its own: a trigger root and its nodes; no group or rule-id checks.
    static void validateRule(const AutomationRule& rule);
    /// Unique node ids (extending `seenNodeIDs`) and no trigger below `node`, depth first.
    static void validateNodes(const RuleNode& node, const AutomationRule& rule, UuidSet& seenNodeIDs);

    friend bool operator==(const RuleFile&, const RuleFile&) = default;
};

} // namespace mivo
