#pragma once

#include <QColor>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace mivo {

class FocusDismissMonitor;

/// The in-place title field of a sidebar row: a borderless one-line field in a rounded,
/// 26-point-high frame with 6 points of padding on each side. Return commits, Escape cancels,
/// and a left or right press anywhere outside the padded frame commits (the press still reaches
/// what it hit). Focus lands one event-loop turn after `begin`; only from then on do outside
/// presses count.
///
/// A commit trims whitespace and newlines from both ends: a non-empty result is kept in the
/// field and announced by `committed`; an empty one restores the title the edit began with and
/// is announced as `cancelled`. Titles that change elsewhere while the field is open never
/// replace the typed text.
class SidebarRenameField final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal height = 26;
    static constexpr qreal horizontalPadding = 6;
    static constexpr qreal cornerRadius = 11;

    explicit SidebarRenameField(QWidget* parent = nullptr);
    ~SidebarRenameField() override;

    /// Opens the field on `title` for the row `rowID`, focusing it on the next turn.
    void begin(const QUuid& rowID, const QString& title);
    /// Closes the field without announcing anything.
    void end();
    /// The row being renamed, none while closed.
    std::optional<QUuid> rowID() const { return m_rowID; }
    QString text() const;
    bool isEditing() const { return m_rowID.has_value(); }
    void setTextColor(const QColor& color);
    QLineEdit* lineEdit() const { return m_edit; }

    /// The commit rule: the trimmed text, none when nothing is left.
    static std::optional<QString> committedTitle(const QString& text);

signals:
    void committed(const QUuid& rowID, const QString& title);
    void cancelled(const QUuid& rowID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void commit();
    void cancel();
    void focusLanded();

    QLineEdit* m_edit;
    FocusDismissMonitor* m_monitor;
    std::optional<QUuid> m_rowID;
    QString m_originalTitle;
    QColor m_textColor;
    /// Counts `begin` calls, so a focus request queued for an earlier edit does nothing.
    quint64 m_generation = 0;
};

} // namespace mivo
