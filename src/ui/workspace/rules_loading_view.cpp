#include "ui/workspace/rules_loading_view.h"

#include "ui/workspace/automation_empty_state_view.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

RulesLoadingView::RulesLoadingView(Settings& settings, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent) {
    new AppThemeRoot(*this, themeManager, settings);
    UiEnvironment::followThemeRoot(*this);
    auto* column = new QVBoxLayout(this);
    // As high as the empty state's title stands.
    column->setContentsMargins(0, int(AutomationEmptyStateView::topPadding), 0, 0);
    m_title = new QLabel(appUIText(QStringLiteral("Loading your Rules…")), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(systemFont(21, QFont::DemiBold));
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addStretch(1);
    UiEnvironment::onChange(*this, [this] {
        applyPalette();
        update();
    });
    applyPalette();
}

void RulesLoadingView::applyPalette() {
    QPalette shade = m_title->palette();
    shade.setColor(QPalette::WindowText, withOpacity(appPaletteOf(this).secondaryText, 0.88));
    m_title->setPalette(shade);
}

void RulesLoadingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appPaletteOf(this).canvasBackground);
}

} // namespace mivo
