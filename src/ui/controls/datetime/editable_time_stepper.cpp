#include "ui/controls/datetime/editable_time_stepper.h"

#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace mivo {

namespace {

// Two monospaced digits at 13 points and the line edit's own inner margins.
constexpr int fieldWidth = 22;
constexpr int spacing = 2;
constexpr int arrowWidth = 14;
constexpr int arrowHeight = 7;
constexpr int arrowSpacing = 1;
constexpr int rowHeight = 24;

} // namespace

EditableTimeStepper::EditableTimeStepper(EditableTimeStepperModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_field(new QLineEdit(this)) {
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = systemFont(13, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    m_field->setFont(font);
    m_field->setGeometry(0, 0, fieldWidth, rowHeight);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.editText(text);
        refresh();
        emit edited();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_model.commit();
        refresh();
        emit edited();
    });
    setFixedSize(sizeHint());
    applyPalette();
    refresh();
}

QSize EditableTimeStepper::sizeHint() const { return {width, rowHeight}; }

QRect EditableTimeStepper::upArrowRect() const {
    const int x = fieldWidth + spacing;
    const int top = (rowHeight - 2 * arrowHeight - arrowSpacing) / 2;
    return {x, top, arrowWidth, arrowHeight};
}

QRect EditableTimeStepper::downArrowRect() const {
    return upArrowRect().translated(0, arrowHeight + arrowSpacing);
}

void EditableTimeStepper::refresh() {
    if (m_field->text() != m_model.editingText()) {
        const QSignalBlocker blocker(m_field);
        m_field->setText(m_model.editingText());
    }
}

bool EditableTimeStepper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            m_model.focusIn();
            refresh();
        } else if (event->type() == QEvent::FocusOut) {
            m_model.focusOut();
            refresh();
            emit edited();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditableTimeStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = appPaletteOf(this).secondaryText;
    if (!isEnabled()) {
        color = withOpacity(color, 0.4);
    }
    // The symbols are drawn 7 points high, centred in their frames.
    const auto symbolRect = [](const QRect& frame) {
        return QRectF(frame.center().x() - 3.5 + 0.5, frame.top(), 7, 7);
    };
    paintSymbol(painter, symbolRect(upArrowRect()), u"chevron.up", color);
    paintSymbol(painter, symbolRect(downArrowRect()), u"chevron.down", color);
}

void EditableTimeStepper::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (upArrowRect().adjusted(0, -2, 0, 0).contains(point)) {
        m_model.stepUp();
    } else if (downArrowRect().adjusted(0, 0, 0, 2).contains(point)) {
        m_model.stepDown();
    } else {
        return;
    }
    refresh();
    emit edited();
}

void EditableTimeStepper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.shown();
    refresh();
}

void EditableTimeStepper::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        applyPalette();
    }
}

void EditableTimeStepper::applyPalette() {
    const AppPalette palette = appPaletteOf(this);
    QPalette colors = m_field->palette();
    // The caret is drawn in the text colour, so it shows as primary text in both themes.
    colors.setColor(QPalette::Text, palette.primaryText);
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Window, Qt::transparent);
    m_field->setPalette(colors);
    update();
}

} // namespace mivo
