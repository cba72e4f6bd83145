#pragma once

#include "widgets/controls/control_button.h"
#include "widgets/controls/control_transition.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

struct AppPalette;

/// A text link, described by its fields.
struct AutomationLinkButtonConfiguration {
    QString title{};
    std::function<void()> action{};
    /// Symbol before the title; none shows the title alone.
    std::optional<QString> systemImage{};
    qreal fontSize = 12;
    QFont::Weight fontWeight = QFont::Normal;
    Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
    /// The frame takes all the width offered.
    bool expandsToFillWidth = false;
    /// Colour while hovered; none is the palette's link hover colour.
    std::optional<QColor> hoverColor{};
    /// Colour at rest; none is the palette's link colour.
    std::optional<QColor> foregroundColor{};
};

/// The link's look in one state.
struct AutomationLinkButtonStyle {
    std::optional<QColor> hoverColor;
    std::optional<QColor> foregroundColor;

    QColor color(bool hovering, const AppPalette& palette) const;
    static qreal opacity(bool pressed) { return pressed ? 0.76 : 1.0; }
    static qreal scale(bool pressed) { return pressed ? 0.985 : 1.0; }
};

/// Symbol, spacing and title of a link, laid out in a frame.
struct AutomationLinkButtonLayout {
    static constexpr qreal spacing = 4;
    /// Width of the content: the symbol (a `fontSize` square) and spacing when present, then
    /// the title's advance.
    static qreal contentWidth(bool hasSymbol, qreal fontSize, qreal titleWidth);
};

class AutomationLinkButton final : public ControlButton {
    Q_OBJECT
public:
    explicit AutomationLinkButton(AutomationLinkButtonConfiguration configuration, QWidget* parent = nullptr);

    const AutomationLinkButtonConfiguration& configuration() const { return m_configuration; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovering) override;
    void pressChanged(bool pressed) override;
    void activate() override;

private:
    QFont titleFont() const;

    AutomationLinkButtonConfiguration m_configuration;
    ControlTransition m_hover;
    ControlTransition m_press;
};

} // namespace mivo
