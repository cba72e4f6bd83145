#include "ui/settings/settings_screen_view.h"

#include "ui/settings/about_settings_page.h"
#include "ui/settings/appearance_settings_section.h"
#include "ui/settings/general_application_settings_section.h"
#include "ui/settings/permissions_settings_page.h"
#include "ui/settings/rule_backup_settings_section.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/settings_page_footer.h"
#include "ui/settings/settings_text.h"
#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mivo {

namespace {

/// The scroll view's content: the settings background under the page and the footer.
class SettingsScrollContent final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), appPaletteOf(this).settingsBackground);
    }
};

/// The hairline under the title bar: `divider` at 70 %.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(appPaletteOf(this).divider, 0.7));
    }
};

} // namespace

SettingsScreenView::SettingsScreenView(SettingsScreenServices services, SettingsPage page, bool isActive,
                                       QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_page(page)
    , m_isActive(isActive) {
    // The thin overlay knob of the other lists, not a scroll bar beside the pages.
    m_scroll = new ThinVerticalScrollArea(this);
    m_hairline = new Hairline(this);
    buildPage(false);
}

SettingsScreenView::~SettingsScreenView() = default;

qreal SettingsScreenView::pageTopPadding(qreal width) {
    return std::max((width - SettingsLayoutMetrics::pageContentMaximumWidth) * 0.5, 32.0) * 0.25;
}

void SettingsScreenView::setPage(SettingsPage page) {
    if (page == m_page) {
        return;
    }
    m_page = page;
    buildPage(isVisible());
}

void SettingsScreenView::setActive(bool isActive) {
    m_isActive = isActive;
    if (m_backup) {
        m_backup->setActive(isActive);
    }
}

QWidget* SettingsScreenView::makeGeneralPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    m_generalTitle = new SettingsText(
        QStringLiteral("General"), systemFont(20, QFont::DemiBold),
        [](const AppPalette& p) { return p.primaryText; }, SettingsText::Overflow::elides, page);
    column->addWidget(m_generalTitle);
    auto* sections = new QVBoxLayout;
    sections->setSpacing(22);
    m_general = new GeneralApplicationSettingsSection(
        {m_services.settings, m_services.launchAtLogin, m_services.analytics, m_services.openLoginItems},
        page);
    sections->addWidget(m_general);
    sections->addWidget(new AppearanceSettingsSection(m_services.settings, m_services.analytics, page));
    sections->addWidget(new RuleBehaviorSettingsSection(m_services.settings, m_services.analytics, page));
    m_backup = new RuleBackupSettingsSection({m_services.backups, m_services.clock, m_services.logWindow,
                                              m_services.backupsFolder, m_services.openFolder,
                                              m_services.analytics, m_services.calendar},
                                             m_isActive, page);
    sections->addWidget(m_backup);
    column->addLayout(sections);
    return page;
}

void SettingsScreenView::buildPage(bool animated) {
    if (animated && m_scroll->widget()) {
        // The old page fades out over the new one.
        delete m_fade;
        auto* fade = new QLabel(this);
        fade->setPixmap(m_scroll->grab());
        fade->setGeometry(m_scroll->geometry());
        fade->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* effect = new QGraphicsOpacityEffect(fade);
        fade->setGraphicsEffect(effect);
        auto* animation = new QVariantAnimation(fade);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setDuration(int(kPageTransitionDuration.count()));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, effect,
                [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
        connect(animation, &QVariantAnimation::finished, fade, &QObject::deleteLater);
        fade->show();
        m_hairline->raise();
        animation->start();
        m_fade = fade;
    }

    m_generalTitle = nullptr;
    m_general = nullptr;
    m_backup = nullptr;
    m_permissions = nullptr;
    m_about = nullptr;
    m_frame = nullptr;

    const qreal top = pageTopPadding(width());
    switch (m_page) {
    case SettingsPage::general:
        m_frame = settingsPageFrame(makeGeneralPage(), top, 32);
        m_pageView = m_frame;
        break;
    case SettingsPage::permissions:
        m_permissions = new PermissionsSettingsPage(
            m_services.permissionCache, m_services.hub,
            [this](AppPermissionState::Kind kind) { openPermissionSettings(kind); }, m_services.browsers,
            [this] { addBrowserExtension(); });
        m_frame = settingsPageFrame(m_permissions, top, 32);
        m_pageView = m_frame;
        break;
    case SettingsPage::about:
        m_about = new AboutSettingsPage(top, m_services.updater, m_services.settings, m_services.analytics,
                                        m_services.applicationIcon);
        m_pageView = m_about;
        break;
    }

    auto* content = new SettingsScrollContent;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pageView->setParent(content);
    column->addWidget(m_pageView);
    column->addSpacing(22);
    column->addStretch(1);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(32, 0, 32, 32);
    m_footer = new SettingsPageFooter(m_page, m_services.links, m_services.analytics, content);
    m_footer->setMaximumWidth(int(SettingsLayoutMetrics::pageContentMaximumWidth));
    // Centred, and no wider than 560: what the footer cannot take goes to both sides alike.
    footerRow->addStretch(1);
    footerRow->addWidget(m_footer, 1000);
    footerRow->addStretch(1);
    column->addLayout(footerRow);
    // The old page and its state go; the new one starts at the top.
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(0);
    m_hairline->raise();
}

void SettingsScreenView::finishPageTransition() { delete m_fade; }

void SettingsScreenView::applyTopPadding() {
    const qreal top = pageTopPadding(width());
    if (m_about) {
        m_about->setTopPadding(top);
    } else if (m_frame) {
        m_frame->setTopPadding(top);
    }
}

void SettingsScreenView::resizeEvent(QResizeEvent*) {
    m_scroll->setGeometry(rect());
    m_hairline->setGeometry(0, 0, width(), 1);
    applyTopPadding();
}

void SettingsScreenView::openPermissionSettings(AppPermissionState::Kind kind) {
    const bool screen = kind == AppPermissionState::Kind::screenRecording;
    if (m_services.analytics.track) {
        m_services.analytics.track(
            AnalyticsEvent::settingsClickPermissionAction,
            TelemetryProperties{{QStringLiteral("source"), QStringLiteral("permissions")},
                                {QStringLiteral("permission"), screen ? QStringLiteral("screen_recording")
                                                                      : QStringLiteral("accessibility")},
                                {QStringLiteral("action"), QStringLiteral("open_system_settings")}});
    }
    if (m_services.resolvePermission) {
        m_services.resolvePermission(screen ? RuleSystemPermissionRequirement::screenRecording
                                            : RuleSystemPermissionRequirement::accessibility);
    }
}

void SettingsScreenView::addBrowserExtension() {
    if (m_services.analytics.track) {
        m_services.analytics.track(
            AnalyticsEvent::settingsClickPermissionAction,
            TelemetryProperties{{QStringLiteral("source"), QStringLiteral("permissions")},
                                {QStringLiteral("permission"), QStringLiteral("automation_google_chrome")},
                                {QStringLiteral("action"), QStringLiteral("request")}});
    }
    if (m_services.resolvePermission) {
        m_services.resolvePermission(RuleSystemPermissionRequirement::automationGoogleChrome);
    }
}

} // namespace mivo
