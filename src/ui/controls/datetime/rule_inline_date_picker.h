#pragma once

#include "model/schema/rule_value_schema.h"
#include "ui/controls/datetime/editable_time_stepper_model.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <optional>

namespace mivo {

class Clock;
class RuleInlineCellGrid;
class RuleInlineMonthHeader;
class RuleInlinePickerButton;
class RuleInlinePopoverPresenter;
class RuleTimeStepperRow;

/// The date popover: a month grid from the week of the month's first day, arrows to move by a
/// month and, for a date and time, the time steppers. Picking never stores the past: days
/// before today cannot be picked, and a moment before now becomes now plus a minute.
class RuleInlineDatePopover final : public QWidget {
    Q_OBJECT
public:
    RuleInlineDatePopover(Clock& clock, bool showsTime, const QDateTime& selection,
                          std::function<void(const QDateTime&)> write, QWidget* parent = nullptr);

    QDate visibleMonth() const { return m_visibleMonth; }
    const RuleInlineMonthHeader& header() const { return *m_header; }
    RuleInlineCellGrid& headings() const { return *m_headings; }
    RuleInlineCellGrid& days() const { return *m_days; }
    /// Null without a time row.
    RuleTimeStepperRow* timeRow() const { return m_timeRow; }
    const QDateTime& selection() const { return m_selection; }

    /// Moves the grid by whole months.
    void navigate(int months);
    /// Picks a day (ignored before today) with the popover's time.
    void pick(QDate day);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadTime();
    void rebuild();
    QDate today() const;

    Clock& m_clock;
    std::function<void(const QDateTime&)> m_write;
    QDateTime m_selection;
    QDate m_visibleMonth;
    EditableTimeStepperModel m_hour{0, 23, 1};
    EditableTimeStepperModel m_minute{0, 59, 5};
    EditableTimeStepperModel m_second{0, 59, 1};
    RuleInlineMonthHeader* m_header;
    RuleInlineCellGrid* m_headings;
    RuleInlineCellGrid* m_days;
    RuleTimeStepperRow* m_timeRow = nullptr;
    bool m_loadingTime = false;
};

/// A stored date (with a time for `dateTimePicker`) as a calendar capsule with the formatted
/// date; a click opens the month grid. Picks are stored at once (`selectionEdited`).
class RuleInlineDatePicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineDatePicker(Clock& clock, RuleValueDisplay display, std::optional<qreal> width,
                         QWidget* parent = nullptr);

    const QDateTime& selection() const { return m_selection; }
    void setSelection(const QDateTime& selection);
    const RuleInlinePickerButton& button() const { return *m_button; }
    RuleInlinePopoverPresenter& popover() const { return *m_popover; }
    RuleInlineDatePopover* popoverContent() const;

signals:
    void selectionEdited(const QDateTime& selection);

private:
    void refreshLabel();

    Clock& m_clock;
    RuleValueDisplay m_display;
    std::optional<qreal> m_width;
    QDateTime m_selection;
    RuleInlinePickerButton* m_button;
    RuleInlinePopoverPresenter* m_popover;
};

} // namespace mivo
