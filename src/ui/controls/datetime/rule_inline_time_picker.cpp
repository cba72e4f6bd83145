#include "ui/controls/datetime/rule_inline_time_picker.h"

#include "ui/controls/datetime/editable_time_stepper.h"
#include "ui/controls/datetime/rule_inline_picker_button.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mivo {

namespace {

QLabel* colonLabel(QWidget* parent) {
    auto* colon = new QLabel(QStringLiteral(":"), parent);
    colon->setFont(systemFont(13, QFont::DemiBold));
    colon->setFixedWidth(4);
    colon->setAlignment(Qt::AlignCenter);
    QPalette colors = colon->palette();
    colors.setColor(QPalette::WindowText, appPaletteOf(parent).secondaryText);
    colon->setPalette(colors);
    return colon;
}

} // namespace

RuleTimeStepperRow::RuleTimeStepperRow(EditableTimeStepperModel& hour, EditableTimeStepperModel& minute,
                                       EditableTimeStepperModel& second, QWidget* parent)
    : QWidget(parent)
    , m_steppers{new EditableTimeStepper(hour, this), new EditableTimeStepper(minute, this),
                 new EditableTimeStepper(second, this)} {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(3);
    layout->addStretch();
    auto* clock = new RuleInlineSymbolView(QStringLiteral("clock"), 12, this);
    clock->setColor(appPaletteOf(this).secondaryText);
    clock->setFixedSize(10, 24);
    layout->addWidget(clock);
    layout->addWidget(m_steppers[0]);
    layout->addWidget(colonLabel(this));
    layout->addWidget(m_steppers[1]);
    layout->addWidget(colonLabel(this));
    layout->addWidget(m_steppers[2]);
    for (EditableTimeStepper* stepper : m_steppers) {
        // A change in one field can change the others (the hour reaching 24 zeroes the minutes).
        connect(stepper, &EditableTimeStepper::edited, this, [this] {
            refresh();
            emit edited();
        });
    }
}

void RuleTimeStepperRow::refresh() {
    for (EditableTimeStepper* stepper : m_steppers) {
        stepper->refresh();
    }
}

void RuleTimeStepperRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, appPaletteOf(this).controlBackground);
}

RuleInlineTimePopover::RuleInlineTimePopover(const QString& stored, int maximumHour,
                                             std::function<void(const QString&)> write, QWidget* parent)
    : QWidget(parent)
    , m_controls(maximumHour, std::move(write)) {
    m_controls.load(stored);
    m_row = new RuleTimeStepperRow(m_controls.hour(), m_controls.minute(), m_controls.second(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_row, 0, Qt::AlignRight);
    // The row's own width: Qt's line edits need a little more than the two digits.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_row, &RuleTimeStepperRow::edited, this, [this] { sync(); });
    sync();
}

void RuleInlineTimePopover::sync() {
    const bool enabled = m_controls.minutesAndSecondsEnabled();
    m_row->minute().setEnabled(enabled);
    m_row->second().setEnabled(enabled);
}

void RuleInlineTimePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(appPaletteOf(this).inspectorBackground, 0.5));
}

RuleInlineTimePicker::RuleInlineTimePicker(std::optional<qreal> width, std::optional<QString> placeholder,
                                           int maximumHour, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_placeholder(std::move(placeholder))
    , m_maximumHour(maximumHour) {
    m_button = new RuleInlinePickerButton(
        QStringLiteral("clock"), 11, [this] { m_popover->toggle(); }, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_popover = new RuleInlinePopoverPresenter(*m_button, [this] {
        return new RuleInlineTimePopover(m_value, m_maximumHour, [this](const QString& text) {
            if (text != m_value) {
                m_value = text;
                refreshLabel();
                emit valueEdited(text);
            }
        });
    });
    connect(m_popover, &RuleInlinePopoverPresenter::presentedChanged, this, [this](bool open) {
        m_button->setOpen(open);
        refreshLabel();
    });
    refreshLabel();
}

void RuleInlineTimePicker::setValue(const QString& value) {
    if (value != m_value) {
        m_value = value;
        refreshLabel();
    }
}

RuleInlineTimePopover* RuleInlineTimePicker::popoverContent() const {
    return qobject_cast<RuleInlineTimePopover*>(m_popover->content());
}

void RuleInlineTimePicker::refreshLabel() {
    const auto label = RuleInlineTimePickerLabel::make(m_value, m_placeholder, m_width, m_maximumHour,
                                                       m_popover->isPresented());
    m_button->setLabel(label.text, label.isActive, label.textWidth, label.alignment);
}

} // namespace mivo
