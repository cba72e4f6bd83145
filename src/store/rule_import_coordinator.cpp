#include "store/rule_import_coordinator.h"

#include "model/document/rule_file.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "store/rule_import_checks.h"
#include "store/rule_import_download.h"
#include "store/rule_import_presentation.h"
#include "store/rule_persistence_coordinator.h"
#include "store/rule_store.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <algorithm>
#include <utility>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcImport, "mivo.store.import")

const QString kFailurePrefix = QStringLiteral("Could not import this rule. ");

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

RuleImportCoordinator::RuleImportCoordinator(const RuleComponentCatalog& catalog, AnalyticsTracker& analytics,
                                             Clock& clock, RuleImportGallery gallery,
                                             NetworkFactory makeNetwork, QObject* parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_analytics(analytics)
    , m_clock(clock)
    , m_gallery(std::move(gallery))
    , m_makeNetwork(std::move(makeNetwork)) {
    if (!m_makeNetwork) {
        m_makeNetwork = [] {
            return std::make_unique<QNetworkAccessManager>();
        };
    }
}

RuleImportCoordinator::~RuleImportCoordinator() { m_lifetime.cancel(); }

void RuleImportCoordinator::clearImportError() {
    if (m_importError) {
        m_importError.reset();
        emit changed();
    }
}

void RuleImportCoordinator::setPresentation(RuleImportPresentation* presentation) {
    m_presentation = presentation;
    if (!m_presentation) {
        return;
    }
    if (m_importError) {
        m_presentation->showImportError(*m_importError);
    }
    if (m_pendingRule) {
        m_presentation->showPendingImport(*m_pendingRule);
    }
}

void RuleImportCoordinator::openLinks(const QStringList& links) {
    if (links.isEmpty()) {
        return;
    }
    const std::size_t room = maxQueuedLinks - std::min(maxQueuedLinks, m_queuedURLs.size());
    const std::size_t taken = std::min(room, std::size_t(links.size()));
    m_queuedURLs.insert(m_queuedURLs.end(), links.cbegin(), links.cbegin() + qsizetype(taken));
    const std::size_t refused = std::size_t(links.size()) - taken;
    if (refused > 0) {
        qCWarning(lcImport).noquote()
            << QStringLiteral("Refused %1 links past the %2 that may wait to be imported")
                   .arg(refused)
                   .arg(maxQueuedLinks);
        m_importError =
            QStringLiteral("Could not import %1 of the links: at most %2 can wait to be imported.")
                .arg(refused)
                .arg(maxQueuedLinks);
    }
    emit changed();
    if (refused > 0 && m_presentation) {
        m_presentation->showImportError(*m_importError);
    }
    processQueuedURLs();
}

void RuleImportCoordinator::reportUnopenedLinks(std::size_t pastWaiting, std::size_t tooLong) {
    if (pastWaiting == 0 && tooLong == 0) {
        return;
    }
    QStringList reasons;
    if (pastWaiting > 0) {
        reasons.append(QStringLiteral("at most %1 can wait to be imported").arg(maxQueuedLinks));
    }
    if (tooLong > 0) {
        reasons.append(tooLong == 1 ? QStringLiteral("1 is longer than 8 KiB")
                                    : QStringLiteral("%1 are longer than 8 KiB").arg(tooLong));
    }
    m_importError = QStringLiteral("Could not import %1 of the links: %2.")
                        .arg(pastWaiting + tooLong)
                        .arg(reasons.join(QStringLiteral(", and ")));
    emit changed();
    if (m_presentation) {
        m_presentation->showImportError(*m_importError);
    }
}

void RuleImportCoordinator::attachStore(RuleStore& store) {
    m_store = &store;
    processQueuedURLs();
}

void RuleImportCoordinator::processQueuedURLs() {
    if (m_state != State::idle || m_queuedURLs.empty()) {
        return;
    }
    m_state = State::processing;
    emit changed();
    takeNextLinkLater();
}

void RuleImportCoordinator::takeNextLinkLater() {
    if (std::exchange(m_nextLinkDue, true)) {
        return;
    }
    // A later turn, not a call from here: a link that fails at once would otherwise start the
    // next one inside its own ending, one stack frame deeper each, and hold the loop for all.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_nextLinkDue = false;
            takeNextLink();
        },
        Qt::QueuedConnection);
}

void RuleImportCoordinator::takeNextLink() {
    if (m_state != State::processing || m_queuedURLs.empty()) {
        return;
    }
    QString link = std::move(m_queuedURLs.front());
    m_queuedURLs.pop_front();
    emit changed();
    [[maybe_unused]] auto running = importLink(std::move(link));
}

QCoro::Task<void> RuleImportCoordinator::importLink(QString link) {
    const QPointer<RuleImportCoordinator> self(this);
    const CancellationToken token = m_lifetime.token();
    std::optional<AutomationRule> imported;
    QString failure;
    try {
        if (RuleStore* store = m_store.data()) {
            // Rules imported before the stored ones are in would be replaced by them.
            co_await store->performInitialLoad();
            token.throwIfCancelled();
        }
        const QUrl address = m_gallery.downloadURL(link);
        const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(m_makeNetwork().release());
        QCoro::Task<AutomationRule> download =
            downloadImportedRule(*network, address, m_gallery, m_clock, token);
        AutomationRule rule = co_await download;
        validateImportedRule(rule);
        imported = std::move(rule);
    } catch (const CancellationError&) {
        // The coordinator is gone.
        co_return;
    } catch (...) {
        failure = kFailurePrefix + errorDescription(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    finishImport(std::move(imported), failure);
}

void RuleImportCoordinator::finishImport(std::optional<AutomationRule> rule, const QString& failure) {
    if (rule) {
        m_pendingRule = std::move(rule);
        m_state = State::waitingForUser;
        emit changed();
        if (m_presentation) {
            m_presentation->showPendingImport(*m_pendingRule);
        }
        return;
    }
    qCInfo(lcImport) << "import failed:" << failure;
    m_importError = failure;
    // The next link is taken up on the next turn; till then the import goes on.
    m_state = m_queuedURLs.empty() ? State::idle : State::processing;
    m_analytics.track(AnalyticsEvent::ruleImportFailed);
    emit changed();
    if (m_presentation) {
        m_presentation->showImportError(failure);
    }
    if (m_state == State::processing) {
        takeNextLinkLater();
    }
}

void RuleImportCoordinator::validateImportedRule(const AutomationRule& rule) const {
    RuleFile::validateRule(rule);
    validateImportedNode(rule.ruleData, rule.ruleData, m_catalog);
}

void RuleImportCoordinator::confirmPendingImport() {
    if (!m_pendingRule || !m_store || m_confirmationWaiting) {
        return;
    }
    if (m_store->loadState() == RuleStore::LoadState::loading) {
        m_confirmationWaiting = true;
        [[maybe_unused]] auto running = confirmAfterInitialLoad();
        return;
    }
    addPendingRuleToStore();
}

QCoro::Task<void> RuleImportCoordinator::confirmAfterInitialLoad() {
    const QPointer<RuleImportCoordinator> self(this);
    RuleStore* store = m_store.data();
    co_await store->performInitialLoad();
    if (!self) {
        co_return;
    }
    m_confirmationWaiting = false;
    if (m_pendingRule && m_store) {
        addPendingRuleToStore();
    }
}

void RuleImportCoordinator::addPendingRuleToStore() {
    if (m_store->loadState() == RuleStore::LoadState::loadFailed) {
        // Every save is refused while the rules file is unread: the rule would never be kept.
        m_pendingRule.reset();
        finishImport(std::nullopt,
                     kFailurePrefix + RulePersistenceCoordinatorError::initialLoadNotCompleted().message());
        return;
    }
    const QUuid ruleID = m_store->importRule(*m_pendingRule);
    m_pendingRule.reset();
    m_state = State::idle;
    m_analytics.track(AnalyticsEvent::ruleImportSucceeded,
                      TelemetryProperties{{QStringLiteral("rule_id"), uuidText(ruleID)}});
    emit changed();
    processQueuedURLs();
}

void RuleImportCoordinator::cancelPendingImport() {
    if (!m_pendingRule) {
        return;
    }
    m_pendingRule.reset();
    m_state = State::idle;
    m_analytics.track(AnalyticsEvent::ruleImportCancelled);
    emit changed();
    processQueuedURLs();
}

} // namespace mivo
