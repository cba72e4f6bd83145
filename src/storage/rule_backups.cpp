#include "storage/rule_backups.h"

#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QFileInfo>
#include <algorithm>

namespace mivo {

namespace {

constexpr int kLatestSlots = 5;

QString infix(RuleBackupTier tier) {
    switch (tier) {
    case RuleBackupTier::current:
        return QStringLiteral(".");
    case RuleBackupTier::latest:
        return QStringLiteral(".backup.");
    case RuleBackupTier::minutes:
        return QStringLiteral(".minute.");
    case RuleBackupTier::hourly:
        return QStringLiteral(".hourly.");
    case RuleBackupTier::daily:
        return QStringLiteral(".daily.");
    case RuleBackupTier::weekly:
        return QStringLiteral(".weekly.");
    case RuleBackupTier::monthly:
        return QStringLiteral(".monthly.");
    case RuleBackupTier::beforeRestore:
        return QStringLiteral(".before-restore.");
    }
    return {};
}

QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

QString stamp(RuleBackupTier tier, const RuleBackupCalendar::Components& c) {
    const QString dash = QStringLiteral("-");
    switch (tier) {
    case RuleBackupTier::minutes:
        return padded(c.year, 4) + dash + padded(c.month, 2) + dash + padded(c.day, 2) + dash +
               padded(c.hour, 2) + dash + padded(c.minute, 2);
    case RuleBackupTier::hourly:
        return padded(c.year, 4) + dash + padded(c.month, 2) + dash + padded(c.day, 2) + dash +
               padded(c.hour, 2);
    case RuleBackupTier::daily:
        return padded(c.year, 4) + dash + padded(c.month, 2) + dash + padded(c.day, 2);
    case RuleBackupTier::weekly:
        return padded(c.weekYear, 4) + QStringLiteral("-W") + padded(c.week, 2);
    case RuleBackupTier::monthly:
        return padded(c.year, 4) + dash + padded(c.month, 2);
    default:
        return {};
    }
}

bool sameHour(const RuleBackupCalendar::Components& a, const RuleBackupCalendar::Components& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour;
}

bool sameDay(const RuleBackupCalendar::Components& a, const RuleBackupCalendar::Components& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

QString inFolder(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

void appendTier(std::vector<RuleBackupSource>& sources, const QString& rulesFile, RuleBackupTier tier) {
    const QString folder = ruleBackupTierFolder(rulesFile, tier);
    for (const QString& name : listTierBackups(folder, ruleBackupTierPrefix(rulesFile, tier))) {
        sources.push_back({tier, inFolder(folder, name)});
    }
}

const QList<RuleBackupTier>& timedTiers() {
    static const QList<RuleBackupTier> tiers{RuleBackupTier::minutes, RuleBackupTier::hourly,
                                             RuleBackupTier::daily, RuleBackupTier::weekly,
                                             RuleBackupTier::monthly};
    return tiers;
}

} // namespace

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

QString fileNameTimestamp(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss")) + QLatin1Char('Z');
}

QString ruleBackupStem(const QString& rulesFile) { return QFileInfo(rulesFile).completeBaseName(); }

QString ruleBackupsFolder(const QString& rulesFile) {
    return QFileInfo(rulesFile).absolutePath() + QLatin1String("/Backups");
}

QString ruleBackupTierFolder(const QString& rulesFile, RuleBackupTier tier) {
    if (tier == RuleBackupTier::current) {
        return QFileInfo(rulesFile).absolutePath();
    }
    return inFolder(ruleBackupsFolder(rulesFile), ruleBackupTierFolderName(tier));
}

QString ruleBackupTierPrefix(const QString& rulesFile, RuleBackupTier tier) {
    return ruleBackupStem(rulesFile) + infix(tier);
}

QString latestBackupPath(const QString& rulesFile, int slot) {
    return inFolder(ruleBackupTierFolder(rulesFile, RuleBackupTier::latest),
                    latestBackupFileNames(rulesFile).at(slot - 1));
}

QString unnumberedLatestBackupPath(const QString& rulesFile) {
    return inFolder(ruleBackupTierFolder(rulesFile, RuleBackupTier::latest),
                    latestBackupFileNames(rulesFile).last());
}

QStringList latestBackupFileNames(const QString& rulesFile) {
    const QString prefix = ruleBackupTierPrefix(rulesFile, RuleBackupTier::latest);
    QStringList names;
    for (int slot = 1; slot <= kLatestSlots; ++slot) {
        names.append(prefix + QString::number(slot) + QLatin1String(".json"));
    }
    names.append(ruleBackupStem(rulesFile) + QLatin1String(".backup.json"));
    return names;
}

QString timedBackupPath(const QString& rulesFile, RuleBackupTier tier, const RuleBackupCalendar& calendar,
                        const QDateTime& moment) {
    return inFolder(ruleBackupTierFolder(rulesFile, tier), ruleBackupTierPrefix(rulesFile, tier) +
                                                               stamp(tier, calendar.components(moment)) +
                                                               QLatin1String(".json"));
}

QString beforeRestoreBackupPath(const QString& rulesFile, const QDateTime& now, const QUuid& id) {
    return inFolder(ruleBackupTierFolder(rulesFile, RuleBackupTier::beforeRestore),
                    ruleBackupTierPrefix(rulesFile, RuleBackupTier::beforeRestore) + fileNameTimestamp(now) +
                        QLatin1Char('-') + id.toString(QUuid::WithoutBraces).toUpper() +
                        QLatin1String(".json"));
}

QStringList listTierBackups(const QString& folder, const QString& prefix) {
    QStringList names;
    for (const QString& name : listFolder(folder)) {
        if (name.startsWith(prefix) && QFileInfo(name).suffix() == QLatin1String("json")) {
            names.append(name);
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    return names;
}

void pruneBackupTier(const QString& rulesFile, RuleBackupTier tier) {
    const QString folder = ruleBackupTierFolder(rulesFile, tier);
    const QStringList names = listTierBackups(folder, ruleBackupTierPrefix(rulesFile, tier));
    for (qsizetype i = ruleBackupTierLimit(tier); i < names.size(); ++i) {
        removeEntry(inFolder(folder, names.at(i)));
    }
}

std::vector<RuleBackupSource> listBackupSources(const QString& rulesFile) {
    std::vector<RuleBackupSource> sources;
    if (fileExists(rulesFile)) {
        sources.push_back({RuleBackupTier::current, rulesFile});
    }
    for (int slot = 1; slot <= kLatestSlots; ++slot) {
        const QString path = latestBackupPath(rulesFile, slot);
        if (fileExists(path)) {
            sources.push_back({RuleBackupTier::latest, path});
        }
    }
    for (RuleBackupTier tier : timedTiers()) {
        appendTier(sources, rulesFile, tier);
    }
    appendTier(sources, rulesFile, RuleBackupTier::beforeRestore);
    return sources;
}

std::vector<RuleBackupSource> recoveryCandidates(const QString& rulesFile) {
    std::vector<RuleBackupSource> candidates;
    const QStringList latestNames = latestBackupFileNames(rulesFile);
    for (const QString& name : latestNames) {
        candidates.push_back({RuleBackupTier::latest,
                              inFolder(ruleBackupTierFolder(rulesFile, RuleBackupTier::latest), name)});
    }
    for (const QString& name : latestNames) {
        candidates.push_back({RuleBackupTier::latest, inFolder(ruleBackupsFolder(rulesFile), name)});
    }
    std::vector<RuleBackupSource> timed;
    try {
        for (RuleBackupTier tier : timedTiers()) {
            appendTier(timed, rulesFile, tier);
        }
    } catch (const StorageFileError&) {
        return candidates;
    }
    std::vector<std::pair<QDateTime, RuleBackupSource>> dated;
    dated.reserve(timed.size());
    for (RuleBackupSource& source : timed) {
        dated.emplace_back(backupModificationDate(source.path), std::move(source));
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [date, source] : dated) {
        candidates.push_back(std::move(source));
    }
    return candidates;
}

QDateTime backupModificationDate(const QString& path) {
    try {
        return readFileAttributes(path).modifiedAt;
    } catch (const StorageFileError&) {
        return distantPast();
    }
}

void rotateTimedBackups(const QString& rulesFile, const QDateTime& now, const RuleBackupCalendar& calendar,
                        RulesFileBackup backup) {
    // Stamped with when the content was saved, not with when it is backed up.
    const QDateTime savedAt = readFileAttributes(rulesFile).modifiedAt;
    const RuleBackupCalendar::Components saved = calendar.components(savedAt);
    const RuleBackupCalendar::Components current = calendar.components(now);

    // The first copy of this content is a real one; the other tiers get further names for it.
    QString copied;
    const auto backUp = [&](const QString& destination) {
        if (!copied.isEmpty() && fileExists(copied)) {
            linkFileOver(copied, destination, FileAccess::ownerOnly);
        } else if (backup == RulesFileBackup::link) {
            linkFileOver(rulesFile, destination, FileAccess::ownerOnly);
        } else {
            copyFileOver(rulesFile, destination, FileAccess::ownerOnly);
        }
        copied = destination;
    };
    const QString minute = timedBackupPath(rulesFile, RuleBackupTier::minutes, calendar, savedAt);
    if (!fileExists(minute)) {
        backUp(minute);
        pruneBackupTier(rulesFile, RuleBackupTier::minutes);
    }
    if (!sameHour(saved, current)) {
        backUp(timedBackupPath(rulesFile, RuleBackupTier::hourly, calendar, savedAt));
        pruneBackupTier(rulesFile, RuleBackupTier::hourly);
    }
    if (sameDay(saved, current)) {
        return;
    }
    for (RuleBackupTier tier : {RuleBackupTier::daily, RuleBackupTier::weekly, RuleBackupTier::monthly}) {
        backUp(timedBackupPath(rulesFile, tier, calendar, savedAt));
    }
    for (RuleBackupTier tier : {RuleBackupTier::daily, RuleBackupTier::weekly, RuleBackupTier::monthly}) {
        pruneBackupTier(rulesFile, tier);
    }
}

void rotateLatestBackups(const QString& rulesFile, RulesFileBackup backup) {
    if (!fileExists(rulesFile)) {
        return;
    }
    if (fileExists(latestBackupPath(rulesFile, kLatestSlots))) {
        removeEntry(latestBackupPath(rulesFile, kLatestSlots));
    }
    for (int slot = kLatestSlots - 1; slot >= 1; --slot) {
        if (fileExists(latestBackupPath(rulesFile, slot))) {
            moveFile(latestBackupPath(rulesFile, slot), latestBackupPath(rulesFile, slot + 1));
        }
    }
    if (backup == RulesFileBackup::link) {
        linkFile(rulesFile, latestBackupPath(rulesFile, 1), FileAccess::ownerOnly);
    } else {
        copyFile(rulesFile, latestBackupPath(rulesFile, 1), FileAccess::ownerOnly);
    }
    const QString unnumbered = unnumberedLatestBackupPath(rulesFile);
    if (fileExists(unnumbered)) {
        removeEntry(unnumbered);
    }
    linkFile(latestBackupPath(rulesFile, 1), unnumbered, FileAccess::ownerOnly);
}

} // namespace mivo
