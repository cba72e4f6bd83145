#pragma once

#include "ui/controls/text/rule_text_undo_grouping.h"

#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class AutomationTextField;

/// The rule's name in the editor header. It renames the rule on every keystroke (trimmed, never
/// to blank) under one undo grouping key per rule, so a run of typing undoes at once, and on
/// leaving the field settles the title: trimmed, the old title back when it was left blank, and
/// "Rule - Renamed" reported once when it changed. While focused the user's text wins over a
/// rename made elsewhere and over the store's echo of its own live renames; the window losing
/// the activation does not end the edit, so what was typed stays as typed. Unfocused, a title
/// too long for the field shows its start.
///
/// Main thread. The tracker must outlive the field.
class RuleTitleField final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 190;

    RuleTitleField(AnalyticsTracker& analytics, std::function<void(const QString&)> renameTitle,
                   QWidget* parent = nullptr);
    ~RuleTitleField() override;

    /// The rule shown and its stored title. Another rule resets the field; a new title of the
    /// same rule is followed unless the field is focused.
    void setRule(const QUuid& ruleID, const QString& title);
    void setUndoGrouping(RuleTextUndoGroupingAction grouping) { m_grouping = std::move(grouping); }

    bool isFocused() const;
    /// Focuses the field or ends its editing (which commits).
    void setFocused(bool focused);
    QString editingTitle() const;
    const std::optional<QString>& titleBeforeEditing() const { return m_titleBeforeEditing; }
    AutomationTextField* textField() const { return m_field; }

signals:
    void focusedChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reset();
    void liveRename(const QString& text);
    void beginEditing();
    void commit();
    void setEditingTitle(const QString& text);
    /// Scrolls the text to its start, as an unfocused title reads.
    void showStart();

    AnalyticsTracker& m_analytics;
    std::function<void(const QString&)> m_renameTitle;
    RuleTextUndoGroupingAction m_grouping;
    AutomationTextField* m_field;
    QUuid m_ruleID;
    QString m_title;
    std::optional<QString> m_titleBeforeEditing;
    bool m_settingText = false;
    Qt::FocusReason m_focusInReason = Qt::OtherFocusReason;
};

} // namespace mivo
