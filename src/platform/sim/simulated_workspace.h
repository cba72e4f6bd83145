#pragma once

#include "platform/clock.h"
#include "platform/workspace.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <list>
#include <map>

namespace mivo {

/// Running applications as a test sets them up, with activation and opening that answer as
/// the test says. Requests are recorded; an accepted request makes its application frontmost
/// after the application's activation delay on the clock (at once by default), unless the test
/// said it never comes forward. The log names its calls after the desktop it stands for.
class SimulatedWorkspace final : public Workspace {
    Q_OBJECT

public:
    explicit SimulatedWorkspace(Clock& clock, QObject* parent = nullptr);

    QList<RunningApplication> runningApplications() const override { return m_applications; }
    std::optional<qint64> frontmostProcessIdentifier() const override { return m_frontmost; }
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override;
    QString callName(ActivationStep step) const override;
    ActivationReply requestActivation(ActivationStep step, qint64 processIdentifier) override;
    QString openCallName() const override { return QStringLiteral("NSWorkspace.openApplication"); }
    QString callName(ApplicationRequest request, qint64 processIdentifier) const override;
    bool request(ApplicationRequest request, qint64 processIdentifier) override;
    bool isHidden(qint64 processIdentifier) const override;
    bool isTerminated(qint64 processIdentifier) const override;
    void openApplication(const QString& path, WorkspaceOpenCompletion completion) override {
        openItems(path, {}, std::move(completion));
    }
    QList<InstalledApplication> installedApplications() const override;
    QString applicationIconName(const QString& path) const override;
    void revealItem(const QString& path, std::function<void(WorkspaceRevealReply)> completion = {}) override {
        m_fileManagerRequests.append({FileManagerRequest::Kind::reveal, path});
        if (completion) {
            completion(m_revealReply);
        }
    }
    QString itemRequestName(WorkspaceItemRequest request) const override;
    /// The application set for the URL's scheme, or for a local item's type (a folder's
    /// "inode/directory", a file's by its name's extension).
    void defaultApplication(const QUrl& url,
                            std::function<void(std::optional<DefaultApplication>)> completion) override;
    /// Records the URL; accepted as `setDefaultOpenAccepted` said, when it has a default.
    void openWithDefault(const QUrl& url, std::function<void(bool accepted)> completion) override;
    void openItems(const QString& path, const QList<QUrl>& items,
                   WorkspaceOpenCompletion completion) override;

    /// The default application of a scheme ("https") or a MIME type ("text/plain").
    void setDefaultApplication(const QString& schemeOrType, DefaultApplication application) {
        m_defaults.insert(schemeOrType, std::move(application));
    }
    void setDefaultOpenAccepted(bool accepted) { m_defaultOpenAccepted = accepted; }
    const QList<QUrl>& openedWithDefault() const { return m_openedWithDefault; }
    /// The items of every open request, in order (empty for an application opened alone).
    const QList<QList<QUrl>>& openedItems() const { return m_openedItems; }
    /// What reveals answer from now on (the file manager takes them by default).
    void setRevealReply(WorkspaceRevealReply reply) { m_revealReply = reply; }
    void openFolder(const QString& path) override {
        m_fileManagerRequests.append({FileManagerRequest::Kind::openFolder, path});
    }
    /// Records the link and answers at once, as `setOpensURLs` said.
    void openURL(const QUrl& url, std::function<void(bool opened)> completion) override {
        m_openedURLs.append(url);
        if (completion) {
            completion(m_opensURLs);
        }
    }

    /// Adds the application at the end of the list, or replaces the one of the same process.
    void addApplication(const RunningApplication& application);
    void removeApplication(qint64 processIdentifier);
    void setFrontmost(std::optional<qint64> processIdentifier);
    void setApplicationPath(const QString& bundleIdentifier, const QString& path);

    /// The installed applications the discovery finds (any thread may read them).
    void setInstalledApplications(QList<InstalledApplication> applications);
    /// How often the installed applications and icon names were read.
    int installedApplicationReads() const;
    int iconNameReads() const;

    /// What a request of this step answers (by default every request is made and accepted).
    void setReply(ActivationStep step, ActivationReply reply) { m_replies[step] = reply; }
    /// How long after an accepted request the application comes forward; none: it never does.
    void setActivationDelay(qint64 processIdentifier, std::optional<Clock::Duration> delay);

    /// Open requests answer with `application` (added to the running ones unless `listed` is
    /// false: it never finishes launching) and/or `error`.
    void setOpenAnswer(std::optional<RunningApplication> application,
                       std::optional<QString> error = std::nullopt, bool listed = true) {
        m_openAnswer = OpenAnswer{std::move(application), std::move(error), true, listed};
    }
    /// Open requests never answer.
    void setOpenNeverAnswers() { m_openAnswer.answers = false; }

    /// How the application of a process takes the application requests: `refuses` answers
    /// false and does nothing; otherwise the effect shows after `delay` (at once by default),
    /// or never without one.
    void setRequestBehaviour(qint64 processIdentifier, bool refuses,
                             std::optional<Clock::Duration> delay = Clock::Duration::zero()) {
        m_behaviours.insert(processIdentifier, RequestBehaviour{refuses, delay});
    }
    void setHidden(qint64 processIdentifier, bool hidden);

    struct ApplicationRequestMade {
        ApplicationRequest request;
        qint64 processIdentifier;
        friend bool operator==(const ApplicationRequestMade&, const ApplicationRequestMade&) = default;
    };
    const QList<ApplicationRequestMade>& applicationRequests() const { return m_applicationRequests; }

    struct Request {
        ActivationStep step;
        qint64 processIdentifier;
        friend bool operator==(const Request&, const Request&) = default;
    };
    const QList<Request>& requests() const { return m_requests; }
    const QStringList& openedPaths() const { return m_openedPaths; }

    /// One reveal or open-folder request, as made.
    struct FileManagerRequest {
        enum class Kind { reveal, openFolder };
        Kind kind;
        QString path;
        friend bool operator==(const FileManagerRequest&, const FileManagerRequest&) = default;
    };
    const QList<FileManagerRequest>& fileManagerRequests() const { return m_fileManagerRequests; }

    /// Whether a program takes the links opened from now on (one does by default).
    void setOpensURLs(bool opens) { m_opensURLs = opens; }
    const QList<QUrl>& openedURLs() const { return m_openedURLs; }

private:
    void comeForward(qint64 processIdentifier);

    struct OpenAnswer {
        std::optional<RunningApplication> application;
        std::optional<QString> error;
        bool answers;
        bool listed = true;
    };
    struct RequestBehaviour {
        bool refuses = false;
        std::optional<Clock::Duration> delay;
    };
    void takeEffect(ApplicationRequest request, qint64 processIdentifier);

    Clock& m_clock;
    QList<RunningApplication> m_applications;
    std::optional<qint64> m_frontmost;
    QHash<QString, QString> m_paths;
    std::map<ActivationStep, ActivationReply> m_replies;
    QHash<qint64, std::optional<Clock::Duration>> m_delays;
    OpenAnswer m_openAnswer{std::nullopt, std::nullopt, true};
    QList<Request> m_requests;
    QHash<qint64, RequestBehaviour> m_behaviours;
    QSet<qint64> m_hidden;
    QList<ApplicationRequestMade> m_applicationRequests;
    QStringList m_openedPaths;
    QList<FileManagerRequest> m_fileManagerRequests;
    QList<QUrl> m_openedURLs;
    bool m_opensURLs = true;
    QHash<QString, DefaultApplication> m_defaults;
    bool m_defaultOpenAccepted = true;
    QList<QUrl> m_openedWithDefault;
    QList<QList<QUrl>> m_openedItems;
    WorkspaceRevealReply m_revealReply{true, WorkspaceItemRequest::reveal};
    std::list<ClockTimer> m_timers;
    mutable QMutex m_installedMutex;
    QList<InstalledApplication> m_installed;
    mutable int m_installedReads = 0;
    mutable int m_iconNameReads = 0;
};

} // namespace mivo
