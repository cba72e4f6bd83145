#include "storage/rule_backup_tier.h"

namespace mivo {

const QList<RuleBackupTier>& allRuleBackupTiers() {
    static const QList<RuleBackupTier> tiers{
        RuleBackupTier::current, RuleBackupTier::latest,        RuleBackupTier::minutes,
        RuleBackupTier::hourly,  RuleBackupTier::daily,         RuleBackupTier::weekly,
        RuleBackupTier::monthly, RuleBackupTier::beforeRestore,
    };
    return tiers;
}

QString ruleBackupTierRawValue(RuleBackupTier tier) {
    switch (tier) {
    case RuleBackupTier::current:
        return QStringLiteral("current");
    case RuleBackupTier::latest:
        return QStringLiteral("latest");
    case RuleBackupTier::minutes:
        return QStringLiteral("minutes");
    case RuleBackupTier::hourly:
        return QStringLiteral("hourly");
    case RuleBackupTier::daily:
        return QStringLiteral("daily");
    case RuleBackupTier::weekly:
        return QStringLiteral("weekly");
    case RuleBackupTier::monthly:
        return QStringLiteral("monthly");
    case RuleBackupTier::beforeRestore:
        return QStringLiteral("beforeRestore");
    }
    return {};
}

std::optional<RuleBackupTier> ruleBackupTierFromRawValue(const QString& text) {
    for (RuleBackupTier tier : allRuleBackupTiers()) {
        if (ruleBackupTierRawValue(tier) == text) {
            return tier;
        }
    }
    return std::nullopt;
}

QString ruleBackupTierFolderName(RuleBackupTier tier) {
    switch (tier) {
    case RuleBackupTier::current:
        return {};
    case RuleBackupTier::latest:
        return QStringLiteral("Latest");
    case RuleBackupTier::minutes:
        return QStringLiteral("Minutes");
    case RuleBackupTier::hourly:
        return QStringLiteral("Hourly");
    case RuleBackupTier::daily:
        return QStringLiteral("Daily");
    case RuleBackupTier::weekly:
        return QStringLiteral("Weekly");
    case RuleBackupTier::monthly:
        return QStringLiteral("Monthly");
    case RuleBackupTier::beforeRestore:
        return QStringLiteral("Before Restore");
    }
    return {};
}

int ruleBackupTierLimit(RuleBackupTier tier) {
    switch (tier) {
    case RuleBackupTier::current:
        return 1;
    case RuleBackupTier::latest:
        return 5;
    case RuleBackupTier::minutes:
        return 60;
    case RuleBackupTier::hourly:
        return 24;
    case RuleBackupTier::daily:
        return 7;
    case RuleBackupTier::weekly:
        return 4;
    case RuleBackupTier::monthly:
        return 6;
    case RuleBackupTier::beforeRestore:
        return 5;
    }
    return 0;
}

} // namespace mivo
