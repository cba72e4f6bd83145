#pragma once

#include "widgets/controls/control_button.h"
#include "widgets/controls/control_transition.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace mivo {

struct AppPalette;

/// The look of the quiet text button of floating overlay panels.
struct FloatingOverlaySecondaryButtonStyle {
    static constexpr qreal fontSize = 12;
    static constexpr qreal horizontalPadding = 10;
    static constexpr qreal height = 24;
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal borderWidth = 0.7;

    /// The accent at 0.14 while hovered, else the scheme's primary colour at 0.06.
    static QColor fill(const AppPalette& palette, bool hovering);
    static QColor border(const AppPalette& palette);
    /// The dimmed text colour of the scheme.
    static QColor text(const AppPalette& palette);
};

/// Black in light, white in dark: the colour of the scheme's primary text.
QColor schemePrimary(const AppPalette& palette);

class FloatingOverlaySecondaryButton final : public ControlButton {
    Q_OBJECT
public:
    FloatingOverlaySecondaryButton(QString title, std::function<void()> action, QWidget* parent = nullptr);

    const ControlTransition& hoverTransition() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hits(QPointF point) const override;
    void hoverChanged(bool hovering) override;
    void activate() override;

private:
    QString m_title;
    std::function<void()> m_action;
    ControlTransition m_hover;
};

} // namespace mivo
