#include "ui/settings/rule_backup_settings_section.h"

#include "platform/clock.h"
#include "platform/error_description.h"
#include "platform/rule_coded_error.h"
#include "store/rule_store.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/settings/rule_backup_menu.h"
#include "ui/settings/rule_backup_pop_up_button.h"
#include "ui/settings/settings_layout.h"
#include "ui/toasts/action_status_toast_texts.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr int kRulesFileSchemaVersion = 1;

AutomationLinkButton* link(const QString& title, std::function<void()> action, QWidget* parent) {
    AutomationLinkButtonConfiguration configuration;
    configuration.title = title;
    configuration.action = std::move(action);
    configuration.fontSize = 12;
    return new AutomationLinkButton(std::move(configuration), parent);
}

} // namespace

QCoro::Task<std::vector<RuleBackupSnapshot>> RuleStoreBackupSource::listBackups() {
    co_return co_await m_store.backups();
}

QCoro::Task<void> RuleStoreBackupSource::restoreBackup(RuleBackupSnapshot snapshot) {
    co_await m_store.restore(std::move(snapshot));
}

RuleBackupSettingsSection::RuleBackupSettingsSection(Services services, bool isActive, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_isActive(isActive) {
    m_popUp = new RuleBackupPopUpButton;
    m_empty = new SettingsText(
        QStringLiteral("No Rule backups"), systemFont(13),
        [](const AppPalette&) { return settingsFixedGrey; }, SettingsText::Overflow::elides);
    m_empty->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Both stand in a frame at the trailing edge, 180 points or as wide as the pop-up grew;
    // one of them shows.
    auto* control = new QWidget;
    control->setMinimumWidth(RuleBackupPopUpButton::kWidth);
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* controlLayout = new QHBoxLayout(control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->addStretch();
    controlLayout->addWidget(m_popUp);
    controlLayout->addWidget(m_empty);

    auto* links = new QWidget;
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(16, 8, 16, 0);
    linkRow->setSpacing(25);
    linkRow->addStretch(1);
    linkRow->addWidget(link(
        QStringLiteral("Show Log"), [this] { openExecutionLogs(); }, links));
    linkRow->addWidget(link(
        QStringLiteral("Open Backup Folder"), [this] { openBackupFolder(); }, links));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsControlPanel(QStringLiteral("Rule Backup & Recovery"),
                                               QStringLiteral("clock.arrow.circlepath"), control));
    column->addWidget(links);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsControlGroup(QStringLiteral("Data"), content, this));

    render();
    restartInitialLoad();
}

RuleBackupSettingsSection::~RuleBackupSettingsSection() {
    m_loadTask.cancel();
    m_indicatorTask.cancel();
}

void RuleBackupSettingsSection::setActive(bool isActive) {
    if (m_isActive == isActive) {
        return;
    }
    m_isActive = isActive;
    restartInitialLoad();
}

void RuleBackupSettingsSection::restartInitialLoad() {
    m_loadTask.cancel();
    m_loadTask = CancellationSource();
    if (!m_isActive) {
        return;
    }
    [[maybe_unused]] auto run = runInitialLoad(this, m_services.clock, m_loadTask.token());
}

QCoro::Task<void> RuleBackupSettingsSection::runInitialLoad(QPointer<RuleBackupSettingsSection> self,
                                                            Clock& clock, CancellationToken token) {
    try {
        co_await clock.sleep(kLoadDelay, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (!self || token.isCancelled()) {
        co_return;
    }
    co_await loadBackups(self);
}

QCoro::Task<void> RuleBackupSettingsSection::loadBackups(QPointer<RuleBackupSettingsSection> self) {
    if (!self) {
        co_return;
    }
    self->m_isLoading = true;
    self->render();
    RuleBackupSettingsSource& source = self->m_services.source;
    std::optional<std::vector<RuleBackupSnapshot>> list;
    std::optional<QString> failure;
    try {
        list = co_await source.listBackups();
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (list) {
        self->m_snapshots = std::move(*list);
    } else {
        self->m_resultMessage = failure;
    }
    self->m_isLoading = false;
    self->m_isRestoring = false;
    self->m_hasCompletedInitialLoad = true;
    self->render();
}

bool RuleBackupSettingsSection::showsLoadingIndicator() const {
    return isBusy() && (!m_hasCompletedInitialLoad || m_showsDeferredLoadingIndicator);
}

QCoro::Task<void> RuleBackupSettingsSection::runLoadingIndicator(QPointer<RuleBackupSettingsSection> self,
                                                                 Clock& clock, CancellationToken token) {
    try {
        co_await clock.sleep(kLoadingIndicatorDelay, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (self && !token.isCancelled()) {
        self->m_showsDeferredLoadingIndicator = true;
        self->render();
    }
}

void RuleBackupSettingsSection::render() {
    const std::pair<bool, bool> request{isBusy(), m_hasCompletedInitialLoad};
    if (m_indicatorRequest != request) {
        m_indicatorRequest = request;
        m_indicatorTask.cancel();
        m_indicatorTask = CancellationSource();
        m_showsDeferredLoadingIndicator = false;
        if (request.first && request.second) {
            [[maybe_unused]] auto run = runLoadingIndicator(this, m_services.clock, m_indicatorTask.token());
        }
    }

    using namespace rule_backup_menu;
    const std::optional<RuleBackupSnapshot> current = currentRulesSnapshot(m_snapshots);
    auto select = [this](const RuleBackupSnapshot& snapshot) {
        handleSnapshotSelection(snapshot);
    };
    if (current) {
        m_popUp->configure({snapshotLabel(*displayedSnapshot(m_snapshots), m_services.calendar),
                            backupMenuEntries(m_snapshots, m_services.calendar), isBusy(),
                            showsLoadingIndicator(), select});
    } else if (isBusy()) {
        m_popUp->configure({QStringLiteral("Loading backups…"), {}, true, true, select});
    }
    m_popUp->setVisible(current || isBusy());
    m_empty->setVisible(!current && !isBusy());

    if (m_pending && !m_confirmation) {
        showConfirmation();
    }
    if (m_resultMessage && !m_result) {
        showResult();
    } else if (m_resultMessage && m_result) {
        m_result->setText(*m_resultMessage);
    }
}

QString RuleBackupSettingsSection::restoreConfirmationMessage(const RuleBackupSnapshot& snapshot,
                                                              const RuleBackupCalendar& calendar) {
    using namespace rule_backup_menu;
    QStringList lines{tierLabel(snapshot.tier) + QStringLiteral(" \u00B7 ") +
                          confirmationDate(snapshot.createdAt, calendar),
                      QStringLiteral("%1 Rules \u00B7 %2 Groups")
                          .arg(snapshot.ruleTitles.size())
                          .arg(snapshot.groupTitles.size()),
                      QStringLiteral("Schema %1 \u00B7 ").arg(kRulesFileSchemaVersion) +
                          action_status_toast_texts::byteCount(snapshot.byteCount)};
    if (!snapshot.ruleTitles.isEmpty()) {
        lines << QStringLiteral("Rules: ") + titlePreview(snapshot.ruleTitles);
    }
    if (!snapshot.groupTitles.isEmpty()) {
        lines << QStringLiteral("Groups: ") + titlePreview(snapshot.groupTitles);
    }
    lines << QStringLiteral("Restoring replaces the complete current Rule set. It does not merge Rules.");
    return lines.join(QStringLiteral("\n\n"));
}

TelemetryProperties RuleBackupSettingsSection::backupAnalyticsProperties(const RuleBackupSnapshot& snapshot) {
    return {{QStringLiteral("backup_tier"), ruleBackupTierRawValue(snapshot.tier)},
            {QStringLiteral("is_restorable"), rule_backup_menu::isRestorable(snapshot)},
            {QStringLiteral("rule_count"), qint64(snapshot.ruleTitles.size())},
            {QStringLiteral("group_count"), qint64(snapshot.groupTitles.size())}};
}

void RuleBackupSettingsSection::handleSnapshotSelection(const RuleBackupSnapshot& snapshot) {
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsSelectRuleBackup,
                                   backupAnalyticsProperties(snapshot));
    }
    if (rule_backup_menu::isRestorable(snapshot)) {
        m_pending = snapshot;
    } else if (!snapshot.validation.isValid()) {
        m_resultMessage = snapshot.validation.reason;
    }
    render();
}

void RuleBackupSettingsSection::showConfirmation() {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Restore this Rule backup?"),
                                restoreConfirmationMessage(*m_pending, m_services.calendar),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* restore = box->addButton(QStringLiteral("Restore"), QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, restore] {
        if (box->clickedButton() == restore) {
            confirmRestore();
        } else {
            cancelRestore();
        }
    });
    m_confirmation = box;
    box->open();
}

void RuleBackupSettingsSection::cancelRestore() {
    if (!m_pending) {
        return;
    }
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsClickCancelRestoreRuleBackup,
                                   backupAnalyticsProperties(*m_pending));
    }
    m_pending.reset();
    if (m_confirmation && m_confirmation->isVisible()) {
        m_confirmation->close();
    }
}

void RuleBackupSettingsSection::confirmRestore() {
    if (!m_pending) {
        return;
    }
    const RuleBackupSnapshot snapshot = *m_pending;
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsClickRestoreRuleBackup,
                                   backupAnalyticsProperties(snapshot));
    }
    m_pending.reset();
    if (m_confirmation && m_confirmation->isVisible()) {
        m_confirmation->close();
    }
    m_isRestoring = true;
    render();
    // Not tied to the section: a restore that has begun runs to its end.
    [[maybe_unused]] auto run = runRestore(this, m_services.source, snapshot);
}

QCoro::Task<void> RuleBackupSettingsSection::runRestore(QPointer<RuleBackupSettingsSection> self,
                                                        RuleBackupSettingsSource& source,
                                                        RuleBackupSnapshot snapshot) {
    std::optional<QString> failure;
    try {
        co_await source.restoreBackup(std::move(snapshot));
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        self->m_isRestoring = false;
        self->m_resultMessage = failure;
        self->render();
        co_return;
    }
    co_await loadBackups(self);
    if (!self) {
        co_return;
    }
    // Replaces whatever the reload reported.
    self->m_resultMessage = QStringLiteral("Rules were restored successfully.");
    self->render();
}

void RuleBackupSettingsSection::showResult() {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Rule Backup"),
                                m_resultMessage.value_or(QString()), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    connect(box, &QMessageBox::finished, this, [this] { dismissResult(); });
    m_result = box;
    box->open();
}

void RuleBackupSettingsSection::dismissResult() {
    m_resultMessage.reset();
    if (m_result) {
        QMessageBox* box = m_result;
        m_result = nullptr;
        if (box->isVisible()) {
            box->close();
        }
    }
}

void RuleBackupSettingsSection::openExecutionLogs() {
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsClickExecutionLogs, std::nullopt);
    }
    m_services.logWindow.setScope(ExecutionLogScope::all());
    m_services.logWindow.open();
}

void RuleBackupSettingsSection::openBackupFolder() {
    if (m_services.analytics.track) {
        m_services.analytics.track(AnalyticsEvent::settingsClickOpenBackupFolder, std::nullopt);
    }
    if (m_services.openFolder) {
        m_services.openFolder(m_services.backupsFolder);
    }
}

} // namespace mivo
