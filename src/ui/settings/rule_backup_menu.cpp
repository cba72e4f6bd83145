#include "ui/settings/rule_backup_menu.h"

#include "model/schema/icu_support.h"
#include "storage/rule_backup_tier.h"

#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

namespace mivo::rule_backup_menu {

namespace {

QString formatMoment(const QDateTime& moment, const RuleBackupCalendar& calendar,
                     icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    const icu::Locale locale(calendar.localeName().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
    if (!format) {
        return QLocale().toString(moment, QLocale::ShortFormat);
    }
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID().toStdString())));
    icu::UnicodeString text;
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return detail::fromIcu(text);
}

/// The start of the hour (or of the day) that holds `moment` in the calendar.
QDateTime periodStart(const QDateTime& moment, const RuleBackupCalendar& calendar, bool byHour) {
    const RuleBackupCalendar::Components parts = calendar.components(moment);
    const QTimeZone zone(calendar.timeZoneID());
    const QDateTime start(QDate(parts.year, parts.month, parts.day), QTime(byHour ? parts.hour : 0, 0),
                          zone.isValid() ? zone : QTimeZone::systemTimeZone());
    return start.isValid() ? start : moment;
}

RuleBackupMenuEntry item(QString id, QString title, std::optional<RuleBackupSnapshot> snapshot,
                         bool isCurrent, bool isHidden) {
    RuleBackupMenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.snapshot = std::move(snapshot);
    entry.isCurrent = isCurrent;
    entry.isHidden = isHidden;
    return entry;
}

RuleBackupMenuEntry submenu(QString id, QString title, QList<RuleBackupMenuEntry> entries) {
    RuleBackupMenuEntry entry;
    entry.kind = RuleBackupMenuEntry::Kind::submenu;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.entries = std::move(entries);
    return entry;
}

QList<RuleBackupMenuEntry> snapshotItems(const QList<RuleBackupSnapshot>& snapshots,
                                         const std::optional<QString>& matching,
                                         const RuleBackupCalendar& calendar) {
    QList<RuleBackupMenuEntry> items;
    for (const RuleBackupSnapshot& snapshot : snapshots) {
        const bool isCurrent = matching && *matching == snapshot.id;
        items.append(item(snapshot.id, snapshotLabel(snapshot, calendar),
                          isCurrent ? std::nullopt : std::optional(snapshot), isCurrent, false));
    }
    return items;
}

QList<RuleBackupSnapshot> ofTier(const std::vector<RuleBackupSnapshot>& snapshots, RuleBackupTier tier) {
    QList<RuleBackupSnapshot> members;
    for (const RuleBackupSnapshot& snapshot : snapshots) {
        if (snapshot.tier == tier) {
            members.append(snapshot);
        }
    }
    return members;
}

} // namespace

QString tierLabel(RuleBackupTier tier) {
    return tier == RuleBackupTier::current ? QStringLiteral("Current") : ruleBackupTierFolderName(tier);
}

QString snapshotLabel(const RuleBackupSnapshot& snapshot, const RuleBackupCalendar& calendar) {
    QString label =
        formatMoment(snapshot.createdAt, calendar, icu::DateFormat::kMedium, icu::DateFormat::kShort);
    if (snapshot.tier != RuleBackupTier::current && !snapshot.validation.isValid()) {
        label += QStringLiteral(" (Unavailable)");
    }
    return label;
}

QString confirmationDate(const QDateTime& moment, const RuleBackupCalendar& calendar) {
    return formatMoment(moment, calendar, icu::DateFormat::kLong, icu::DateFormat::kMedium);
}

QString titlePreview(const QStringList& titles) {
    QString preview = titles.mid(0, 5).join(QStringLiteral(", "));
    if (titles.size() > 5) {
        preview += QStringLiteral(", \u2026");
    }
    return preview;
}

bool isRestorable(const RuleBackupSnapshot& snapshot) {
    return snapshot.tier != RuleBackupTier::current && snapshot.validation.isValid();
}

std::optional<RuleBackupSnapshot> currentRulesSnapshot(const std::vector<RuleBackupSnapshot>& snapshots) {
    for (const RuleBackupSnapshot& snapshot : snapshots) {
        if (snapshot.tier == RuleBackupTier::current) {
            return snapshot;
        }
    }
    return std::nullopt;
}

std::optional<QString> matchingBackupID(const std::vector<RuleBackupSnapshot>& snapshots) {
    for (const RuleBackupSnapshot& snapshot : snapshots) {
        if (snapshot.tier != RuleBackupTier::current && snapshot.matchesCurrentRules) {
            return snapshot.id;
        }
    }
    return std::nullopt;
}

std::optional<RuleBackupSnapshot> displayedSnapshot(const std::vector<RuleBackupSnapshot>& snapshots) {
    if (const std::optional<QString> matching = matchingBackupID(snapshots)) {
        for (const RuleBackupSnapshot& snapshot : snapshots) {
            if (snapshot.id == *matching) {
                return snapshot;
            }
        }
    }
    return currentRulesSnapshot(snapshots);
}

QList<RuleBackupMenuGroup> groupSnapshots(const std::vector<RuleBackupSnapshot>& snapshots,
                                          RuleBackupTier tier, const RuleBackupCalendar& calendar) {
    const bool byHour = tier == RuleBackupTier::minutes;
    QList<RuleBackupMenuGroup> groups;
    for (const RuleBackupSnapshot& snapshot : ofTier(snapshots, tier)) {
        const QDateTime key = periodStart(snapshot.createdAt, calendar, byHour);
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const RuleBackupMenuGroup& group) { return group.id == key; });
        if (found == groups.end()) {
            groups.append({key,
                           formatMoment(key, calendar, icu::DateFormat::kMedium,
                                        byHour ? icu::DateFormat::kShort : icu::DateFormat::kNone),
                           {}});
            found = groups.end() - 1;
        }
        found->snapshots.append(snapshot);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RuleBackupMenuGroup& a, const RuleBackupMenuGroup& b) { return a.id > b.id; });
    return groups;
}

QString referenceDateSeconds(const QDateTime& moment) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double seconds = double(reference.msecsTo(moment)) / 1000.0;
    QString text = QString::number(seconds, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QList<RuleBackupMenuEntry> backupMenuEntries(const std::vector<RuleBackupSnapshot>& snapshots,
                                             const RuleBackupCalendar& calendar) {
    const std::optional<RuleBackupSnapshot> current = currentRulesSnapshot(snapshots);
    if (!current) {
        return {};
    }
    const std::optional<QString> matching = matchingBackupID(snapshots);
    const std::optional<RuleBackupSnapshot> displayed = displayedSnapshot(snapshots);
    QList<RuleBackupMenuEntry> entries{
        item(current->id, snapshotLabel(*displayed, calendar), std::nullopt, true, true)};
    for (const RuleBackupTier tier : allRuleBackupTiers()) {
        if (tier == RuleBackupTier::current) {
            continue;
        }
        const QList<RuleBackupSnapshot> members = ofTier(snapshots, tier);
        if (tier != RuleBackupTier::latest && members.isEmpty()) {
            continue;
        }
        QList<RuleBackupMenuEntry> children;
        switch (tier) {
        case RuleBackupTier::latest:
            if (!matching) {
                children.append(item(QStringLiteral("current-") + current->id,
                                     snapshotLabel(*current, calendar), std::nullopt, true, false));
            }
            children.append(snapshotItems(members, matching, calendar));
            break;
        case RuleBackupTier::minutes:
        case RuleBackupTier::hourly: {
            const QString prefix =
                tier == RuleBackupTier::minutes ? QStringLiteral("minutes-") : QStringLiteral("hourly-");
            for (const RuleBackupMenuGroup& group : groupSnapshots(snapshots, tier, calendar)) {
                children.append(submenu(prefix + referenceDateSeconds(group.id), group.title,
                                        snapshotItems(group.snapshots, matching, calendar)));
            }
            break;
        }
        default:
            children.append(snapshotItems(members, matching, calendar));
            break;
        }
        entries.append(submenu(ruleBackupTierRawValue(tier), tierLabel(tier), std::move(children)));
    }
    return entries;
}

} // namespace mivo::rule_backup_menu
