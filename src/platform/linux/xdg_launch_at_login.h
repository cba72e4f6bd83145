#pragma once

#include "platform/launch_at_login.h"

namespace mivo {

/// Launch at login through the XDG autostart folder: the entry "app.mivo.Mivo.desktop" in
/// $XDG_CONFIG_HOME/autostart starts this executable with "--autostart". An entry that is
/// hidden or switched off counts as not registered; one whose program is gone as not found.
/// Nothing asks for approval. Main thread; the entry is a few hundred bytes.
class XdgLaunchAtLogin final : public LaunchAtLogin {
public:
    struct Options {
        /// Empty: $XDG_CONFIG_HOME/autostart.
        QString autostartFolder;
        QString fileName = QStringLiteral("app.mivo.Mivo.desktop");
        /// Empty: this process's executable.
        QString executable;
    };

    XdgLaunchAtLogin();
    explicit XdgLaunchAtLogin(Options options);

    Status status() const override;
    QCoro::Task<void> registerItem() override;
    QCoro::Task<void> unregisterItem() override;

    QString entryPath() const;
    /// The entry written for `executable`. Throws RuleCodedError for a path no Exec line can
    /// hold (a line break).
    static QByteArray entryContent(const QString& executable);

private:
    Options m_options;
};

} // namespace mivo
