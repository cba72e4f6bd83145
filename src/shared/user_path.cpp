#include "shared/user_path.h"

#include <QDir>
#include <pwd.h>

namespace mivo {

namespace {

/// The home folder of `user` (the current user when empty); empty when there is no such user.
QString homeOf(const QString& user) {
    if (user.isEmpty()) {
        return QDir::homePath();
    }
    const QByteArray name = user.toLocal8Bit();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_dir);
}

} // namespace

QString expandedUserPath(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'~')) {
        return trimmed;
    }
    const qsizetype slash = trimmed.indexOf(u'/');
    const QString home = homeOf(trimmed.mid(1, slash < 0 ? -1 : slash - 1));
    if (home.isEmpty()) {
        return trimmed;
    }
    return slash < 0 ? home : home + trimmed.mid(slash);
}

std::optional<QString> absoluteUserPath(const QString& text) {
    QString expanded = expandedUserPath(text);
    if (!expanded.startsWith(u'/')) {
        return std::nullopt;
    }
    return expanded;
}

} // namespace mivo
