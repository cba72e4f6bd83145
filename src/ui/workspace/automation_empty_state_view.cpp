#include "ui/workspace/automation_empty_state_view.h"

#include "ui/sidebar/automation_add_rule_button.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

/// A wrapped label as tall as its text at its own width: a layout asks for the height at the
/// width of the whole column, where the sentence would take one line and lose the rest.
class ColumnLabel final : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override {
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

} // namespace

AutomationEmptyStateView::AutomationEmptyStateView(std::function<void()> onAdd,
                                                   std::function<void()> onOpenGallery, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, int(topPadding), 0, 0);
    column->setSpacing(0);

    m_title = new QLabel(appUIText(QStringLiteral("Create your first Rule")), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(systemFont(21, QFont::DemiBold));

    m_explanation =
        new ColumnLabel(appUIText(QStringLiteral("Build rules that automatically respond to events, check "
                                                 "conditions as needed, and perform specific actions.")),
                        this);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_explanation->setWordWrap(true);
    m_explanation->setFont(systemFont(15, QFont::Medium));
    m_explanation->setFixedWidth(int(explanationWidth));
    // A longer translation stops after three lines.
    const QFontMetricsF metrics(m_explanation->font());
    m_explanation->setMaximumHeight(qCeil(metrics.lineSpacing() * explanationMaximumLines));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(20);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    texts->addWidget(m_explanation, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addSpacing(65);

    m_addRule = makeAutomationAddRuleButton({.action = std::move(onAdd),
                                             .title = appUIText(QStringLiteral("Add Rule")),
                                             .width = 148,
                                             .height = 30,
                                             .fillsWidth = false,
                                             .cornerRadius = 999,
                                             .spacing = 7,
                                             .iconSize = 12.5,
                                             .textSize = 13},
                                            this);
    AutomationLinkButtonConfiguration gallery;
    gallery.title = appUIText(QStringLiteral("Explore the Rule Gallery"));
    gallery.action = std::move(onOpenGallery);
    gallery.systemImage = QStringLiteral("square.stack.3d.up");
    gallery.fontSize = 13;
    gallery.fontWeight = QFont::Normal;
    gallery.alignment = Qt::AlignLeading | Qt::AlignVCenter;
    m_gallery = new AutomationLinkButton(std::move(gallery), this);
    m_gallery->setAccessibleName(
        appUIText(QStringLiteral("Not sure where to start? Explore the Rule Gallery")));

    // The action row is drawn 10 points below its place without moving anything else: a
    // container as tall as the row, holding the row 10 points down.
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(20);
    row->addWidget(m_addRule);
    row->addWidget(m_gallery);
    actions->setFixedHeight(qMax(m_addRule->sizeHint().height(), m_gallery->sizeHint().height()) + 10);
    column->addWidget(actions, 0, Qt::AlignHCenter);
    column->addStretch(1);
    applyPalette();
}

void AutomationEmptyStateView::applyPalette() {
    const AppPalette palette = appPaletteOf(this);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, withOpacity(palette.secondaryText, 0.88));
    m_title->setPalette(title);
    QPalette explanation = m_explanation->palette();
    explanation.setColor(QPalette::WindowText, withOpacity(palette.secondaryText, 0.68));
    m_explanation->setPalette(explanation);
}

bool AutomationEmptyStateView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        applyPalette();
        update();
    }
    return QWidget::event(event);
}

void AutomationEmptyStateView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.editorBackground);
    painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(palette.divider, 0.7));
}

} // namespace mivo
