#pragma once

#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mivo {

/// One entry of the restore-point menu: an item (a restore point, or the present rules) or a
/// submenu of entries.
struct RuleBackupMenuEntry {
    enum class Kind { item, submenu };

    Kind kind = Kind::item;
    QString id;
    QString title;
    /// Items only: set when choosing the item selects that backup.
    std::optional<RuleBackupSnapshot> snapshot;
    /// Items only: carries the check mark.
    bool isCurrent = false;
    /// Items only: never shows in the open menu.
    bool isHidden = false;
    /// Submenus only.
    QList<RuleBackupMenuEntry> entries;

    friend bool operator==(const RuleBackupMenuEntry&, const RuleBackupMenuEntry&) = default;
};

/// The restore points of a frequent tier that fall in one hour or one day.
struct RuleBackupMenuGroup {
    /// The start of the hour or day.
    QDateTime id;
    QString title;
    QList<RuleBackupSnapshot> snapshots;
};

/// How the list of restore points becomes the backup menu: grouped by tier, the minute backups
/// by hour and the hourly ones by day, in the user's calendar and locale. Dates are formatted
/// with ICU in the calendar's time zone and locale.
namespace rule_backup_menu {

/// "Current", "Latest", "Minutes", "Hourly", "Daily", "Weekly", "Monthly", "Before Restore".
QString tierLabel(RuleBackupTier tier);
/// The abbreviated date with the short time; " (Unavailable)" after a backup that cannot be
/// restored.
QString snapshotLabel(const RuleBackupSnapshot& snapshot, const RuleBackupCalendar& calendar);
/// The long date with the standard time, for the restore confirmation.
QString confirmationDate(const QDateTime& moment, const RuleBackupCalendar& calendar);
/// The first five titles joined with ", ", then ", …" when there are more.
QString titlePreview(const QStringList& titles);

/// A backup (not the rules file) that is not invalid.
bool isRestorable(const RuleBackupSnapshot& snapshot);
/// The first snapshot of the `current` tier.
std::optional<RuleBackupSnapshot> currentRulesSnapshot(const std::vector<RuleBackupSnapshot>& snapshots);
/// The id of the first backup that holds the present rules.
std::optional<QString> matchingBackupID(const std::vector<RuleBackupSnapshot>& snapshots);
/// The matching backup, else the present rules.
std::optional<RuleBackupSnapshot> displayedSnapshot(const std::vector<RuleBackupSnapshot>& snapshots);

/// The groups of `tier` (minutes by hour, hourly by day), latest first.
QList<RuleBackupMenuGroup> groupSnapshots(const std::vector<RuleBackupSnapshot>& snapshots,
                                          RuleBackupTier tier, const RuleBackupCalendar& calendar);
/// A group's moment as seconds since 2001-01-01 00:00:00 UTC, written as a double is
/// ("787676400.0").
QString referenceDateSeconds(const QDateTime& moment);

/// The menu of a list that holds the present rules: first the hidden current item (the
/// pop-up's displayed value), then "Latest" always and every other tier that has backups.
QList<RuleBackupMenuEntry> backupMenuEntries(const std::vector<RuleBackupSnapshot>& snapshots,
                                             const RuleBackupCalendar& calendar);

} // namespace rule_backup_menu

} // namespace mivo
