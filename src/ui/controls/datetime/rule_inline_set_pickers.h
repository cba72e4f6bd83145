#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class Clock;
class RuleInlineCellGrid;
class RuleInlineMonthHeader;
class RuleInlinePickerButton;
class RuleInlinePopoverPresenter;

/// The sets the set pickers edit, each stored as text.
enum class RuleInlineSetKind {
    /// 1 (Sunday) to 7, "1,4,7".
    weekdays,
    /// 1 to 12.
    months,
    /// 1 to 31.
    monthDays,
    /// Yearly dates, "1-15,12-25".
    yearlyDates,
};

/// The popover of a set picker: one toggle cell per weekday, month or day of the month, or a
/// month calendar for yearly dates, and a "Clear" link. Every click writes the whole set at
/// once and the popover stays open; the cells always show the stored text.
class RuleInlineSetPopover final : public QWidget {
    Q_OBJECT
public:
    RuleInlineSetPopover(RuleInlineSetKind kind, Clock& clock, std::function<QString()> read,
                         std::function<void(const QString&)> write, QWidget* parent = nullptr);

    RuleInlineCellGrid& cells() const { return *m_cells; }
    /// The yearly calendar's header and headings; null for the other kinds.
    RuleInlineMonthHeader* header() const { return m_header; }
    RuleInlineCellGrid* headings() const { return m_headings; }
    QDate visibleMonth() const { return m_visibleMonth; }
    /// What "Clear" does.
    void clear();
    /// Shows the stored text again (it may have changed elsewhere).
    void refresh();
    void navigate(int months);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void click(int index);

    RuleInlineSetKind m_kind;
    std::function<QString()> m_read;
    std::function<void(const QString&)> m_write;
    QDate m_visibleMonth;
    RuleInlineMonthHeader* m_header = nullptr;
    RuleInlineCellGrid* m_headings = nullptr;
    RuleInlineCellGrid* m_cells;
};

/// A stored set of weekdays, months, days of the month or yearly dates as a calendar capsule
/// with their names; a click opens the toggle cells. Every click is stored at once
/// (`valueEdited`).
class RuleInlineSetPickerField final : public QWidget {
    Q_OBJECT
public:
    /// `placeholder` is shown for an empty weekday or month set; the other two kinds summarise
    /// an empty set as "days" and "dates".
    RuleInlineSetPickerField(RuleInlineSetKind kind, Clock& clock, std::optional<qreal> width,
                             QString placeholder, QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    void setValue(const QString& value);
    QString summary() const;
    const RuleInlinePickerButton& button() const { return *m_button; }
    RuleInlinePopoverPresenter& popover() const { return *m_popover; }
    RuleInlineSetPopover* popoverContent() const;

signals:
    void valueEdited(const QString& value);

private:
    void refresh();

    RuleInlineSetKind m_kind;
    Clock& m_clock;
    std::optional<qreal> m_width;
    QString m_placeholder;
    QString m_value;
    RuleInlinePickerButton* m_button;
    RuleInlinePopoverPresenter* m_popover;
};

} // namespace mivo
