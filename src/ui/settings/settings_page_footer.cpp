#include "ui/settings/settings_page_footer.h"

#include "ui/settings/settings_text.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

SettingsText* footerText(const QString& text, QWidget* parent) {
    return new SettingsText(
        text, systemFont(12), [](const AppPalette& p) { return p.chrome.settingsFooterText; },
        SettingsText::Overflow::elides, parent);
}

} // namespace

QList<SettingsPageFooter::Item> SettingsPageFooter::items(const AppLinks& links) {
    return {{appUIText(QStringLiteral("Home")), QStringLiteral("home"), links.home},
            {appUIText(QStringLiteral("Rule Gallery")), QStringLiteral("rule_gallery"), links.ruleGallery},
            {appUIText(QStringLiteral("Privacy Policy")), QStringLiteral("privacy"), links.privacyPolicy},
            {appUIText(QStringLiteral("Terms of Use")), QStringLiteral("terms"), links.termsOfUse},
            {appUIText(QStringLiteral("Contact")), QStringLiteral("contact"), links.contactEmail}};
}

SettingsPageFooter::SettingsPageFooter(SettingsPage page, AppLinks links, SettingsAnalytics analytics,
                                       QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_appLinks(std::move(links))
    , m_analytics(std::move(analytics)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The divider is painted on the first point; the row starts 16 below it.
    column->addSpacing(1 + 16);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    SettingsText* notice = footerText(appUIText(QStringLiteral("Mivo")), this);
    notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(notice, 1);
    row->addSpacing(24);
    m_linkRow = new QWidget(this);
    row->addWidget(m_linkRow);
    column->addLayout(row);
    buildLinks();
}

void SettingsPageFooter::buildLinks() {
    // The links take their colours when made, so a new palette makes them anew.
    const AppPalette palette = appPaletteOf(this);
    const QObjectList old = m_linkRow->children();
    qDeleteAll(old);
    m_links.clear();
    m_separators.clear();
    auto* row = new QHBoxLayout(m_linkRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QList<Item> entries = items(m_appLinks);
    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            SettingsText* separator = footerText(appUIText(QStringLiteral("·")), m_linkRow);
            m_separators.append(separator);
            row->addWidget(separator);
        }
        AutomationLinkButtonConfiguration link;
        link.title = entries[i].title;
        link.fontSize = 12;
        link.fontWeight = QFont::Normal;
        link.alignment = Qt::AlignLeading | Qt::AlignVCenter;
        link.foregroundColor = palette.chrome.settingsFooterLink;
        link.hoverColor = palette.chrome.settingsFooterLinkHover;
        link.action = [this, item = entries[i]] {
            open(item);
        };
        auto* button = new AutomationLinkButton(std::move(link), m_linkRow);
        m_links.append(button);
        row->addWidget(button);
    }
    m_builtFor = palette;
}

bool SettingsPageFooter::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType() || event->type() == QEvent::Show) {
        if (appPaletteOf(this) != m_builtFor) {
            buildLinks();
        }
        update();
    }
    return QWidget::event(event);
}

void SettingsPageFooter::open(const Item& item) {
    if (m_analytics.track) {
        m_analytics.track(AnalyticsEvent::settingsClickFooterLink,
                          TelemetryProperties{{QStringLiteral("page"), settingsPageRawValue(m_page)},
                                              {QStringLiteral("destination"), item.destination}});
    }
    if (m_appLinks.open) {
        m_appLinks.open(item.url);
    }
}

void SettingsPageFooter::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), palette.chrome.settingsFooterDivider);
}

} // namespace mivo
