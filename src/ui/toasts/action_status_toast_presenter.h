#pragma once

#include "actions/feedback/action_status_toasts.h"
#include "platform/clock.h"
#include "platform/uuid_key.h"
#include "ui/toasts/action_status_toast_views.h"
#include "widgets/controls/floating_tool_window.h"

#include <QHash>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class FloatingOverlayPanelSurface;
class Settings;
class ThemeManager;
class WindowDesktops;

/// The action status toasts on screen: one floating window per toast id (frameless, above the
/// others, on every desktop, never focused, moved by dragging), in rows stacked up from
/// 204 points above the bottom of the visible frame, centred. A toast keeps its window and row
/// until it is dismissed; the next new toast takes the lowest free row. Download toasts with a
/// countdown remove themselves on the clock. Main thread only; the services outlive it.
class ActionStatusToastPresenter final : public ActionStatusToasts {
public:
    /// The visible frame of the screen toasts go on, none without a screen.
    using VisibleFrameSource = std::function<std::optional<QRect>()>;

    struct Services {
        Clock& clock;
        Settings& settings;
        /// May be null: the system appearance then counts as light.
        ThemeManager* themeManager = nullptr;
        WindowDesktops& desktops;
        /// The file manager of the toasts' links; null leaves them without effect.
        Workspace* workspace = nullptr;
        /// Opens the log window at a run; none leaves "View Logs" out.
        std::function<void(const QUuid& executionID)> showExecution;
    };

    ActionStatusToastPresenter(Services services, VisibleFrameSource visibleFrame);
    ~ActionStatusToastPresenter() override;

    void show(ActionStatusToastEntry entry) override;
    void updateSpeechText(const QUuid& id, const QString& text) override;
    void updateDownloadProgress(const QUuid& id, qint64 bytesWritten,
                                std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                                const std::optional<QString>& fileName) override;
    void dismiss(const QUuid& id) override;
    std::optional<ActionStatusDownloadContent> shownDownload(const QUuid& id) const override;

    /// The toast's window, null when it is not shown.
    FloatingOverlayPanelSurface* window(const QUuid& id) const;
    ActionStatusToastRootView* view(const QUuid& id) const;
    std::optional<int> stackIndex(const QUuid& id) const;

private:
    struct Presentation;

    void scheduleAutoDismiss(Presentation& presentation);

    Services m_services;
    VisibleFrameSource m_visibleFrame;
    FloatingWindowKeeper m_windows;
    UuidHash<std::shared_ptr<Presentation>> m_presentations;
};

} // namespace mivo
