#pragma once

#include "platform/clock.h"
#include "platform/linux/freedesktop_file_manager.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xdg_url_opener.h"
#include "platform/workspace.h"

#include <list>

namespace mivo {

/// Running applications of the X11 desktop: its windows grouped by process, named by their
/// .desktop files. Activation asks the window manager for the application's frontmost window
/// through _NET_ACTIVE_WINDOW; opening runs the .desktop file's Exec line (or the executable
/// itself) in a session and process group of its own, and answers once a window of the
/// application shows, or with an error once that has not happened within 30 s. An application
/// is asked to quit by closing each of its windows (_NET_CLOSE_WINDOW), hidden by iconifying
/// them and shown by mapping them again. Reveal and
/// open-folder requests go to the file manager over FileManager1 once the session bus is attached,
/// else the folder opens with its default application (as `openWithDefault`); links go to
/// xdg-open.
class X11Workspace final : public Workspace {
    Q_OBJECT

public:
    X11Workspace(X11Desktop& desktop, Clock& clock, QObject* parent = nullptr);
    ~X11Workspace() override;

    QList<RunningApplication> runningApplications() const override { return m_desktop.state().applications; }
    std::optional<qint64> frontmostProcessIdentifier() const override {
        return m_desktop.state().frontmostProcess;
    }
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override;
    QList<InstalledApplication> installedApplications() const override;
    QString applicationIconName(const QString& path) const override;
    QString callName(ActivationStep step) const override;
    ActivationReply requestActivation(ActivationStep step, qint64 processIdentifier) override;
    QString openCallName() const override { return QStringLiteral("Exec"); }
    QString callName(ApplicationRequest request, qint64 processIdentifier) const override;
    bool request(ApplicationRequest request, qint64 processIdentifier) override;
    bool isHidden(qint64 processIdentifier) const override;
    bool isTerminated(qint64 processIdentifier) const override;
    void openApplication(const QString& path, WorkspaceOpenCompletion completion) override {
        openItems(path, {}, std::move(completion));
    }
    void openItems(const QString& path, const QList<QUrl>& items,
                   WorkspaceOpenCompletion completion) override;
    void revealItem(const QString& path, std::function<void(WorkspaceRevealReply)> completion = {}) override;
    QString itemRequestName(WorkspaceItemRequest request) const override;
    void defaultApplication(const QUrl& url,
                            std::function<void(std::optional<DefaultApplication>)> completion) override;
    void openWithDefault(const QUrl& url, std::function<void(bool accepted)> completion) override;
    void openFolder(const QString& path) override { m_fileManager.showFolder(path); }
    void openURL(const QUrl& url, std::function<void(bool opened)> completion) override {
        m_urlOpener.open(url, std::move(completion));
    }

    /// The bus for the file manager requests (until then they go to the default opener).
    void attachSessionBus(QDBusConnection bus) { m_fileManager.attachBus(std::move(bus)); }

private:
    struct PendingOpen;

    void started(const std::shared_ptr<PendingOpen>& pending);
    void checkPendingOpens();
    bool finishIfShown(PendingOpen& pending);

    X11Desktop& m_desktop;
    Clock& m_clock;
    std::list<std::shared_ptr<PendingOpen>> m_pending;
    FreedesktopFileManager m_fileManager;
    XdgURLOpener m_urlOpener;
};

} // namespace mivo
