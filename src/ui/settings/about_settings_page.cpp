#include "ui/settings/about_settings_page.h"

#include "platform/settings.h"
#include "platform/updater.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/settings/settings_layout.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr qreal kPopoverWidth = 280;

/// The application icon: 76 points, rounded corners of 16, a faint shadow, drawn 8 points up.
class ApplicationIconView final : public QWidget {
public:
    explicit ApplicationIconView(QIcon icon, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(std::move(icon)) {
        setFixedSize(76, 76);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, 76, 68);
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 16, 16);
        painter.fillPath(rounded.translated(0, 4), QColor(0, 0, 0, 15));
        painter.setClipPath(rounded);
        m_icon.paint(&painter, frame.toRect());
    }

private:
    QIcon m_icon;
};

QWidget* switchRow(const QString& label, ToggleSwitch* toggle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SettingsText(
                          label, systemFont(12), [](const AppPalette& p) { return p.primaryText; },
                          SettingsText::Overflow::elides, row),
                      1);
    layout->addWidget(toggle);
    return row;
}

} // namespace

UpdateSettingsPopover::UpdateSettingsPopover(QWidget* parent)
    : QWidget(parent, Qt::Popup) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The popover adds its own padding around this: 16 points in all, 280 wide.
    const int inset = 16 - RuleNodeEditorPopoverModifier::padding;
    setFixedWidth(int(kPopoverWidth) - 2 * RuleNodeEditorPopoverModifier::padding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(14);
    m_checks = new ToggleSwitch(ToggleSwitchMetrics::ControlSize::small);
    m_downloads = new ToggleSwitch(ToggleSwitchMetrics::ControlSize::small);
    m_checksRow = switchRow(appUIText(QStringLiteral("Automatically check for updates")), m_checks, this);
    m_checksOpacity = new QGraphicsOpacityEffect(m_checksRow);
    m_checksRow->setGraphicsEffect(m_checksOpacity);
    column->addWidget(m_checksRow);
    m_downloadsRow =
        switchRow(appUIText(QStringLiteral("Automatically download updates")), m_downloads, this);
    m_downloadsOpacity = new QGraphicsOpacityEffect(m_downloadsRow);
    m_downloadsRow->setGraphicsEffect(m_downloadsOpacity);
    column->addWidget(m_downloadsRow);
    AutomationPrimaryButtonConfiguration checkNow;
    checkNow.title = appUIText(QStringLiteral("Check Now"));
    checkNow.action = [this] {
        emit checkNowClicked();
    };
    checkNow.geometry.width = 80;
    checkNow.geometry.height = 21;
    checkNow.geometry.horizontalPadding = 8;
    checkNow.geometry.verticalPadding = 0;
    checkNow.geometry.cornerRadius = 8;
    checkNow.fontSize = 11;
    checkNow.fontWeight = QFont::Medium;
    checkNow.contentSpacing = 7;
    m_checkNow = new AutomationPrimaryButton(std::move(checkNow), this);
    column->addWidget(m_checkNow, 0, Qt::AlignHCenter);
    connect(m_checks, &ToggleSwitch::toggled, this, &UpdateSettingsPopover::checksToggled);
    connect(m_downloads, &ToggleSwitch::toggled, this, &UpdateSettingsPopover::downloadsToggled);
    setAvailability(true, true, true, true);
}

void UpdateSettingsPopover::setAvailability(bool checks, bool downloads, bool downloadsShown, bool checkNow) {
    // The labels are part of the controls: a row that cannot be used fades as a whole.
    m_checks->setEnabled(checks);
    m_checksOpacity->setOpacity(checks ? 1.0 : 0.5);
    m_downloads->setEnabled(downloads);
    m_downloadsOpacity->setOpacity(downloadsShown ? 1.0 : 0.5);
    m_checkNow->setEnabled(checkNow);
    // The button's own effect draws its shadow: the fade takes its place only once the button
    // cannot be used.
    if (!checkNow && !m_checkNowFade) {
        m_checkNowFade = new QGraphicsOpacityEffect(m_checkNow);
        m_checkNow->setGraphicsEffect(m_checkNowFade);
    }
    if (m_checkNowFade) {
        m_checkNowFade->setOpacity(checkNow ? 1.0 : 0.5);
    }
}

AboutSettingsPage::AboutSettingsPage(qreal topPadding, Updater& updater, Settings& settings,
                                     SettingsAnalytics analytics, QIcon applicationIcon, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_settings(settings)
    , m_analytics(std::move(analytics)) {
    m_checks = m_updater.automaticallyChecksForUpdates();
    m_downloads = m_updater.automaticallyDownloadsUpdates();

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(18);
    row->addWidget(new ApplicationIconView(std::move(applicationIcon)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new SettingsText(
        appUIText(QStringLiteral("Mivo")), systemFont(20, QFont::DemiBold),
        [](const AppPalette& p) { return p.primaryText; }, SettingsText::Overflow::elides, header));
    texts->addWidget(new SettingsText(
        appUIText(QStringLiteral("Automate your desktop with Rules.")), systemFont(11.5, QFont::Medium),
        [](const AppPalette& p) { return p.secondaryText; }, SettingsText::Overflow::elides, header));
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(8);
    m_version = new SettingsText(
        versionText(QCoreApplication::applicationVersion()), systemFont(10.5),
        [](const AppPalette& p) { return p.tertiaryText; }, SettingsText::Overflow::elides, header);
    versionRow->addWidget(m_version);
    AutomationSecondaryButtonConfiguration updates;
    updates.title = appUIText(QStringLiteral("Updates"));
    updates.systemName = QStringLiteral("chevron.down");
    updates.action = [this] {
        pressUpdates();
    };
    updates.geometry.width = 86;
    updates.geometry.height = 19;
    updates.geometry.horizontalPadding = 6;
    updates.geometry.verticalPadding = 0;
    updates.geometry.cornerRadius = 8;
    updates.fontSize = 10.5;
    updates.iconSize = 8.5;
    updates.iconWeight = QFont::Normal;
    updates.iconPlacement = AutomationSecondaryButtonConfiguration::IconPlacement::trailing;
    m_updates = new AutomationSecondaryButton(std::move(updates), header);
    versionRow->addWidget(m_updates);
    versionRow->addStretch(1);
    texts->addLayout(versionRow);
    row->addLayout(texts, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    header->setParent(content);
    column->addWidget(header);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SettingsPageFrame(content, topPadding + 50, 0, this);
    layout->addWidget(m_frame);
}

QString AboutSettingsPage::versionText(const QString& applicationVersion) {
    return applicationVersion.isEmpty() ? QStringLiteral("Version unavailable")
                                        : QStringLiteral("Version ") + applicationVersion;
}

void AboutSettingsPage::setTopPadding(qreal topPadding) { m_frame->setTopPadding(topPadding + 50); }

void AboutSettingsPage::showMirrors() {
    if (!m_popover) {
        return;
    }
    const bool supported = m_updater.isSupported();
    m_popover->checksSwitch()->setOn(m_checks);
    m_popover->downloadsSwitch()->setOn(m_downloads);
    m_popover->setAvailability(supported, supported && m_checks, supported && m_checks, supported);
}

void AboutSettingsPage::pressUpdates() {
    const bool showing = isShowingUpdateSettings();
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsClickUpdates,
                          TelemetryProperties{{QStringLiteral("action"),
                                               showing ? QStringLiteral("close") : QStringLiteral("open")}});
    }
    m_checks = m_updater.automaticallyChecksForUpdates();
    m_downloads = m_updater.automaticallyDownloadsUpdates();
    if (showing) {
        m_presentation->setPresented(false);
        return;
    }
    if (!m_presentation) {
        m_popover = new UpdateSettingsPopover;
        connect(m_popover, &UpdateSettingsPopover::checksToggled, this,
                &AboutSettingsPage::setAutomaticallyChecksForUpdates);
        connect(m_popover, &UpdateSettingsPopover::downloadsToggled, this,
                &AboutSettingsPage::setAutomaticallyDownloadsUpdates);
        connect(m_popover, &UpdateSettingsPopover::checkNowClicked, this, &AboutSettingsPage::checkNow);
        m_presentation = new RuleNodeEditorPopoverModifier(*m_updates, Qt::TopEdge, m_popover);
    }
    showMirrors();
    m_presentation->setPresented(true);
}

bool AboutSettingsPage::isShowingUpdateSettings() const {
    return m_presentation && m_presentation->isPresented();
}

void AboutSettingsPage::setAutomaticallyChecksForUpdates(bool on) {
    if (!m_updater.isSupported()) {
        return;
    }
    m_checks = on;
    m_updater.setAutomaticallyChecksForUpdates(on);
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsChangeAutomaticallyCheckForUpdates,
                          TelemetryProperties{{QStringLiteral("enabled"), on}});
    }
    showMirrors();
}

void AboutSettingsPage::setAutomaticallyDownloadsUpdates(bool on) {
    if (!m_updater.isSupported()) {
        return;
    }
    m_downloads = on;
    m_updater.setAutomaticallyDownloadsUpdates(on);
    if (on) {
        m_checks = true;
        m_updater.setAutomaticallyChecksForUpdates(true);
    }
    m_settings.setValue(kAutomaticallyInstallsUpdatesKey, on);
    m_settings.setValue(kAllowsAutomaticUpdatesKey, on);
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsChangeAutomaticallyDownloadUpdates,
                          TelemetryProperties{{QStringLiteral("enabled"), on}});
    }
    showMirrors();
}

void AboutSettingsPage::checkNow() {
    if (!m_updater.isSupported()) {
        return;
    }
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsClickCheckForUpdates, std::nullopt);
    }
    m_updater.checkForUpdates(Updater::Check::interactive);
    if (m_presentation) {
        m_presentation->setPresented(false);
    }
}

} // namespace mivo
