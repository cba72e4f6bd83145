#include "storage/rule_file_recovery.h"

#include "model/document/rule_repository_error.h"
#include "platform/uuid_key.h"
#include "storage/file_operations.h"
#include "storage/linked_file.h"
#include "storage/rule_backups.h"
#include "storage/rule_file_coding.h"
#include "storage/storage_file_error.h"
#include "storage/storage_logging.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace mivo {

namespace {

/// Whether the rules file still holds exactly the damaged bytes; throws when not, so that a
/// file written meanwhile by someone else is never replaced.
void requireUnchanged(const QString& rulesFile, const QByteArray& damaged) {
    QByteArray now;
    try {
        now = readRuleFileBytes(rulesFile);
    } catch (const RuleCodedError&) {
        throw RuleRepositoryError::primaryChangedDuringRecovery();
    }
    if (now != damaged) {
        throw RuleRepositoryError::primaryChangedDuringRecovery();
    }
}

} // namespace

QString quarantineRuleFile(const QByteArray& bytes, const QString& rulesFile, const QDateTime& now) {
    const QFileInfo info(rulesFile);
    const QString name = info.completeBaseName() + QLatin1String(".corrupt-") + fileNameTimestamp(now) +
                         QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QLatin1String(".json");
    writeFileAtomically(info.absolutePath() + QLatin1Char('/') + name, bytes, std::nullopt,
                        FileAccess::ownerOnly);
    return name;
}

std::optional<RuleLoadResult> recoverFromBackups(const QByteArray& damaged, const QString& rulesFile,
                                                 const QDateTime& now) {
    for (const RuleBackupSource& candidate : recoveryCandidates(rulesFile)) {
        if (!fileExists(candidate.path)) {
            continue;
        }
        QByteArray bytes;
        RuleFile file;
        try {
            bytes = readRuleFileBytes(candidate.path);
            file = decodeValidatedRules(bytes);
        } catch (const RuleCodedError&) {
            continue;
        }
        requireUnchanged(rulesFile, damaged);
        RuleRecoveryReport report;
        report.method = RuleRecoveryReport::Method::restoredFromBackup;
        report.backupTier = candidate.tier;
        report.backupFileName = QFileInfo(candidate.path).fileName();
        try {
            report.quarantineFileName = quarantineRuleFile(damaged, rulesFile, now);
        } catch (const StorageFileError& error) {
            qCWarning(lcStorage) << "Could not quarantine the damaged rules file:" << error.message();
            continue;
        }
        try {
            writeFileAtomically(linkedFileTarget(rulesFile), bytes, std::nullopt, FileAccess::ownerOnly);
        } catch (const StorageFileError& error) {
            qCWarning(lcStorage) << "Could not put a backup in place of the damaged rules file:"
                                 << error.message();
            continue;
        }
        return RuleLoadResult{std::move(file), std::move(report)};
    }
    return std::nullopt;
}

std::optional<RuleLoadResult> repairRuleFile(const QByteArray& damaged, const QString& rulesFile,
                                             const QDateTime& now) {
    const RuleFile decoded = RuleFile::fromJson(damaged);
    if (decoded.schemaVersion != RuleFile::kSupportedSchemaVersion) {
        return std::nullopt;
    }
    RuleRecoveryReport report;
    report.method = RuleRecoveryReport::Method::repaired;

    RuleFile repaired;
    UuidSet groupIDs;
    for (const RuleGroup& group : decoded.groups) {
        if (groupIDs.contains(group.id)) {
            report.droppedGroups.push_back({group.id, group.title});
            continue;
        }
        groupIDs.insert(group.id);
        repaired.groups.push_back(group);
    }
    UuidSet ruleIDs;
    for (const AutomationRule& original : decoded.rules) {
        if (ruleIDs.contains(original.id)) {
            report.droppedRules.push_back({original.id, original.title});
            continue;
        }
        ruleIDs.insert(original.id);
        AutomationRule rule = original;
        if (rule.metadata.groupID && !groupIDs.contains(*rule.metadata.groupID)) {
            rule.metadata.groupID.reset();
            rule.metadata.groupOrder.reset();
        }
        try {
            RuleFile::validateRule(rule);
        } catch (const RuleRepositoryError&) {
            report.droppedRules.push_back({rule.id, rule.title});
            continue;
        }
        repaired.rules.push_back(std::move(rule));
    }
    if (repaired.rules.empty() && repaired.groups.empty()) {
        return std::nullopt;
    }
    repaired.validate();
    const QByteArray encoded = encodeRuleFile(repaired);

    requireUnchanged(rulesFile, damaged);
    report.quarantineFileName = quarantineRuleFile(damaged, rulesFile, now);
    writeFileAtomically(linkedFileTarget(rulesFile), encoded, std::nullopt, FileAccess::ownerOnly);
    return RuleLoadResult{std::move(repaired), std::move(report)};
}

} // namespace mivo
