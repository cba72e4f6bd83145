#pragma once

#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"
#include "platform/script_command_listener.h"
#include "store/rule_import_error.h"
#include "store/rule_import_gallery.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace mivo {

class AnalyticsTracker;
class Clock;
class RuleComponentCatalog;
class RuleImportPresentation;
class RuleStore;

/// Turns "mivo://import/?url=…" links into rules: one link at a time, oldest first, it checks
/// the link, downloads the gallery file, decodes and checks the rule and holds it as the
/// pending rule until the user answers; only a confirmation adds it to the store, as a
/// disabled copy. A failure sets the import error ("Could not import this rule. " and why),
/// tracks "Rule Import - Failed" and goes on with the next link; a pending rule holds the
/// queue until it is answered.
///
/// Each link is taken up in a turn of the event loop of its own, so that a long queue of links
/// that fail at once holds neither the window nor a quit. At most `maxQueuedLinks` wait: the
/// links past them are refused together, with one log line and one import error.
///
/// Links may come before the store is attached: they are downloaded and checked at once, and
/// only confirming needs the store. Once a store is attached, each link waits for its initial
/// load first. A confirmation after a failed initial load fails the import: nothing could keep
/// the rule.
///
/// Main thread. The catalogue, analytics tracker, clock and any presentation must outlive
/// the coordinator; destroying it cancels the download in progress.
class RuleImportCoordinator final : public QObject {
    Q_OBJECT
public:
    using ImportError = RuleImportError;
    /// A fresh network access per link, so nothing (cookies, connections) outlives one import.
    using NetworkFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;

    /// Links that may wait to be taken up (the one being imported not counted): as many as
    /// other programs may hand over.
    static constexpr std::size_t maxQueuedLinks = std::size_t(ScriptCommandLimits::maxWaitingOpenUrls);

    enum class State {
        idle,           ///< Nothing processing or pending; the next link starts on the next turn.
        processing,     ///< A link is being checked and downloaded, or the next is taken up on the
                        ///< next turn; new links only queue.
        waitingForUser, ///< A pending rule waits for confirmPendingImport or cancelPendingImport.
    };

    /// A `makeNetwork` left empty makes a plain QNetworkAccessManager per link.
    RuleImportCoordinator(const RuleComponentCatalog& catalog, AnalyticsTracker& analytics, Clock& clock,
                          RuleImportGallery gallery = RuleImportGallery(RuleImportGallery::defaultHosts()),
                          NetworkFactory makeNetwork = {}, QObject* parent = nullptr);
    ~RuleImportCoordinator() override;

    State state() const { return m_state; }
    const std::optional<AutomationRule>& pendingRule() const { return m_pendingRule; }
    /// The message of the latest failed import, until the interface clears it.
    const std::optional<QString>& importError() const { return m_importError; }
    void clearImportError();
    const std::deque<QString>& queuedURLs() const { return m_queuedURLs; }
    const RuleImportGallery& gallery() const { return m_gallery; }

    /// Shows pending rules and errors from now on; none hides nothing and shows nothing. A rule
    /// or error already there is shown at once.
    void setPresentation(RuleImportPresentation* presentation);

    /// Appends each link in order and works through the queue (links from the command line
    /// or the bus, as given); the links past `maxQueuedLinks` waiting are refused. An empty
    /// list does nothing.
    void openLinks(const QStringList& links);
    /// Shows, as one import error, the links of a second start that never reached the queue:
    /// `pastWaiting` past those that may wait, `tooLong` longer than a link may be. Nothing when
    /// both are 0.
    void reportUnopenedLinks(std::size_t pastWaiting, std::size_t tooLong);
    /// Hands over the store once launching has finished: links taken up from now on wait for
    /// its initial load, and a pending rule can be confirmed. Then works through the queue.
    void attachStore(RuleStore& store);
    /// Takes the next link up on the next turn of the event loop when idle.
    void processQueuedURLs();

    /// Adds the pending rule to the store as a disabled copy and tracks "Rule Import -
    /// Succeeded" with its new "rule_id"; nothing without a pending rule or an attached store
    /// (the rule stays pending). While the store's initial load runs, the rule is added once
    /// it has finished, so the load cannot replace it.
    void confirmPendingImport();
    /// Drops the pending rule and tracks "Rule Import - Cancelled".
    void cancelPendingImport();

    /// The checks after the download: the rule document's own structure, then every
    /// component, configuration and condition. Throws RuleRepositoryError or RuleImportError.
    void validateImportedRule(const AutomationRule& rule) const;

signals:
    /// The state, the pending rule, the import error or the queue changed.
    void changed();

private:
    /// Takes the first queued link up on the next turn (once, however often asked).
    void takeNextLinkLater();
    void takeNextLink();
    QCoro::Task<void> importLink(QString link);
    void finishImport(std::optional<AutomationRule> rule, const QString& failure);
    QCoro::Task<void> confirmAfterInitialLoad();
    void addPendingRuleToStore();

    const RuleComponentCatalog& m_catalog;
    AnalyticsTracker& m_analytics;
    Clock& m_clock;
    RuleImportGallery m_gallery;
    NetworkFactory m_makeNetwork;
    QPointer<RuleStore> m_store;
    RuleImportPresentation* m_presentation = nullptr;

    State m_state = State::idle;
    std::deque<QString> m_queuedURLs;
    std::optional<AutomationRule> m_pendingRule;
    std::optional<QString> m_importError;
    /// A confirmation waits for the store's initial load.
    bool m_confirmationWaiting = false;
    /// The next link is taken up on the next turn.
    bool m_nextLinkDue = false;
    CancellationSource m_lifetime;
};

} // namespace mivo
