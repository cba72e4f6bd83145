#pragma once

#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "platform/clock.h"
#include "platform/uuid_key.h"
#include "widgets/controls/floating_tool_window.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class FloatingOverlayPanelSurface;
class RuleExecutionConfirmationNotificationView;
class Settings;
class ThemeManager;
class WindowDesktops;

/// The run cards on screen: each a frameless tool window above the others, on every desktop,
/// that never takes the focus, stacked down from the top right corner of the visible frame.
/// Status cards close themselves after 3 seconds on the clock; confirmation cards stay until
/// dismissed. Main thread only; the services outlive it.
class RunCardPresenter final : public RuleExecutionConfirmationPresenter {
public:
    /// The visible frame of the screen cards go on, none without a screen.
    using VisibleFrameSource = std::function<std::optional<QRect>()>;
    /// Brings the main window forward with the rule selected.
    using OpenRule = std::function<void(const QUuid& ruleID)>;

    struct Services {
        Clock& clock;
        Settings& settings;
        /// May be null: the system appearance then counts as light.
        ThemeManager* themeManager = nullptr;
        WindowDesktops& desktops;
    };

    RunCardPresenter(Services services, OpenRule openRule,
                     VisibleFrameSource visibleFrame = applicationVisibleFrame);
    ~RunCardPresenter() override;

    bool hasAvailableScreen() const override;
    bool showConfirmation(RuleExecutionConfirmationCard card) override;
    bool showStatus(const QUuid& cardID, const QUuid& ruleID, const QString& title, const QString& message,
                    const QString& reason) override;
    void dismiss(const QUuid& cardID) override;

    /// The card's window, null when none is up under `cardID`.
    FloatingOverlayPanelSurface* window(const QUuid& cardID) const;
    RuleExecutionConfirmationNotificationView* view(const QUuid& cardID) const;
    std::optional<int> stackIndex(const QUuid& cardID) const;

    /// The visible frame (available geometry) of the screen of the application's focused
    /// window, else the primary screen, else the first; none without screens.
    static std::optional<QRect> applicationVisibleFrame();

private:
    struct Presentation;

    using MakeView = std::function<RuleExecutionConfirmationNotificationView*(QWidget* parent)>;
    /// Makes the card's window around the view `makeView` makes, takes the topmost free place
    /// and shows it without activating anything, fading in (and sliding in from the right when
    /// `slidesIn`) on the clock.
    Presentation& present(const QUuid& cardID, const QRect& visibleFrame, const QString& title, bool slidesIn,
                          const MakeView& makeView);

    Services m_services;
    OpenRule m_openRule;
    VisibleFrameSource m_visibleFrame;
    FloatingWindowKeeper m_windows;
    UuidHash<std::shared_ptr<Presentation>> m_presentations;
};

} // namespace mivo
