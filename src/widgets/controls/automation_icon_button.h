#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

struct AppPalette;

/// The colours of an icon button in one state. `defaultForeground` is the palette's secondary
/// text; `activeForeground` and `activeBackground` come from the button with their fallbacks.
struct AutomationIconButtonStyle {
    bool isActive = false;
    bool isHovering = false;
    std::optional<QColor> foregroundOverride;
    std::optional<QColor> disabledForeground;
    QColor defaultForeground;
    QColor activeForeground;
    QColor activeBackground;

    /// The symbol's colour: the override, the disabled colour, the active colour, the label
    /// colour at 0.74 while pressed or hovered, the default colour, the first that applies.
    QColor symbolColor(bool pressed, const QColor& label) const;
    /// The round highlight behind the symbol (transparent at rest when not active).
    QColor circleColor(bool pressed, const QColor& label) const;
};

/// A round symbol button, described by its fields.
struct AutomationIconButtonConfiguration {
    QString systemName;
    bool isActive = false;
    QString help;
    std::function<void()> action;
    bool isEnabled = true;
    qreal iconSize = 13;
    /// Side of the square the symbol is centred in, and diameter of the highlight.
    qreal buttonSize = 24;
    QFont::Weight iconWeight = QFont::Normal;
    QSizeF iconOffset{0, 0};
    std::optional<QColor> foregroundOverride;
    /// Callers pass it only while the button is disabled.
    std::optional<QColor> disabledForeground;
    /// Attach `help` as the tooltip.
    bool usesSystemHelp = true;
    /// Symbol colour while active; none is white at 0.95.
    std::optional<QColor> activeForeground;
    /// Highlight while active; none is the palette's `activeForeground`.
    std::optional<QColor> activeBackground;
};

/// The trash button of lists and cards: a 24-point icon button with a 13-point "trash".
AutomationIconButtonConfiguration automationDeleteIconButton(bool isActive, QString help,
                                                             std::function<void()> action);

/// Hover, press, hit shape and click of an icon button, apart from any widget.
class AutomationIconButtonState {
public:
    explicit AutomationIconButtonState(AutomationIconButtonConfiguration configuration);

    const AutomationIconButtonConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(AutomationIconButtonConfiguration configuration);

    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_pressed; }

    /// The circular hit shape inside the `buttonSize` square.
    bool hits(QPointF point) const;

    /// The pointer entered (true) or left (false): a disabled button never hovers.
    void setPointerInside(bool inside);
    /// A press at `point`; only an enabled button inside its circle takes it.
    bool press(QPointF point);
    /// The release ends a press; inside the circle it runs the action. True when it ran.
    bool release(QPointF point);

    AutomationIconButtonStyle style(const AppPalette& palette) const;
    /// The symbol's square: `iconSize`, centred and moved by `iconOffset`.
    QRectF symbolRect() const;
    /// The tooltip text to attach, none when the button uses no system help.
    std::optional<QString> toolTip() const;

private:
    AutomationIconButtonConfiguration m_configuration;
    bool m_hovering = false;
    bool m_pressed = false;
};

class AutomationIconButton : public QWidget {
    Q_OBJECT
public:
    explicit AutomationIconButton(AutomationIconButtonConfiguration configuration, QWidget* parent = nullptr);

    void setConfiguration(AutomationIconButtonConfiguration configuration);
    const AutomationIconButtonState& state() const { return m_state; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyConfiguration();

    AutomationIconButtonState m_state;
};

} // namespace mivo
