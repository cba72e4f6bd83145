#pragma once

#include "widgets/controls/control_button.h"
#include "widgets/controls/control_transition.h"
#include "widgets/theme/app_palette.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

/// Frame of a push button, shared by both kinds.
struct AutomationButtonGeometry {
    std::optional<qreal> width{};
    /// The frame is this plus 2 points tall.
    std::optional<qreal> height{};
    /// Stretch to the full width offered.
    bool fillsWidth = false;
    qreal horizontalPadding = 12;
    qreal verticalPadding = 6;
    qreal cornerRadius = 8;

    /// The button's size for a label of `label` when `offeredWidth` is on offer: a given
    /// `width` wins, `fillsWidth` takes the offered width (never less than the content).
    QSizeF frameSize(QSizeF label, qreal offeredWidth) const;
    /// The size the button asks for before any width is offered.
    QSizeF naturalSize(QSizeF label) const;
    /// The label centred in the frame.
    static QRectF labelRect(QSizeF label, QSizeF frame);
};

/// What a push button draws in one state.
struct AutomationButtonChrome {
    QColor foreground;
    QColor fill;
    /// Drawn over `fill` (transparent when none).
    QColor overlay;
    QColor border;
    qreal borderWidth = 0;
    std::optional<AppShadowStyle> shadow;
    qreal opacity = 1;
    qreal scale = 1;

    static AutomationButtonChrome primary(const AppButtonPalette& palette, bool pressed, bool hovering);
    static AutomationButtonChrome secondary(const AppButtonPalette& palette, bool pressed, bool hovering);
};

/// The filled call-to-action button: white title on the accent fill.
struct AutomationPrimaryButtonConfiguration {
    QString title{};
    std::function<void()> action{};
    std::optional<QString> systemName{};
    AutomationButtonGeometry geometry{};
    qreal fontSize = 13;
    QFont::Weight fontWeight = QFont::DemiBold;
    /// None is `fontSize`.
    std::optional<qreal> iconSize{};
    QFont::Weight iconWeight = QFont::DemiBold;
    qreal contentSpacing = 6;
};

/// The outlined button, which can be a bare symbol button.
struct AutomationSecondaryButtonConfiguration {
    enum class IconPlacement { leading, trailing };

    std::function<void()> action;
    /// None or empty makes a symbol-only button.
    std::optional<QString> title;
    QString systemName;
    AutomationButtonGeometry geometry;
    /// The title is always medium weight.
    qreal fontSize = 13;
    /// None is `fontSize`.
    std::optional<qreal> iconSize;
    QFont::Weight iconWeight = QFont::Medium;
    IconPlacement iconPlacement = IconPlacement::leading;
};

/// Where the symbol and title of a button stand inside its label, and their fonts' sizes.
struct AutomationButtonLabelLayout {
    /// Symbol square and spacing before the title; none for a title-only label.
    std::optional<qreal> symbolSize;
    QFont::Weight symbolWeight = QFont::Normal;
    bool symbolTrails = false;
    qreal spacing = 0;
    bool hasTitle = true;

    static AutomationButtonLabelLayout primary(const AutomationPrimaryButtonConfiguration& configuration);
    static AutomationButtonLabelLayout secondary(const AutomationSecondaryButtonConfiguration& configuration);
    /// The label's size for a title block of `title`.
    QSizeF size(QSizeF title) const;
};

/// Shared behaviour of the two push buttons: hover and press tracking, the frame and painting.
class AutomationPushButton : public ControlButton {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    /// The title as drawn in the current width (a primary title is cut short on one line).
    QString displayedTitle() const;
    /// Where the label stands in the current frame.
    QRectF labelRect() const;
    QFont titleFont() const;

protected:
    AutomationPushButton(AutomationButtonGeometry geometry, AutomationButtonLabelLayout label,
                         std::function<void()> action, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    bool hits(QPointF point) const override;
    void hoverChanged(bool hovering) override;
    void pressChanged(bool pressed) override;
    void activate() override;

    virtual AutomationButtonChrome chrome(const AppButtonPalette& palette, bool pressed,
                                          bool hovering) const = 0;
    virtual QString title() const = 0;
    virtual QString symbolName() const = 0;
    virtual qreal fontSize() const = 0;
    virtual QFont::Weight titleWeight() const = 0;
    /// Whether the title may wrap onto more lines (else it is cut short on one).
    virtual bool titleWraps() const = 0;

    void finishSetUp();

private:
    QSizeF titleSize(std::optional<qreal> labelWidth) const;
    QSizeF labelSize(std::optional<qreal> frameWidth) const;

    AutomationButtonGeometry m_geometry;
    AutomationButtonLabelLayout m_label;
    std::function<void()> m_action;
    ControlTransition m_hover;
    ControlTransition m_press;
};

class AutomationPrimaryButton final : public AutomationPushButton {
    Q_OBJECT
public:
    explicit AutomationPrimaryButton(AutomationPrimaryButtonConfiguration configuration,
                                     QWidget* parent = nullptr);

protected:
    AutomationButtonChrome chrome(const AppButtonPalette& palette, bool pressed,
                                  bool hovering) const override;
    QString title() const override { return m_configuration.title; }
    QString symbolName() const override { return m_configuration.systemName.value_or(QString()); }
    qreal fontSize() const override { return m_configuration.fontSize; }
    QFont::Weight titleWeight() const override { return m_configuration.fontWeight; }
    bool titleWraps() const override { return false; }

private:
    AutomationPrimaryButtonConfiguration m_configuration;
};

class AutomationSecondaryButton final : public AutomationPushButton {
    Q_OBJECT
public:
    explicit AutomationSecondaryButton(AutomationSecondaryButtonConfiguration configuration,
                                       QWidget* parent = nullptr);

protected:
    AutomationButtonChrome chrome(const AppButtonPalette& palette, bool pressed,
                                  bool hovering) const override;
    QString title() const override { return m_configuration.title.value_or(QString()); }
    QString symbolName() const override { return m_configuration.systemName; }
    qreal fontSize() const override { return m_configuration.fontSize; }
    QFont::Weight titleWeight() const override { return QFont::Medium; }
    bool titleWraps() const override { return true; }

private:
    AutomationSecondaryButtonConfiguration m_configuration;
};

} // namespace mivo
