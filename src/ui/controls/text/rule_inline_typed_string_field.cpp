#include "ui/controls/text/rule_inline_typed_string_field.h"

#include "model/json/json_coding.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace mivo {
namespace {

constexpr qreal kRowHeight = 21;
constexpr qreal kHorizontalInset = 3;
constexpr int kWrappingPadding = 4;
constexpr int kClearButtonSide = 11;

bool textIsPresent(const QString& text, bool preservesWhitespace) {
    return preservesWhitespace ? !text.isEmpty() : !text.trimmed().isEmpty();
}

/// The round "xmark" that empties the field.
class ClearButton final : public QWidget {
public:
    ClearButton(std::function<void()> action, const QString& accessibleLabel)
        : m_action(std::move(action))
        , m_symbol(new RuleInlineSymbolView(QStringLiteral("xmark.circle.fill"), kClearButtonSide, this)) {
        setFixedSize(kClearButtonSide, kClearButtonSide);
        m_symbol->setGeometry(rect());
        setAccessibleName(accessibleLabel);
        setCursor(Qt::ArrowCursor);
    }
    void setColor(const QColor& color) { m_symbol->setColor(color); }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
    RuleInlineSymbolView* m_symbol;
};

} // namespace

RuleInlineTypedStringMetrics RuleInlineTypedStringMetrics::measure(const QString& text,
                                                                   const RuleInlineTypedStringSizing& sizing,
                                                                   const QFont& font) {
    const QFontMetricsF metrics(font);
    RuleInlineTypedStringMetrics result;
    result.isTextPresent = textIsPresent(text, sizing.preservesWhitespace);
    const qreal measured = metrics.horizontalAdvance(result.isTextPresent ? text : sizing.placeholder);
    qreal width = std::max(sizing.minimumWidth, std::ceil(measured) + 2 * kHorizontalInset);
    width = std::max(width, sizing.width.value_or(0));
    if (sizing.maximumWidth) {
        width = std::min(width, *sizing.maximumWidth);
    }
    result.width = width;
    // Wrapping once the text no longer fits the widest field's text area: a line that does not
    // fit would scroll sideways to the caret while it is typed, past the text's start.
    result.wraps = result.isTextPresent && sizing.maximumWidth &&
                   std::ceil(measured) + 2 * kHorizontalInset > *sizing.maximumWidth;
    if (result.wraps) {
        // Measured at the width the view wraps at: the field's less its insets.
        const qreal wrapWidth = std::max(width, sizing.minimumWidth) - 2 * kHorizontalInset;
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, wrapWidth, std::numeric_limits<qreal>::max()),
                                                   Qt::TextWordWrap | Qt::AlignLeft, text);
        // The text view breaks its lines itself (a word longer than a line anywhere): as tall as
        // those lines, or it scrolls its first lines out of sight.
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal linesHeight = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(wrapWidth);
            linesHeight += line.height();
        }
        layout.endLayout();
        // The text view counts a last line as shown only with a pixel to spare below it;
        // without it, typing scrolls the first line out of sight.
        result.height = std::max({kRowHeight, std::ceil(bounds.height()) + 1, std::ceil(linesHeight) + 1});
        result.verticalInset = 0;
    } else {
        result.height = kRowHeight;
        result.verticalInset = std::max<qreal>(0, (kRowHeight - metrics.lineSpacing()) / 2);
    }
    return result;
}

RuleInlineTypedStringContent::RuleInlineTypedStringContent(RuleInlineTypedStringSizing sizing,
                                                           ValueBinding<QString> text, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_sizing(std::move(sizing))
    , m_text(std::move(text)) {
    setFont(ruleInlineControlFont());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPlainText(m_text.get());
    connect(this, &QPlainTextEdit::textChanged, this, &RuleInlineTypedStringContent::textEdited);
    applyColors();
    relayout();
}

void RuleInlineTypedStringContent::setTextAlignment(Qt::Alignment alignment) {
    m_alignment = alignment & (Qt::AlignHCenter | Qt::AlignRight) ? alignment & Qt::AlignHorizontal_Mask
                                                                  : Qt::AlignLeft;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(m_alignment);
    document()->setDefaultTextOption(option);
    viewport()->update();
}

void RuleInlineTypedStringContent::setForegroundColorOverride(std::optional<QColor> color) {
    m_foregroundOverride = std::move(color);
    applyColors();
}

void RuleInlineTypedStringContent::setSizing(RuleInlineTypedStringSizing sizing) {
    m_sizing = std::move(sizing);
    relayout();
}

void RuleInlineTypedStringContent::refresh() {
    const QString bound = m_text.get();
    if (bound != toPlainText()) {
        m_writingBack = true;
        setPlainText(bound);
        m_writingBack = false;
    }
    relayout();
    applyColors();
}

void RuleInlineTypedStringContent::textEdited() {
    if (!m_writingBack) {
        const QString shown = toPlainText();
        if (shown != m_text.get()) {
            m_text.set(shown);
        }
    }
    relayout();
    applyColors();
}

void RuleInlineTypedStringContent::relayout() {
    m_metrics = RuleInlineTypedStringMetrics::measure(toPlainText(), m_sizing, font());
    setLineWrapMode(m_metrics.wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const int padding = m_metrics.wraps ? kWrappingPadding : 0;
    const qreal inset = m_metrics.verticalInset;
    setViewportMargins(int(kHorizontalInset), int(std::floor(inset)) + padding, int(kHorizontalInset),
                       int(std::ceil(inset)) + padding);
    setFixedSize(int(std::ceil(m_metrics.width)), int(std::ceil(m_metrics.height)) + 2 * padding);
    // One line never scrolls sideways or down, and a wrapped text shows from its start unless it
    // is being edited.
    horizontalScrollBar()->setValue(0);
    if (!m_metrics.wraps || !m_focused) {
        verticalScrollBar()->setValue(0);
    }
}

bool RuleInlineTypedStringContent::showsPlaceholder() const { return !m_metrics.isTextPresent && !m_focused; }

QColor RuleInlineTypedStringContent::textColor() const {
    if (m_foregroundOverride) {
        return *m_foregroundOverride;
    }
    const AppPalette palette = appPaletteOf(this);
    return m_focused || m_metrics.isTextPresent ? palette.activeForeground
                                                : palette.inlineControl.inactiveForeground;
}

void RuleInlineTypedStringContent::applyColors() {
    QPalette colors = palette();
    const QColor color = textColor();
    colors.setColor(QPalette::Text, color);
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Window, Qt::transparent);
    if (colors != palette()) {
        setPalette(colors);
    }
    viewport()->update();
}

void RuleInlineTypedStringContent::requestFocus() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible()) {
                setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

void RuleInlineTypedStringContent::submit() {
    if (!m_sizing.preservesWhitespace) {
        const QString text = m_text.get();
        const QString trimmed = text.trimmed();
        if (trimmed != text) {
            m_text.set(trimmed);
            refresh();
        }
    }
    if (m_onSubmit) {
        m_onSubmit();
    }
}

void RuleInlineTypedStringContent::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        clearFocus();
        return;
    case Qt::Key_Escape:
        clearFocus();
        return;
    case Qt::Key_Tab:
        focusNextChild();
        return;
    case Qt::Key_Backtab:
        focusPreviousChild();
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}

void RuleInlineTypedStringContent::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (!m_focused) {
        m_focused = true;
        applyColors();
        emit focusChanged(true);
    }
}

void RuleInlineTypedStringContent::wheelEvent(QWheelEvent* event) { event->ignore(); }

void RuleInlineTypedStringContent::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Another window coming forward, or a menu opening, does not end editing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (m_focused) {
        m_focused = false;
        applyColors();
        // Editing over, the text shows from its start: the caret left at its end would keep a
        // text as wide as the field scrolled past its first letters.
        moveCursor(QTextCursor::Start);
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        emit focusChanged(false);
    }
}

void RuleInlineTypedStringContent::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!showsPlaceholder()) {
        return;
    }
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(appPaletteOf(this).inlineControl.inactiveForeground);
    painter.drawText(QRectF(viewport()->rect()), int(m_alignment | Qt::AlignTop) | Qt::TextSingleLine,
                     m_sizing.placeholder);
}

bool RuleInlineTypedStringContent::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyColors();
    }
    return QPlainTextEdit::event(event);
}

RuleInlineTypedStringField::RuleInlineTypedStringField(RuleInlineTypedStringSizing sizing,
                                                       ValueBinding<QString> text,
                                                       RuleInlineTypedStringFieldOptions options,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_options(std::move(options))
    , m_shell(new RuleInlineControlShell(false)) {
    // Typed changes go through the environment's undo grouping under this field's key.
    ValueBinding<QString> proxy{[this] { return m_text.get(); },
                                [this](QString value) {
                                    UiEnvironment::of(this).value<RuleTextUndoGroupingKey>().run(
                                        undoGroupingKey(), [&] { m_text.set(value); });
                                }};
    m_content = new RuleInlineTypedStringContent(std::move(sizing), std::move(proxy));
    m_content->setTextAlignment(m_options.textAlignment);
    m_content->setOnSubmit(m_options.onSubmit);
    auto* clear = new ClearButton([this] { this->clear(); }, m_options.clearAccessibilityLabel);
    m_clearButton = clear;
    m_clearSpace = new QWidget;
    m_clearSpace->setFixedSize(kClearButtonSide, kClearButtonSide);
    m_shell->contentLayout()->setSpacing(2);
    m_shell->contentLayout()->addWidget(m_content);
    m_shell->contentLayout()->addWidget(m_clearButton);
    m_shell->contentLayout()->addWidget(m_clearSpace);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_dismissMonitor = new FocusDismissMonitor(*this, [this] { m_content->clearFocus(); });
    connect(m_content, &RuleInlineTypedStringContent::focusChanged, this,
            &RuleInlineTypedStringField::focusChanged);
    connect(m_content, &QPlainTextEdit::textChanged, this, &RuleInlineTypedStringField::updateClearButton);
    clear->setColor(withOpacity(appPaletteOf(this).secondaryText, 0.8));
    updateClearButton();
}

RuleInlineTypedStringField::~RuleInlineTypedStringField() = default;

QString RuleInlineTypedStringField::undoGroupingKey() const { return uuidText(m_undoGroupingID); }

void RuleInlineTypedStringField::refresh() {
    m_content->refresh();
    updateClearButton();
}

void RuleInlineTypedStringField::clear() {
    // Straight to the binding: clearing is its own step, not part of a run of typing.
    m_text.set(QString());
    m_content->refresh();
    updateClearButton();
    if (m_options.onClear) {
        m_options.onClear();
    }
    m_content->requestFocus();
}

void RuleInlineTypedStringField::updateClearButton() {
    const bool shows = m_options.onClear && !m_text.get().isEmpty();
    m_clearButton->setVisible(shows);
    m_clearSpace->setVisible(!shows && m_options.reservesClearButtonSpace);
}

void RuleInlineTypedStringField::focusChanged(bool focused) {
    m_shell->setActive(focused);
    m_dismissMonitor->setActive(focused);
    const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>();
    const QString current = m_text.get();
    if (focused) {
        m_textBeforeEditing = current;
        if (context) {
            context->track(AnalyticsEvent::componentEditorFocusParameter);
        }
        return;
    }
    if (!m_textBeforeEditing || *m_textBeforeEditing == current) {
        return;
    }
    m_textBeforeEditing = current;
    if (context) {
        context->trackParameterChange(context->controlType.value_or(QStringLiteral("text")),
                                      QStringLiteral("submit"));
    }
}

void RuleInlineTypedStringField::enterEvent(QEnterEvent*) { m_shell->setHovering(true); }

void RuleInlineTypedStringField::leaveEvent(QEvent*) { m_shell->setHovering(false); }

void RuleInlineTypedStringField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_options.automaticallyFocuses) {
        m_content->requestFocus();
    }
}

} // namespace mivo
