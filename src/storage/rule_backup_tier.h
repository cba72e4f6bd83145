#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// Where a restore point lives, in the order the settings screen lists them. `current` is the
/// rules file itself; every other tier is a folder in "Rules/Backups".
enum class RuleBackupTier { current, latest, minutes, hourly, daily, weekly, monthly, beforeRestore };

/// Every tier, in declaration order.
const QList<RuleBackupTier>& allRuleBackupTiers();
/// "current", "latest", ..., "beforeRestore".
QString ruleBackupTierRawValue(RuleBackupTier tier);
/// Exact, case-sensitive; any other text gives no tier.
std::optional<RuleBackupTier> ruleBackupTierFromRawValue(const QString& text);
/// "Latest", "Minutes", "Hourly", "Daily", "Weekly", "Monthly", "Before Restore"; empty for
/// `current`.
QString ruleBackupTierFolderName(RuleBackupTier tier);
/// How many files a tier keeps: 5 numbered latest slots (plus the unnumbered copy), 60
/// minutes, 24 hours, 7 days, 4 weeks, 6 months, 5 before-restore copies; 1 for `current`.
int ruleBackupTierLimit(RuleBackupTier tier);

} // namespace mivo
