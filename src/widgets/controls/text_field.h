#pragma once

#include "widgets/theme/app_palette.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace mivo {

/// The text field's geometry (y down, in the field's own coordinates).
struct TextFieldLayout {
    static constexpr qreal height = 31;
    static constexpr qreal cornerRadius = 13;
    static constexpr qreal leadingPadding = 10;
    static constexpr qreal trailingPadding = 11;
    static constexpr qreal spacing = 7;
    static constexpr qreal iconSize = 13;

    std::optional<QRectF> leadingIcon;
    QRectF text;
    std::optional<QRectF> clearButton;
    std::optional<QRectF> accessoryIcon;

    /// The clear button shows only when offered and there is text.
    static TextFieldLayout make(qreal width, bool hasLeadingIcon, bool showsClearButton, bool hasText,
                                bool hasAccessoryIcon);
    /// Whether `point` lies in the field's rounded shape.
    static bool hits(qreal width, QPointF point);
};

/// Border and icon colours of a state; focus wins over hover.
struct TextFieldColors {
    QColor border;
    QColor icon;
    bool operator==(const TextFieldColors&) const = default;
    static TextFieldColors of(const AppPalette& palette, bool focused, bool hovering);
};

/// Ends editing when a left or right mouse press lands anywhere outside `field` (in another
/// window too), then calls `dismiss` on a later turn of the event loop. The press still
/// reaches what it hit. Watches the application's presses only while active.
class FocusDismissMonitor final : public QObject {
    Q_OBJECT
public:
    FocusDismissMonitor(QWidget& field, std::function<void()> dismiss);
    ~FocusDismissMonitor() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_field;
    std::function<void()> m_dismiss;
    bool m_active = false;
};

/// The single-line text input of the editors: a rounded, softly bordered field with an optional
/// leading symbol, clear button and trailing accessory symbol. A press anywhere in its shape
/// focuses it; a press outside ends editing.
class AutomationTextField final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QString placeholder;
        /// A fixed width; none takes the width offered.
        std::optional<qreal> width;
        std::optional<QString> leadingSystemName;
        std::optional<QString> accessorySystemName;
        bool showsClearButton = false;
        std::function<void()> onSubmit;
    };

    explicit AutomationTextField(Configuration configuration, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);
    bool isHovering() const { return m_hovering; }
    QLineEdit* lineEdit() const { return m_edit; }
    const FocusDismissMonitor& focusDismissMonitor() const { return *m_monitor; }

    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);
    void focusedChanged(bool focused);
    /// The clear button emptied the field (after `textChanged`).
    void cleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TextFieldLayout currentLayout() const;
    void relayout();
    void applyPalette();
    void setFocusState(bool focused);
    /// Whether the edit has the keyboard focus, or will have it when its window is active again.
    bool holdsFocus() const;

    Configuration m_configuration;
    QLineEdit* m_edit;
    FocusDismissMonitor* m_monitor;
    bool m_focused = false;
    bool m_hovering = false;
};

} // namespace mivo
