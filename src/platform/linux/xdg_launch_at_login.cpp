#include "platform/linux/xdg_launch_at_login.h"

#include "platform/helper_files.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/rule_coded_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace mivo {

namespace {

RuleCodedError launchAtLoginError(const QString& message) {
    return RuleCodedError(QStringLiteral("launch_at_login_failed"), message);
}

/// An Exec argument quoted by the desktop entry rules where it needs it, then escaped as a
/// string value ("\\" for "\").
QString execArgument(const QString& argument) {
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-,:@");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        needsQuotes = needsQuotes || !plain.contains(c);
    }
    QString text;
    if (!needsQuotes) {
        text = argument;
    } else {
        text = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                text += u'\\';
            }
            text += c;
        }
        text += u'"';
    }
    text.replace(QStringLiteral("%"), QStringLiteral("%%"));
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return text;
}

} // namespace

XdgLaunchAtLogin::XdgLaunchAtLogin()
    : XdgLaunchAtLogin(Options{}) {}

XdgLaunchAtLogin::XdgLaunchAtLogin(Options options)
    : m_options(std::move(options)) {
    if (m_options.autostartFolder.isEmpty()) {
        m_options.autostartFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                    QStringLiteral("/autostart");
    }
}

QString XdgLaunchAtLogin::entryPath() const {
    return QDir(m_options.autostartFolder).filePath(m_options.fileName);
}

LaunchAtLogin::Status XdgLaunchAtLogin::status() const {
    const QString path = entryPath();
    if (!LinuxPermissionProbe::autostartEntryIsEnabled(path)) {
        return Status::notRegistered;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Status::notRegistered;
    }
    const auto entry = parseDesktopEntry(file.read(64 * 1024), m_options.fileName, path, {});
    if (!entry) {
        return Status::notFound;
    }
    const DesktopExecArguments exec = desktopExecArguments(*entry);
    if (exec.error || exec.arguments.isEmpty()) {
        return Status::notFound;
    }
    const QString program = exec.arguments.constFirst();
    const QString found = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(found);
    return !found.isEmpty() && info.isFile() && info.isExecutable() ? Status::enabled : Status::notFound;
}

QByteArray XdgLaunchAtLogin::entryContent(const QString& executable) {
    if (executable.contains(u'\n') || executable.contains(u'\r')) {
        throw launchAtLoginError(QStringLiteral("Mivo's location cannot be written into a login entry."));
    }
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Mivo\n"
                                  "Icon=app.mivo.Mivo\n");
    text += QStringLiteral("Exec=") + execArgument(executable) + QStringLiteral(" --autostart\n");
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QCoro::Task<void> XdgLaunchAtLogin::registerItem() {
    const QString executable = m_options.executable.isEmpty() ? commandFilePath() : m_options.executable;
    const QByteArray content = entryContent(executable);
    if (!QDir().mkpath(m_options.autostartFolder)) {
        throw launchAtLoginError(QStringLiteral("The autostart folder could not be created."));
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw launchAtLoginError(
            QStringLiteral("The login entry could not be written: %1").arg(file.errorString()));
    }
    co_return;
}

QCoro::Task<void> XdgLaunchAtLogin::unregisterItem() {
    QFile file(entryPath());
    if (file.exists() && !file.remove()) {
        throw launchAtLoginError(
            QStringLiteral("The login entry could not be removed: %1").arg(file.errorString()));
    }
    co_return;
}

} // namespace mivo
