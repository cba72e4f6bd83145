#pragma once

#include "widgets/controls/control_button.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

struct AppPalette;
class AutomationIconButton;
class Clock;
class InstantTooltipAnchor;

/// The support e-mail link and what opens it (the desktop's mail program, through the
/// workspace).
struct SupportEmailLink {
    QUrl url;
    std::function<void(const QUrl&)> open;
};

struct FeedbackIconButtonConfiguration {
    /// Text of the tooltip.
    QString tooltipText;
    /// Shown before the symbol; none gives the round symbol-only button.
    std::optional<QString> title;
    qreal iconSize = 14;
    /// Side of the round button, or height of the titled one.
    qreal buttonSize = 24;
    bool isTooltipEnabled = true;
    /// Runs first on every click.
    std::function<void()> onClick;
};

/// The look of the titled feedback button.
struct FeedbackIconButtonStyle {
    static constexpr qreal titleSize = 12;
    static constexpr qreal spacing = 4;
    /// The symbol sits this much lower than the row's centre.
    static constexpr qreal symbolDrop = 0.5;
    static inline const QString symbolName = QStringLiteral("exclamationmark.bubble");

    /// Title and symbol together: the label colour at 0.74 while hovered, else secondary text.
    static QColor color(const AppPalette& palette, bool hovering);
};

/// The feedback button: a speech-bubble symbol, optionally titled, that runs its owner's
/// callback and then opens a new message to the support address.
class FeedbackIconButton final : public ControlButton {
    Q_OBJECT
public:
    /// The tooltip's delays run on `clock`, which must outlive the button.
    FeedbackIconButton(Clock& clock, FeedbackIconButtonConfiguration configuration, SupportEmailLink link,
                       QWidget* parent = nullptr);

    const FeedbackIconButtonConfiguration& configuration() const { return m_configuration; }
    /// The round button of the symbol-only form, null in the titled form.
    AutomationIconButton* iconButton() const { return m_iconButton; }
    /// The instant tooltip over the button (the round button in the symbol-only form).
    InstantTooltipAnchor* tooltip() const { return m_tooltip; }

    /// What a click does: `onClick`, then the support link.
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void activate() override { click(); }

private:
    FeedbackIconButtonConfiguration m_configuration;
    SupportEmailLink m_link;
    AutomationIconButton* m_iconButton = nullptr;
    InstantTooltipAnchor* m_tooltip = nullptr;
};

} // namespace mivo
