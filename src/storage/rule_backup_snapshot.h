#pragma once

#include "storage/rule_backup_tier.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mivo {

/// Whether a restore point can be restored; `reason` says why not.
struct RuleBackupValidation {
    enum class State { invalid, valid };

    State state = State::valid;
    QString reason;

    static RuleBackupValidation valid() { return {}; }
    static RuleBackupValidation invalid(QString reason) { return {State::invalid, std::move(reason)}; }
    bool isValid() const { return state == State::valid; }

    friend bool operator==(const RuleBackupValidation&, const RuleBackupValidation&) = default;
};

/// One restore point as the settings screen lists it: the rules file itself or one backup.
struct RuleBackupSnapshot {
    /// The tier's raw value, ":" and the file name ("latest:rules.backup.1.json"). It names a
    /// file, not a content: the latest slots shift with every save.
    QString id;
    RuleBackupTier tier = RuleBackupTier::current;
    /// The file's modification time; distantPast() when it cannot be read.
    QDateTime createdAt;
    /// 0 when it cannot be read.
    qint64 byteCount = 0;
    /// Empty when the file is not valid.
    QStringList ruleTitles;
    QStringList groupTitles;
    RuleBackupValidation validation;
    /// The file holds exactly the rules file's document.
    bool matchesCurrentRules = false;

    friend bool operator==(const RuleBackupSnapshot&, const RuleBackupSnapshot&) = default;
};

} // namespace mivo
