#include "ui/settings/settings_sidebar_view.h"

#include "ui/settings/settings_text.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

struct PageRow {
    SettingsPage page;
    const char* title;
    const char* symbol;
    AnalyticsEvent event;
};

constexpr PageRow pageRows[] = {
    {SettingsPage::general, "General", "gearshape", AnalyticsEvent::sidebarClickGeneral},
    {SettingsPage::permissions, "Permissions", "hand.raised", AnalyticsEvent::sidebarClickPermissions},
    {SettingsPage::about, "About", "info.circle", AnalyticsEvent::sidebarClickAbout},
};

constexpr qreal kRowLeading = 11;
constexpr qreal kRowTrailing = 9;
constexpr qreal kSymbolSize = 14;
constexpr qreal kSymbolSpacing = 7;

} // namespace

SettingsSidebarRow::SettingsSidebarRow(QString title, QString systemImage, bool secondary, qreal rowHeight,
                                       std::function<void()> action, QWidget* parent)
    : ControlButton(parent)
    , m_title(std::move(title))
    , m_systemImage(std::move(systemImage))
    , m_secondary(secondary)
    , m_rowHeight(rowHeight)
    , m_action(std::move(action)) {
    setFont(systemFont(13));
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_title);
}

void SettingsSidebarRow::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QColor SettingsSidebarRow::background(bool selected, bool hovering, const AppPalette& palette) {
    if (selected) {
        return palette.chrome.settingsSelectionBackground;
    }
    if (hovering) {
        return palette.chrome.settingsHoverBackground;
    }
    return Qt::transparent;
}

QColor SettingsSidebarRow::currentBackground() const {
    return background(m_selected, isHovering(), appPaletteOf(this));
}

QSize SettingsSidebarRow::sizeHint() const {
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_title);
    return {int(kRowLeading + kSymbolSize + kSymbolSpacing + text + kRowTrailing), int(m_rowHeight)};
}

void SettingsSidebarRow::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background(m_selected, isHovering(), palette));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor foreground = m_secondary ? palette.secondaryText : palette.primaryText;
    const QRectF symbol(kRowLeading, (height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    paintSymbol(painter, symbol, m_systemImage, foreground);
    painter.setPen(foreground);
    painter.setFont(font());
    const qreal textX = symbol.right() + kSymbolSpacing;
    const QRectF textRect(textX, 0, width() - textX - kRowTrailing, height());
    painter.drawText(textRect, Qt::AlignLeading | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(m_title, Qt::ElideRight, textRect.width()));
}

void SettingsSidebarRow::activate() {
    if (m_action) {
        m_action();
    }
}

SettingsSidebarView::SettingsSidebarView(Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    const int padding = int(m_configuration.horizontalPadding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new SettingsText(
        appUIText(QStringLiteral("Settings")), systemFont(12, QFont::DemiBold),
        [](const AppPalette& p) { return p.tertiaryText; }, SettingsText::Overflow::elides, this);
    auto* titleBox = new QVBoxLayout;
    // The window has no title-bar band above the pane: the room the rules sidebar leaves above
    // its title.
    titleBox->setContentsMargins(16, kTitleTopPadding, 0, 5);
    titleBox->addWidget(m_title);
    column->addLayout(titleBox);

    auto* list = new QVBoxLayout;
    list->setContentsMargins(padding, 0, padding, 0);
    list->setSpacing(2);
    for (const PageRow& page : pageRows) {
        auto* row = new SettingsSidebarRow(
            QString::fromUtf8(page.title), QString::fromUtf8(page.symbol), false, m_configuration.rowHeight,
            [this, target = page.page] { selectPage(target); }, this);
        row->setObjectName(QStringLiteral("settings.page.") + settingsPageRawValue(page.page));
        row->setSelected(page.page == m_configuration.selection);
        list->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(list);
    column->addStretch(1);

    // The divider is painted on the bottom block's first point.
    m_bottom = new QWidget(this);
    auto* bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(padding, 1 + 4, padding, 4);
    m_back = new SettingsSidebarRow(
        appUIText(QStringLiteral("Back to Rules")), QStringLiteral("arrow.left"), true,
        m_configuration.rowHeight, [this] { backToRules(); }, m_bottom);
    bottom->addWidget(m_back);
    column->addWidget(m_bottom);
}

SettingsSidebarRow* SettingsSidebarView::row(SettingsPage page) const { return m_rows.value(int(page)); }

void SettingsSidebarView::setSelection(SettingsPage page) {
    m_configuration.selection = page;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setSelected(pageRows[i].page == page);
    }
}

void SettingsSidebarView::selectPage(SettingsPage page) {
    if (m_configuration.analytics.track) {
        m_configuration.analytics.track(pageRows[int(page)].event, std::nullopt);
    }
    setSelection(page);
    if (m_configuration.onSelect) {
        m_configuration.onSelect(page);
    }
}

void SettingsSidebarView::backToRules() {
    if (m_configuration.analytics.track) {
        m_configuration.analytics.track(AnalyticsEvent::sidebarClickBackToRules, std::nullopt);
    }
    if (m_configuration.onBackToRules) {
        m_configuration.onBackToRules();
    }
}

void SettingsSidebarView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(QRectF(0, m_bottom->y(), width(), 1), withOpacity(palette.divider, 0.42));
}

} // namespace mivo
