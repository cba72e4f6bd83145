#include "ui/logs/execution_log_diagnostic_disclosure.h"

#include "shared/localization.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/reveal_clip.h"
#include "widgets/environment/clock_animation.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr int kTextInset = 8;

/// The chevron and the word "Diagnostic", the whole width clickable.
class DiagnosticToggle final : public QWidget {
public:
    DiagnosticToggle(ExecutionLogDiagnosticDisclosure& owner)
        : QWidget(&owner)
        , m_owner(owner) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = appPaletteOf(this);
        const QRectF chevron(0, (height() - 11) / 2.0, 11, 11);
        painter.save();
        painter.translate(chevron.center());
        painter.rotate(90 * m_owner.openFraction());
        paintSymbol(painter, QRectF(-5.5, -5.5, 11, 11), u"chevron.right", palette.tertiaryText);
        painter.restore();
        painter.setFont(systemFont(12, QFont::Medium));
        painter.setPen(palette.secondaryText);
        painter.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         localizedAppString(QStringLiteral("execution-logs.detail.diagnostic"),
                                            QStringLiteral("Diagnostic"), AppStringTable::ExecutionLogs));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_owner.toggleExpanded();
        }
    }

private:
    ExecutionLogDiagnosticDisclosure& m_owner;
};

} // namespace

ExecutionLogDiagnosticDisclosure::ExecutionLogDiagnosticDisclosure(QString diagnostic, Clock& clock,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_diagnostic(std::move(diagnostic))
    , m_opening(new ClockAnimation(clock, logToggleEaseInOut(), logToggleDuration, 0, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_toggle = new DiagnosticToggle(*this);
    layout->addWidget(m_toggle);
    m_clip = new RevealClip(this);
    m_clip->hide();
    layout->addWidget(m_clip);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(m_opening, &ClockAnimation::valueChanged, this,
            [this](qreal fraction) { applyFraction(fraction); });
    connect(m_opening, &ClockAnimation::finished, this, [this] {
        if (!m_isExpanded) {
            // Closed: the text goes.
            delete m_text;
            m_clip->hide();
        }
    });
}

qreal ExecutionLogDiagnosticDisclosure::openFraction() const { return m_opening->value(); }

void ExecutionLogDiagnosticDisclosure::toggleExpanded() {
    m_isExpanded = !m_isExpanded;
    if (m_isExpanded && !m_text) {
        makeText();
    }
    m_opening->animateTo(m_isExpanded ? 1 : 0);
    m_toggle->update();
}

void ExecutionLogDiagnosticDisclosure::makeText() {
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("diagnostic-text"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = systemFont(13);
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    m_text->setFont(font);
    m_text->document()->setDocumentMargin(0);
    // A diagnostic may hold what a step was given, however long: only its first part is laid out.
    m_text->setPlainText(boundedText(m_diagnostic, kLongestShownText));
    m_text->setContentsMargins(kTextInset, 0, 0, 0);
    QPalette colours = m_text->palette();
    const AppPalette& palette = appPaletteOf(this);
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, palette.bodyTextColor);
    m_text->setPalette(colours);
    m_text->viewport()->setAutoFillBackground(false);
    connect(m_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitTextHeight(); });
    m_clip->setFraction(m_opening->value());
    m_clip->setContent(m_text);
    m_clip->show();
    fitTextHeight();
}

void ExecutionLogDiagnosticDisclosure::applyFraction(qreal fraction) {
    m_clip->setFraction(fraction);
    m_toggle->update();
    update();
}

void ExecutionLogDiagnosticDisclosure::fitTextHeight() {
    if (!m_text) {
        return;
    }
    // The plain-text layout measures its document in lines, but places each line at its own
    // laid-out height, which can be a little more than the font's line spacing: the blocks'
    // own rectangles are what shows.
    QAbstractTextDocumentLayout* layout = m_text->document()->documentLayout();
    qreal blocks = 0;
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        blocks += layout->blockBoundingRect(block).height();
    }
    const qreal lines = layout->documentSize().height();
    const int height = qCeil(std::max(blocks, lines * QFontMetricsF(m_text->font()).lineSpacing())) + 2;
    if (m_text->height() != height || m_text->minimumHeight() != height) {
        m_text->setFixedHeight(height);
    }
    m_text->verticalScrollBar()->setValue(0);
}

bool ExecutionLogDiagnosticDisclosure::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        fitTextHeight();
    }
    return handled;
}

void ExecutionLogDiagnosticDisclosure::paintEvent(QPaintEvent*) {
    if (!m_text) {
        return;
    }
    QPainter painter(this);
    const QRect text = m_clip->geometry();
    painter.fillRect(QRect(text.left(), text.top(), 1, text.height()),
                     withOpacity(appPaletteOf(this).secondaryText, 0.1));
}

} // namespace mivo
