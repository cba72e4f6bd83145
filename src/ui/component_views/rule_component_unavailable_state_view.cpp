#include "ui/component_views/rule_component_unavailable_state_view.h"

#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/system_font.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal kFontSize = 12.5;
constexpr int kMaximumLines = 2;

/// Plain runs as label mark-up: every run escaped, so nothing in a title is read as mark-up.
QString runsMarkup(const std::vector<EmphasisRun>& runs) {
    QString markup;
    for (const EmphasisRun& run : runs) {
        const QString text = run.text.toHtmlEscaped();
        markup +=
            run.emphasized ? QStringLiteral("<span style=\"font-weight:600\">%1</span>").arg(text) : text;
    }
    return markup;
}

QLabel* makeLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(systemFont(kFontSize));
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Two lines at most; a longer text is cut at the second line.
    label->setMaximumHeight(
        static_cast<int>(std::ceil(QFontMetricsF(label->font()).lineSpacing() * kMaximumLines)));
    return label;
}

void setTextColor(QLabel& label, const QColor& color) {
    QPalette colors = label.palette();
    colors.setColor(QPalette::WindowText, color);
    label.setPalette(colors);
}

} // namespace

std::vector<EmphasisRun> unavailableHeadlineRuns(const RuleComponentUnavailablePresentation& presentation) {
    std::vector<EmphasisRun> runs = emphasisRuns(presentation.status);
    if (presentation.title) {
        runs.push_back({QStringLiteral(": "), false});
        runs.push_back({QChar(0x201C) + *presentation.title + QChar(0x201D), true});
    }
    return runs;
}

RuleComponentUnavailableStateView::RuleComponentUnavailableStateView(
    RuleComponentUnavailablePresentation presentation, std::function<void()> openHomePage, QWidget* parent)
    : QWidget(parent)
    , m_presentation(std::move(presentation)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(3);
    m_headline = makeLine(this);
    m_headline->setTextFormat(Qt::RichText);
    m_headline->setText(runsMarkup(unavailableHeadlineRuns(m_presentation)));
    column->addWidget(m_headline);

    m_actionText = makeLine(this);
    m_actionText->setTextFormat(Qt::PlainText);
    if (m_presentation.detail == RuleComponentUnavailableDetail::updateOrReplace) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        AutomationLinkButtonConfiguration link;
        link.title = QStringLiteral("Update Mivo");
        link.action = std::move(openHomePage);
        link.fontSize = kFontSize;
        m_link = new AutomationLinkButton(link, this);
        m_actionText->setText(QStringLiteral(", or change/remove it."));
        row->addWidget(m_link, 0, Qt::AlignBaseline);
        row->addWidget(m_actionText, 1, Qt::AlignBaseline);
        column->addLayout(row);
    } else {
        const QString change = QStringLiteral("Change or remove it.");
        m_actionText->setText(m_presentation.reason ? *m_presentation.reason + u' ' + change : change);
        column->addWidget(m_actionText);
    }
    applyPalette();
}

bool RuleComponentUnavailableStateView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleComponentUnavailableStateView::applyPalette() {
    const AppPalette palette = appPaletteOf(this);
    setTextColor(*m_headline, withOpacity(palette.secondaryText, 0.86));
    setTextColor(*m_actionText, withOpacity(palette.secondaryText, 0.72));
}

} // namespace mivo
