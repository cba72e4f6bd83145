#include "ui/controls/datetime/rule_inline_date_picker.h"

#include "model/schema/value_formatting.h"
#include "platform/clock.h"
#include "ui/controls/datetime/rule_inline_cell_grid.h"
#include "ui/controls/datetime/rule_inline_date_calendar.h"
#include "ui/controls/datetime/rule_inline_month_header.h"
#include "ui/controls/datetime/rule_inline_picker_button.h"
#include "ui/controls/datetime/rule_inline_time_picker.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

RuleInlineCellGrid::Style calendarStyle(int cellHeight, qreal fontSize) {
    return {.columns = 7,
            .cellSize = QSize(32, cellHeight),
            .columnSpacing = 4,
            .rowSpacing = 4,
            .cornerRadius = 7,
            .fontSize = fontSize};
}

} // namespace

RuleInlineDatePopover::RuleInlineDatePopover(Clock& clock, bool showsTime, const QDateTime& selection,
                                             std::function<void(const QDateTime&)> write, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_write(std::move(write))
    , m_selection(selection.toTimeZone(clock.timeZone())) {
    m_visibleMonth =
        RuleInlineDateCalendar::startOfMonth(m_selection.isValid() ? m_selection.date() : today());
    m_header = new RuleInlineMonthHeader([this](int months) { navigate(months); }, this);
    auto headingStyle = calendarStyle(18, 10.5);
    headingStyle.regularWeight = QFont::DemiBold;
    m_headings = new RuleInlineCellGrid(headingStyle, {}, this);
    m_days = new RuleInlineCellGrid(
        calendarStyle(28, 12),
        [this](int index) {
            const auto cells =
                RuleInlineDateCalendar::cells(m_visibleMonth, QLocale(), std::nullopt, today());
            if (index >= 0 && index < static_cast<int>(cells.size())) {
                pick(cells[index].date);
            }
        },
        this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 6);
    layout->setSpacing(12);
    layout->addWidget(m_header);
    layout->addWidget(m_headings, 0, Qt::AlignHCenter);
    layout->addWidget(m_days, 0, Qt::AlignHCenter);
    if (showsTime) {
        const auto apply = [this] {
            if (!m_loadingTime && m_selection.isValid()) {
                pick(m_selection.date());
            }
        };
        m_hour.setApplyTime(apply);
        m_minute.setApplyTime(apply);
        m_second.setApplyTime(apply);
        m_timeRow = new RuleTimeStepperRow(m_hour, m_minute, m_second, this);
        layout->addWidget(m_timeRow);
    }
    setFixedWidth(286);
    loadTime();
    rebuild();
}

QDate RuleInlineDatePopover::today() const { return m_clock.now().toTimeZone(m_clock.timeZone()).date(); }

void RuleInlineDatePopover::navigate(int months) {
    m_visibleMonth = RuleInlineDateCalendar::addingMonths(m_visibleMonth, months);
    rebuild();
}

void RuleInlineDatePopover::pick(QDate day) {
    const auto moment = RuleInlineDateCalendar::pickedMoment(
        day, m_hour.value(), m_minute.value(), m_second.value(), m_clock.now(), m_clock.timeZone());
    if (!moment) {
        return;
    }
    const bool changed = *moment != m_selection;
    m_selection = *moment;
    loadTime();
    rebuild();
    if (changed && m_write) {
        m_write(m_selection);
    }
}

void RuleInlineDatePopover::loadTime() {
    if (!m_selection.isValid()) {
        return;
    }
    // Loading the selection is no edit: the steppers only show it.
    m_loadingTime = true;
    const QTime time = m_selection.time();
    m_hour.setValue(time.hour());
    m_minute.setValue(time.minute());
    m_second.setValue(time.second());
    m_loadingTime = false;
    if (m_timeRow) {
        m_timeRow->refresh();
    }
}

void RuleInlineDatePopover::rebuild() {
    const AppPalette palette = appPaletteOf(this);
    const QLocale locale;
    m_header->setTitle(RuleInlineDateCalendar::monthTitle(m_visibleMonth, locale));
    QList<RuleInlineGridCell> headings;
    for (const QString& name : RuleInlineDateCalendar::weekdayHeadings(locale)) {
        headings.append({name, palette.secondaryText, Qt::transparent, false, false});
    }
    m_headings->setCells(headings);
    const std::optional<QDate> selected =
        m_selection.isValid() ? std::optional<QDate>(m_selection.date()) : std::nullopt;
    QList<RuleInlineGridCell> days;
    for (const RuleInlineDateCell& cell :
         RuleInlineDateCalendar::cells(m_visibleMonth, locale, selected, today())) {
        RuleInlineGridCell grid;
        grid.text = QString::number(cell.date.day());
        grid.isBold = cell.isSelected;
        grid.isEnabled = !cell.isDisabled;
        if (cell.isDisabled) {
            grid.foreground = withOpacity(palette.secondaryText, 0.65);
        } else if (cell.isSelected) {
            grid.foreground = Qt::white;
        } else if (cell.isInVisibleMonth && cell.isToday) {
            grid.foreground = palette.activeForeground;
        } else if (cell.isInVisibleMonth) {
            grid.foreground = palette.primaryText;
        } else {
            grid.foreground = withOpacity(palette.secondaryText, 0.8);
        }
        if (cell.isSelected) {
            grid.fill = palette.activeForeground;
        } else if (cell.isToday) {
            grid.fill = withOpacity(palette.activeForeground, 0.1);
        } else {
            grid.fill = Qt::transparent;
        }
        days.append(grid);
    }
    m_days->setCells(days);
}

void RuleInlineDatePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(appPaletteOf(this).inspectorBackground, 0.36));
}

RuleInlineDatePicker::RuleInlineDatePicker(Clock& clock, RuleValueDisplay display, std::optional<qreal> width,
                                           QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_display(display)
    , m_width(width) {
    m_button = new RuleInlinePickerButton(
        QStringLiteral("calendar"), 11, [this] { m_popover->toggle(); }, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_popover = new RuleInlinePopoverPresenter(*m_button, [this] {
        return new RuleInlineDatePopover(m_clock, m_display == RuleValueDisplay::dateTimePicker, m_selection,
                                         [this](const QDateTime& picked) {
                                             m_selection = picked;
                                             refreshLabel();
                                             emit selectionEdited(picked);
                                         });
    });
    connect(m_popover, &RuleInlinePopoverPresenter::presentedChanged, this,
            [this](bool open) { m_button->setOpen(open); });
    refreshLabel();
}

void RuleInlineDatePicker::setSelection(const QDateTime& selection) {
    m_selection = selection;
    refreshLabel();
}

RuleInlineDatePopover* RuleInlineDatePicker::popoverContent() const {
    return qobject_cast<RuleInlineDatePopover*>(m_popover->content());
}

void RuleInlineDatePicker::refreshLabel() {
    // The date's text is always in the active colour.
    m_button->setLabel(formatDateValue(m_selection, m_display), true, m_width);
}

} // namespace mivo
