#include "ui/controls/datetime/rule_inline_set_pickers.h"

#include "model/schema/schedule_value_texts.h"
#include "platform/clock.h"
#include "ui/controls/datetime/rule_inline_cell_grid.h"
#include "ui/controls/datetime/rule_inline_date_calendar.h"
#include "ui/controls/datetime/rule_inline_month_header.h"
#include "ui/controls/datetime/rule_inline_picker_button.h"
#include "ui/controls/datetime/rule_inline_set_toggle.h"
#include "ui/controls/datetime/rule_inline_time_picker_model.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

RuleInlineCellGrid::Style gridStyle(RuleInlineSetKind kind) {
    switch (kind) {
    case RuleInlineSetKind::weekdays:
        return {.columns = 7,
                .cellSize = QSize(25, 25),
                .columnSpacing = 4,
                .rowSpacing = 4,
                .cornerRadius = 6,
                .fontSize = 11,
                .regularWeight = QFont::DemiBold};
    case RuleInlineSetKind::months:
        return {.columns = 6,
                .cellSize = QSize(30, 25),
                .columnSpacing = 4,
                .rowSpacing = 4,
                .cornerRadius = 6,
                .fontSize = 11,
                .regularWeight = QFont::DemiBold};
    case RuleInlineSetKind::monthDays:
        return {.columns = 7,
                .cellSize = QSize(28, 26),
                .columnSpacing = 5,
                .rowSpacing = 5,
                .cornerRadius = 7,
                .fontSize = 12};
    case RuleInlineSetKind::yearlyDates:
        break;
    }
    return {.columns = 7,
            .cellSize = QSize(32, 28),
            .columnSpacing = 4,
            .rowSpacing = 4,
            .cornerRadius = 7,
            .fontSize = 12};
}

QDate todayOf(Clock& clock) { return clock.now().toTimeZone(clock.timeZone()).date(); }

} // namespace

RuleInlineSetPopover::RuleInlineSetPopover(RuleInlineSetKind kind, Clock& clock,
                                           std::function<QString()> read,
                                           std::function<void(const QString&)> write, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_visibleMonth(RuleInlineDateCalendar::startOfMonth(todayOf(clock))) {
    auto* layout = new QVBoxLayout(this);
    if (kind == RuleInlineSetKind::yearlyDates) {
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        m_header = new RuleInlineMonthHeader([this](int months) { navigate(months); }, this);
        layout->addWidget(m_header);
        auto headingStyle = gridStyle(kind);
        headingStyle.cellSize.setHeight(18);
        headingStyle.fontSize = 10.5;
        headingStyle.regularWeight = QFont::DemiBold;
        m_headings = new RuleInlineCellGrid(headingStyle, {}, this);
        layout->addWidget(m_headings, 0, Qt::AlignHCenter);
        setFixedWidth(286);
    } else {
        const int margin = kind == RuleInlineSetKind::monthDays ? 12 : 11;
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(4);
    }
    m_cells = new RuleInlineCellGrid(
        gridStyle(kind), [this](int index) { click(index); }, this);
    layout->addWidget(m_cells, 0, Qt::AlignHCenter);

    auto* clearRow = new QHBoxLayout;
    clearRow->setContentsMargins(0, 5, 0, 0);
    clearRow->addStretch();
    clearRow->addWidget(new AutomationLinkButton(
        {.title = QStringLiteral("Clear"), .action = [this] { clear(); }, .fontWeight = QFont::DemiBold},
        this));
    layout->addLayout(clearRow);
    refresh();
}

void RuleInlineSetPopover::clear() {
    m_write(QString());
    refresh();
}

void RuleInlineSetPopover::navigate(int months) {
    m_visibleMonth = RuleInlineDateCalendar::addingMonths(m_visibleMonth, months);
    refresh();
}

void RuleInlineSetPopover::click(int index) {
    const QString stored = m_read();
    if (m_kind == RuleInlineSetKind::yearlyDates) {
        const auto days = RuleInlineDateCalendar::cells(m_visibleMonth, QLocale(), std::nullopt, QDate());
        if (index < 0 || index >= static_cast<int>(days.size())) {
            return;
        }
        const QDate date = days[index].date;
        m_write(toggledMonthDayListText(stored, {date.month(), date.day()}));
    } else {
        m_write(toggledIntegerSetText(stored, index + 1));
    }
    refresh();
}

void RuleInlineSetPopover::refresh() {
    const AppPalette palette = appPaletteOf(this);
    const QString stored = m_read();
    QList<RuleInlineGridCell> cells;
    if (m_kind == RuleInlineSetKind::yearlyDates) {
        const QLocale locale;
        m_header->setTitle(monthTitle(m_visibleMonth.startOfDay()));
        QList<RuleInlineGridCell> headings;
        for (const QString& name : RuleInlineDateCalendar::weekdayHeadings(locale)) {
            headings.append({name, palette.secondaryText, Qt::transparent, false, false});
        }
        m_headings->setCells(headings);
        for (const RuleInlineDateCell& day :
             RuleInlineDateCalendar::cells(m_visibleMonth, locale, std::nullopt, QDate())) {
            const bool chosen = monthDayListContains(stored, {day.date.month(), day.date.day()});
            QColor foreground = chosen                 ? QColor(Qt::white)
                                : day.isInVisibleMonth ? palette.primaryText
                                                       : withOpacity(palette.secondaryText, 0.42);
            cells.append({QString::number(day.date.day()), foreground,
                          chosen ? palette.activeForeground : QColor(Qt::transparent), chosen, true});
        }
    } else {
        const std::set<qint64> numbers = parseIntegerSet(stored);
        QStringList names;
        int count = 31;
        if (m_kind == RuleInlineSetKind::weekdays) {
            names = weekdaySymbols();
            count = 7;
        } else if (m_kind == RuleInlineSetKind::months) {
            names = posixShortMonthNames();
            count = 12;
        }
        const bool dayCells = m_kind == RuleInlineSetKind::monthDays;
        for (int number = 1; number <= count; ++number) {
            const bool chosen = numbers.contains(number);
            const QString text = dayCells ? QString::number(number) : names.value(number - 1);
            RuleInlineGridCell cell{text, Qt::white, palette.activeForeground, dayCells && chosen, true};
            if (dayCells) {
                if (!chosen) {
                    cell.foreground = palette.primaryText;
                    cell.fill = palette.controlBackground;
                }
            } else if (chosen) {
                cell.fill = withOpacity(palette.activeForeground, 0.9);
            } else {
                cell.foreground = withOpacity(palette.primaryText, 0.9);
                cell.fill = palette.inlineControl.background;
            }
            cells.append(cell);
        }
    }
    m_cells->setCells(cells);
}

void RuleInlineSetPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(appPaletteOf(this).inspectorBackground, 0.36));
}

RuleInlineSetPickerField::RuleInlineSetPickerField(RuleInlineSetKind kind, Clock& clock,
                                                   std::optional<qreal> width, QString placeholder,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_clock(clock)
    , m_width(width)
    , m_placeholder(std::move(placeholder)) {
    m_button = new RuleInlinePickerButton(
        QStringLiteral("calendar"), 10.5, [this] { m_popover->toggle(); }, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_popover = new RuleInlinePopoverPresenter(*m_button, [this] {
        return new RuleInlineSetPopover(
            m_kind, m_clock, [this] { return m_value; },
            [this](const QString& text) {
                // Written on every click, canonical form included.
                m_value = text;
                refresh();
                emit valueEdited(text);
            });
    });
    connect(m_popover, &RuleInlinePopoverPresenter::presentedChanged, this, [this](bool open) {
        m_button->setOpen(open);
        refresh();
    });
    refresh();
}

void RuleInlineSetPickerField::setValue(const QString& value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    refresh();
    if (RuleInlineSetPopover* popover = popoverContent()) {
        popover->refresh();
    }
}

RuleInlineSetPopover* RuleInlineSetPickerField::popoverContent() const {
    return qobject_cast<RuleInlineSetPopover*>(m_popover->content());
}

QString RuleInlineSetPickerField::summary() const {
    switch (m_kind) {
    case RuleInlineSetKind::weekdays:
        return weekdayListText(m_value, m_placeholder);
    case RuleInlineSetKind::months:
        return monthListText(m_value, m_placeholder);
    case RuleInlineSetKind::monthDays:
        return monthDayListText(m_value);
    case RuleInlineSetKind::yearlyDates:
        return RuleMonthDay::listText(m_value);
    }
    return {};
}

void RuleInlineSetPickerField::refresh() {
    m_button->setLabel(summary(), inlinePickerLabelIsActive(m_popover->isPresented(), m_value), m_width);
}

} // namespace mivo
