#pragma once

#include "actions/browser/browser_services.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "panels/browser_picker/chrome_window_picker_state.h"
#include "panels/browser_picker/chrome_window_picker_view.h"
#include "platform/cancellation_token.h"
#include "platform/coroutine_wait_list.h"
#include "widgets/controls/floating_tool_window.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/controls/outside_press_watch.h"
#include "widgets/controls/window_keyboard_hold.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace mivo {

class ChromeFaviconLoader;
class KeyboardGrab;
class Settings;
class ThemeManager;
class WindowDesktops;

/// The browser window and tab picker as a floating panel on every desktop: it lists a browser's
/// windows, or their tabs, moves a highlight with the keys and the pointer, closes, reloads and
/// makes windows and tabs in the browser while it is up, and answers the window or tab picked.
///
/// While the panel is up the keyboard is held for it (released on every way out), asked for again
/// for a short while when refused (a hotkey's own key holds it until the refusal makes the hotkey
/// let go); when the grab stays refused the panel takes the focus instead. The keyboard's repeats
/// of a key held since before the panel had the keyboard (the hotkey's) are no presses at the
/// panel. Escape, "Dismiss", a press anywhere outside the panel (in another of our windows or
/// another program's), another window becoming active (unless a window or tab is being made), the
/// panel closing and the caller's token all end the request with none. One request at a time.
/// Main thread.
class FloatingChromeWindowPickerPresenter final : public QObject, public ChromeWindowPickerPresenter {
    Q_OBJECT
public:
    static inline const QString kShowsTabsKey = QStringLiteral("browserWindowPickerShowsTabs");

    struct Services {
        BrowserServices browser;
        KeyboardGrab& keyboardGrab;
        WindowDesktops& desktops;
        Settings& settings;
        ThemeManager* themeManager;
        ChromeFaviconLoader& favicons;
        /// The visible frame of the main screen; empty when there is none.
        std::function<QRect()> visibleFrame;
        /// Presses outside the panel, in other programs too; none: only our own windows' presses
        /// are seen.
        OutsidePressWatch* outsidePresses = nullptr;
    };

    /// The services must outlive the presenter.
    explicit FloatingChromeWindowPickerPresenter(Services services, QObject* parent = nullptr);
    /// A pending request gets none.
    ~FloatingChromeWindowPickerPresenter() override;

    QCoro::Task<std::optional<ChromeWindowPickerSelection>> choose(QList<ChromeWindowSnapshot> windows,
                                                                   QList<ChromeTabSnapshot> tabs,
                                                                   BrowserWindowPickerBackend browser,
                                                                   CancellationToken token) override;

    const ChromeWindowPickerState& state() const { return m_state; }
    /// The panel window while a request is up.
    FloatingOverlayPanelSurface* panel() const { return m_panel.get(); }
    ChromeWindowPickerView* view() const { return m_view; }
    bool isCreatingItem() const { return m_isCreatingItem; }
    /// Whether the keyboard grab was granted for the panel up now.
    bool holdsKeyboard() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request {
        CoroutineWaitList waitList;
        bool done = false;
        std::optional<ChromeWindowPickerSelection> result;
        bool ready() const { return done; }
    };
    /// What a refresh after a command must find and keep.
    struct Refresh {
        std::optional<QString> keptWindowID;
        std::optional<QString> keptTabID;
        std::optional<QString> closedWindowID;
        std::optional<QString> closedTabID;
    };
    enum class Creation { window, privateWindow, tab };

    void present(QList<ChromeWindowSnapshot> windows, QList<ChromeTabSnapshot> tabs,
                 BrowserWindowPickerBackend browser);
    void finish(std::optional<ChromeWindowPickerSelection> selection);
    void dismissUnlessCreating();
    void resizePanel();
    bool isPresenting() const { return m_request != nullptr; }
    /// Cancels and forgets a background task. Taken out first: cancelling resumes the task at
    /// once, and it may reach for its own field.
    static void cancelTask(std::unique_ptr<CancellationSource>& task) {
        if (const std::unique_ptr<CancellationSource> cancelled = std::exchange(task, {})) {
            cancelled->cancel();
        }
    }

    // Keys and commands.
    bool handleKey(const QKeyEvent& event);
    void moveHighlight(int delta);
    void selectHighlighted();
    void select(const ChromeWindowPickerSelection& selection);
    void toggleTabs();
    void showTabs();
    void hideTabs();
    QCoro::Task<void> closeHighlighted();
    void applyClosedTab(const ChromeTabSnapshot& closed);
    void applyClosedWindow(const QString& windowID);
    QCoro::Task<void> reloadHighlighted();
    void beginItemCreation(Creation creation);
    QCoro::Task<void> runItemCreation(Creation creation, QUuid id, CancellationToken token);
    QCoro::Task<void> createWindow(bool isPrivate, CancellationToken token);
    QCoro::Task<void> createTab(CancellationToken token);
    void finishItemCreation(const QUuid& id);
    QString insertWindowPlaceholder();
    void replaceWindowPlaceholder(const QString& placeholder, const QString& id);
    void removeWindowPlaceholder(const QString& placeholder);
    QString insertTabPlaceholder(const QString& windowID);
    void replaceTabPlaceholder(const QString& placeholder, const QString& id);
    void removeTabPlaceholder(const QString& placeholder);

    // Tab loading and refresh.
    void loadTabs(QList<ChromeWindowSnapshot> windows);
    QCoro::Task<void> loadWindowTabs(QString windowID, QHash<QString, qsizetype> positions,
                                     CancellationToken token);
    void applyLoadedTabs(const QString& windowID, QList<ChromeTabSnapshot> tabs,
                         const QHash<QString, qsizetype>& positions);
    void scheduleSnapshotRefresh(Refresh refresh);
    QCoro::Task<void> refreshSnapshot(Refresh refresh, CancellationToken token);

    Services m_services;
    ChromeWindowPickerState m_state;
    FloatingWindowKeeper m_keeper;
    FloatingWindowHandle<FloatingOverlayPanelSurface> m_panel;
    QPointer<ChromeWindowPickerView> m_view;
    std::unique_ptr<RetriedKeyboardHold> m_hold;
    CarriedOverKeyRepeats m_keyRepeats;
    /// The active window when the panel showed, and whether the panel has been active since.
    std::optional<quint64> m_activeAtShowing;
    bool m_panelWasActive = false;
    std::unique_ptr<OutsidePressWatch::Watching> m_outsideWatch;
    std::shared_ptr<Request> m_request;
    /// Fires when the request ends: the commands' scripts stop being waited for.
    std::unique_ptr<CancellationSource> m_requestScope;
    std::unique_ptr<CancellationSource> m_tabsLoad;
    std::unique_ptr<CancellationSource> m_snapshotRefresh;
    std::unique_ptr<CancellationSource> m_itemCreation;
    std::optional<QUuid> m_itemCreationID;
    bool m_isCreatingItem = false;
    QMetaObject::Connection m_activeWindowWatch;
};

} // namespace mivo
