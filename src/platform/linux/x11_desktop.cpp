#include "platform/linux/x11_desktop.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/running_applications.h"
#include "platform/linux/xcb_client_process.h"
#include "platform/linux/xcb_reply.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QMargins>
#include <QSet>
#include <QSocketNotifier>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "mivo.platform.x11")

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// The source a _NET_ACTIVE_WINDOW message names: a pager acts for the user, so window managers
// honour it without their focus-stealing checks.
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kListLength = 16384;
constexpr uint32_t kTextLength = 1024;

enum Atom {
    clientList,
    clientListStacking,
    activeWindow,
    wmPid,
    wmName,
    utf8String,
    gtkApplicationID,
    kdeDesktopFile,
    wmWindowType,
    wmWindowTypeNormal,
    wmWindowTypeDialog,
    wmState,
    wmStateSkipTaskbar,
    wmStateHidden,
    wmStateModal,
    frameExtents,
    wmStateFullscreen,
    allowedActions,
    actionClose,
    wmDesktop,
    currentDesktop,
    workarea,
    windowOpacity,
    wmChangeState,
    closeWindow,
    moveresizeWindow,
    supportingWmCheck,
    supported,
    numberOfDesktops,
    showingDesktop,
    atomCount
};

constexpr std::array<const char*, atomCount> kAtomNames = {"_NET_CLIENT_LIST",
                                                           "_NET_CLIENT_LIST_STACKING",
                                                           "_NET_ACTIVE_WINDOW",
                                                           "_NET_WM_PID",
                                                           "_NET_WM_NAME",
                                                           "UTF8_STRING",
                                                           "_GTK_APPLICATION_ID",
                                                           "_KDE_NET_WM_DESKTOP_FILE",
                                                           "_NET_WM_WINDOW_TYPE",
                                                           "_NET_WM_WINDOW_TYPE_NORMAL",
                                                           "_NET_WM_WINDOW_TYPE_DIALOG",
                                                           "_NET_WM_STATE",
                                                           "_NET_WM_STATE_SKIP_TASKBAR",
                                                           "_NET_WM_STATE_HIDDEN",
                                                           "_NET_WM_STATE_MODAL",
                                                           "_NET_FRAME_EXTENTS",
                                                           "_NET_WM_STATE_FULLSCREEN",
                                                           "_NET_WM_ALLOWED_ACTIONS",
                                                           "_NET_WM_ACTION_CLOSE",
                                                           "_NET_WM_DESKTOP",
                                                           "_NET_CURRENT_DESKTOP",
                                                           "_NET_WORKAREA",
                                                           "_NET_WM_WINDOW_OPACITY",
                                                           "WM_CHANGE_STATE",
                                                           "_NET_CLOSE_WINDOW",
                                                           "_NET_MOVERESIZE_WINDOW",
                                                           "_NET_SUPPORTING_WM_CHECK",
                                                           "_NET_SUPPORTED",
                                                           "_NET_NUMBER_OF_DESKTOPS",
                                                           "_NET_SHOWING_DESKTOP"};

// ICCCM's iconic state, asked for with WM_CHANGE_STATE.
constexpr uint32_t kIconicState = 3;
// _NET_WM_STATE actions.
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
// _NET_MOVERESIZE_WINDOW flags: north-west gravity (the outer frame's corner is placed), x and
// y given, a pager as the source.
constexpr uint32_t kMoveNorthWest = 1 | (1U << 8) | (1U << 9) | (kSourcePager << 12);

/// What the window manager says of one window's state.
struct WindowFlags {
    bool minimized = false;
    bool fullScreen = false;
    bool closable = true;
    /// _NET_WM_DESKTOP: 0xFFFFFFFF on every desktop; none when unset.
    std::optional<quint32> desktop;
    /// _NET_WM_WINDOW_OPACITY over 0xFFFFFFFF; none when unset.
    std::optional<double> opacity;
};

QList<quint32> cardinals(const PropertyReply& reply) {
    QList<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        values.reserve(count);
        for (int index = 0; index < count; ++index) {
            values.append(data[index]);
        }
    }
    return values;
}

QByteArray bytes(const PropertyReply& reply) {
    if (!reply || reply->format != 8) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get())};
}

QString shortHostName(const QString& name) { return name.section(u'.', 0, 0); }

} // namespace

class X11DesktopWorker final : public QObject {
public:
    using Publish = std::function<void(X11DesktopState)>;

    X11DesktopWorker(Publish publish, std::shared_ptr<std::atomic<quint64>> lastRequest)
        : m_publish(std::move(publish))
        , m_lastRequest(std::move(lastRequest)) {}

    ~X11DesktopWorker() override {
        if (m_connection) {
            xcb_disconnect(m_connection);
        }
    }

    // Runs in the worker thread once it starts.
    void start() {
        rescanEntries();
        m_watcher = new QFileSystemWatcher(this);
        for (const QString& folder : DesktopEntryIndex::applicationFolders()) {
            if (QFileInfo(folder).isDir()) {
                m_watcher->addPath(folder);
            }
        }
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            rescanEntries();
            publish();
        });

        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            qCInfo(lcDesktop) << "no X display; windows and running applications are not listed";
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            publish();
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
        for (int index = 0; index < atomCount; ++index) {
            cookies[index] =
                xcb_intern_atom(m_connection, 0, uint16_t(strlen(kAtomNames[index])), kAtomNames[index]);
        }
        for (int index = 0; index < atomCount; ++index) {
            const XcbReply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(m_connection, cookies[index], nullptr));
            m_atoms[index] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { handleEvents(); });
        readClientList();
        readStacking();
        readActiveWindow();
        readDesktops();
        readManager();
        publish();
        handleEvents();
    }

    /// A desktop request to the window manager: a client message on the root window.
    void requestDesktops(Atom atom, std::initializer_list<uint32_t> data) {
        if (!m_connection) {
            return;
        }
        sendToRoot(m_root, m_atoms[atom], data);
        xcb_flush(m_connection);
    }

    void requestDesktopCount(quint32 count) { requestDesktops(numberOfDesktops, {count}); }
    void requestCurrentDesktop(quint32 index) { requestDesktops(currentDesktop, {index, XCB_CURRENT_TIME}); }
    void requestShowingDesktop(bool showing) { requestDesktops(showingDesktop, {showing ? 1U : 0U}); }

    void activate(quint32 window) {
        if (!m_connection) {
            return;
        }
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_atoms[activeWindow];
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = m_active;
        sent(xcb_send_event(m_connection, 0, m_root,
                            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                            reinterpret_cast<const char*>(&message)));
        xcb_flush(m_connection);
    }

    void request(WindowRequest kind, quint32 window, QPoint position) {
        if (!m_connection) {
            return;
        }
        switch (kind) {
        case WindowRequest::minimize:
            sendToRoot(window, m_atoms[wmChangeState], {kIconicState});
            break;
        case WindowRequest::restore:
            // A map request of an iconic client is how ICCCM asks for it to be shown again.
            sent(xcb_map_window(m_connection, window));
            break;
        case WindowRequest::enterFullScreen:
        case WindowRequest::exitFullScreen:
            sendToRoot(window, m_atoms[wmState],
                       {kind == WindowRequest::enterFullScreen ? kStateAdd : kStateRemove,
                        m_atoms[wmStateFullscreen], 0, kSourcePager});
            break;
        case WindowRequest::move:
            sendToRoot(window, m_atoms[moveresizeWindow],
                       {kMoveNorthWest, uint32_t(position.x()), uint32_t(position.y()), 0});
            break;
        case WindowRequest::raise:
            activate(window);
            return;
        case WindowRequest::close:
            sendToRoot(window, m_atoms[closeWindow], {XCB_CURRENT_TIME, kSourcePager});
            break;
        }
        xcb_flush(m_connection);
    }

private:
    /// A client message about `window` to the window manager, as EWMH has them sent.
    void sendToRoot(quint32 window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        int index = 0;
        for (const uint32_t value : data) {
            message.data.data32[index++] = value;
        }
        sent(xcb_send_event(m_connection, 0, m_root,
                            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                            reinterpret_cast<const char*>(&message)));
    }

    void handleEvents() {
        if (!m_connection) {
            return;
        }
        // Replies read while handling a batch leave later events queued inside xcb, where the
        // socket notifier does not see them: go on until a pass finds none.
        for (;;) {
            bool clients = false;
            bool stacking = false;
            bool active = false;
            bool desktops = false;
            bool manager = false;
            QSet<quint32> changed;
            QSet<quint32> moved;
            QSet<quint32> destroyed;
            bool any = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                any = true;
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    if (notify->window == m_root) {
                        clients = clients || notify->atom == m_atoms[clientList];
                        stacking = stacking || notify->atom == m_atoms[clientListStacking];
                        active = active || notify->atom == m_atoms[activeWindow];
                        desktops = desktops || notify->atom == m_atoms[currentDesktop] ||
                                   notify->atom == m_atoms[workarea];
                        manager = manager || notify->atom == m_atoms[supportingWmCheck] ||
                                  notify->atom == m_atoms[supported] ||
                                  notify->atom == m_atoms[numberOfDesktops] ||
                                  notify->atom == m_atoms[currentDesktop] ||
                                  notify->atom == m_atoms[showingDesktop];
                    } else if (m_windows.contains(notify->window) && isWindowAtom(notify->atom)) {
                        changed.insert(notify->window);
                    }
                } else if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                    // Real ones (relative to the frame) and the window manager's synthetic ones
                    // (relative to the root) alike: the place is read anew.
                    const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                    if (m_windows.contains(notify->window)) {
                        moved.insert(notify->window);
                    }
                } else if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                    // The window manager went away with its check window.
                    manager = manager || (notify->window == notify->event && notify->window == m_checkWindow);
                    if (notify->window == notify->event && m_windows.contains(notify->window)) {
                        destroyed.insert(notify->window);
                    }
                }
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection)) {
                qCWarning(lcDesktop)
                    << "lost the X connection; windows and running applications are no longer listed";
                m_notifier->setEnabled(false);
                xcb_disconnect(m_connection);
                m_connection = nullptr;
                m_clients.clear();
                m_stacking.clear();
                m_windows.clear();
                m_frames.clear();
                m_flags.clear();
                m_extents.clear();
                m_processes.clear();
                m_vanished.clear();
                m_active = 0;
                m_currentDesktop.reset();
                m_workAreas.clear();
                m_manager = {};
                m_checkWindow = XCB_WINDOW_NONE;
                publish();
                return;
            }
            if (!any) {
                return;
            }
            // Most events (a property of no interest, a window's own notices) change nothing the
            // state is made of; rebuilding it, applications and all, only to find it equal is
            // the thread's main cost while keys are pressed.
            if (!clients && !stacking && !active && !desktops && !manager && changed.isEmpty() &&
                moved.isEmpty() && destroyed.isEmpty()) {
                continue;
            }
            // A destroyed window goes at once, before the window manager drops it from its list.
            for (const quint32 window : std::as_const(destroyed)) {
                forget(window);
            }
            if (clients) {
                readClientList();
            }
            if (stacking) {
                readStacking();
            }
            if (active) {
                readActiveWindow();
            }
            if (desktops) {
                readDesktops();
            }
            if (manager) {
                readManager();
            }
            changed.removeIf([this](quint32 window) { return !m_windows.contains(window); });
            if (!changed.isEmpty()) {
                readWindows(QList<quint32>(changed.begin(), changed.end()));
            }
            moved.removeIf(
                [&](quint32 window) { return !m_windows.contains(window) || changed.contains(window); });
            if (!moved.isEmpty()) {
                readFrames(QList<quint32>(moved.begin(), moved.end()));
            }
            publish();
        }
    }

    bool isWindowAtom(xcb_atom_t atom) const {
        return atom == XCB_ATOM_WM_NAME || atom == XCB_ATOM_WM_CLASS || atom == m_atoms[wmName] ||
               atom == m_atoms[wmPid] || atom == m_atoms[gtkApplicationID] ||
               atom == m_atoms[kdeDesktopFile] || atom == m_atoms[wmWindowType] || atom == m_atoms[wmState] ||
               atom == m_atoms[frameExtents] || atom == XCB_ATOM_WM_TRANSIENT_FOR ||
               atom == m_atoms[allowedActions] || atom == m_atoms[wmDesktop] ||
               atom == m_atoms[windowOpacity];
    }

    /// Drops a window that is gone; it stays out until the window manager's list lets go of it.
    void forget(quint32 window) {
        m_windows.remove(window);
        m_frames.remove(window);
        m_flags.remove(window);
        m_extents.remove(window);
        m_clientProcesses.remove(window);
        m_clients.removeAll(window);
        m_vanished.insert(window);
    }

    template <typename Cookie> Cookie sent(Cookie cookie) {
        m_lastRequest->store(cookie.sequence, std::memory_order_relaxed);
        return cookie;
    }

    PropertyReply rootProperty(Atom atom, xcb_atom_t type) {
        return PropertyReply(xcb_get_property_reply(
            m_connection,
            sent(xcb_get_property(m_connection, 0, m_root, m_atoms[atom], type, 0, kListLength)), nullptr));
    }

    void readClientList() {
        QList<quint32> clients = cardinals(rootProperty(clientList, XCB_ATOM_WINDOW));
        const QSet<quint32> listed(clients.begin(), clients.end());
        m_vanished.removeIf([&](quint32 window) { return !listed.contains(window); });
        clients.removeIf([this](quint32 window) { return m_vanished.contains(window); });
        const QSet<quint32> present(clients.begin(), clients.end());
        m_windows.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
        m_frames.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
        m_flags.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
        m_extents.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
        m_clientProcesses.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
        QList<quint32> added;
        for (const quint32 window : clients) {
            if (!m_windows.contains(window)) {
                added.append(window);
            }
        }
        m_clients = clients;
        // Watch before reading, so that no change falls between the two.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (const quint32 window : added) {
            sent(xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask));
        }
        readWindows(added);
        QSet<qint64> processes;
        for (const ClientWindow& window : std::as_const(m_windows)) {
            processes.insert(window.processIdentifier);
        }
        m_processes.removeIf([&](const auto& entry) { return !processes.contains(entry.key()); });
    }

    void readStacking() { m_stacking = cardinals(rootProperty(clientListStacking, XCB_ATOM_WINDOW)); }

    void readDesktops() {
        const QList<quint32> current = cardinals(rootProperty(currentDesktop, XCB_ATOM_CARDINAL));
        m_currentDesktop = current.isEmpty() ? std::nullopt : std::optional<quint32>(current.first());
        const QList<quint32> areas = cardinals(rootProperty(workarea, XCB_ATOM_CARDINAL));
        m_workAreas.clear();
        for (qsizetype index = 0; index + 3 < areas.size(); index += 4) {
            m_workAreas.append(QRect(int(areas[index]), int(areas[index + 1]), int(areas[index + 2]),
                                     int(areas[index + 3])));
        }
    }

    PropertyReply windowProperty(quint32 window, Atom atom, xcb_atom_t type, uint32_t length) {
        return PropertyReply(xcb_get_property_reply(
            m_connection, sent(xcb_get_property(m_connection, 0, window, m_atoms[atom], type, 0, length)),
            nullptr));
    }

    /// The window manager's check window, what it supports and its desktops. The process is
    /// looked up again only when the check window changes.
    void readManager() {
        X11WindowManagerState state;
        const QList<quint32> check = cardinals(rootProperty(supportingWmCheck, XCB_ATOM_WINDOW));
        const quint32 window = check.value(0, XCB_WINDOW_NONE);
        // A stale property names a window that is gone or that no longer points to itself.
        const bool valid =
            window != XCB_WINDOW_NONE &&
            cardinals(windowProperty(window, supportingWmCheck, XCB_ATOM_WINDOW, 1)).value(0) == window;
        if (!valid) {
            m_checkWindow = XCB_WINDOW_NONE;
            m_manager = state;
            return;
        }
        const QList<quint32> supportedAtoms = cardinals(rootProperty(supported, XCB_ATOM_ATOM));
        state.ewmh = supportedAtoms.contains(m_atoms[numberOfDesktops]) &&
                     supportedAtoms.contains(m_atoms[currentDesktop]);
        state.showingDesktopSupported = supportedAtoms.contains(m_atoms[showingDesktop]);
        state.desktopCount = cardinals(rootProperty(numberOfDesktops, XCB_ATOM_CARDINAL)).value(0);
        const QList<quint32> current = cardinals(rootProperty(currentDesktop, XCB_ATOM_CARDINAL));
        state.currentDesktop = current.isEmpty() ? std::nullopt : std::optional<quint32>(current.first());
        state.showingDesktop = cardinals(rootProperty(showingDesktop, XCB_ATOM_CARDINAL)).value(0) != 0;
        state.name =
            QString::fromUtf8(bytes(windowProperty(window, wmName, m_atoms[utf8String], kTextLength)));
        if (window == m_checkWindow) {
            state.processIdentifier = m_manager.processIdentifier;
            state.processSource = m_manager.processSource;
        } else {
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            sent(xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask));
            const QList<quint32> pid = cardinals(windowProperty(window, wmPid, XCB_ATOM_CARDINAL, 1));
            if (!pid.isEmpty() && pid.first() > 0) {
                state.processIdentifier = qint64(pid.first());
                state.processSource = QStringLiteral("_NET_WM_PID");
            } else if (const std::optional<qint64> client = clientProcess(window)) {
                state.processIdentifier = client;
                state.processSource = QStringLiteral("X-Resource QueryClientIds");
            }
        }
        m_checkWindow = window;
        m_manager = state;
    }

    /// Whether the server answers client-id queries (X-Resource 1.2); asked once.
    bool clientIDsSupported() {
        if (!m_clientIDs) {
            m_clientIDs = xcbClientIdsSupported(m_connection);
        }
        return *m_clientIDs;
    }

    xcb_res_query_client_ids_cookie_t requestClientProcess(quint32 window) {
        return sent(xcbRequestClientProcess(m_connection, window));
    }

    std::optional<qint64> clientProcessReply(xcb_res_query_client_ids_cookie_t cookie) {
        return xcbClientProcessReply(m_connection, cookie);
    }

    /// The process of the client that made `window`, as the X server knows it (X-Resource 1.2);
    /// none for a remote client or without the extension.
    std::optional<qint64> clientProcess(quint32 window) {
        if (!clientIDsSupported()) {
            return std::nullopt;
        }
        return clientProcessReply(requestClientProcess(window));
    }

    void readActiveWindow() {
        const QList<quint32> active = cardinals(rootProperty(activeWindow, XCB_ATOM_WINDOW));
        m_active = active.isEmpty() ? 0 : active.first();
    }

    /// Reads the properties of `windows`, all requests sent before the first reply is awaited.
    void readWindows(const QList<quint32>& windows) {
        struct Cookies {
            xcb_get_property_cookie_t pid, netName, name, windowClass, gtkID, kdeFile, type, state, machine,
                extents, transientFor, allowed, desktop, opacity;
        };
        const auto get = [this](quint32 window, xcb_atom_t atom, xcb_atom_t type, uint32_t length) {
            return sent(xcb_get_property(m_connection, 0, window, atom, type, 0, length));
        };
        QList<Cookies> cookies;
        cookies.reserve(windows.size());
        QList<quint32> unnamed;
        for (const quint32 window : windows) {
            cookies.append({get(window, m_atoms[wmPid], XCB_ATOM_CARDINAL, 1),
                            get(window, m_atoms[wmName], m_atoms[utf8String], kTextLength),
                            get(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kTextLength),
                            get(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kTextLength),
                            get(window, m_atoms[gtkApplicationID], m_atoms[utf8String], kTextLength),
                            get(window, m_atoms[kdeDesktopFile], m_atoms[utf8String], kTextLength),
                            get(window, m_atoms[wmWindowType], XCB_ATOM_ATOM, 64),
                            get(window, m_atoms[wmState], XCB_ATOM_ATOM, 64),
                            get(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, kTextLength),
                            get(window, m_atoms[frameExtents], XCB_ATOM_CARDINAL, 4),
                            get(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
                            get(window, m_atoms[allowedActions], XCB_ATOM_ATOM, 64),
                            get(window, m_atoms[wmDesktop], XCB_ATOM_CARDINAL, 1),
                            get(window, m_atoms[windowOpacity], XCB_ATOM_CARDINAL, 1)});
        }
        const auto reply = [this](xcb_get_property_cookie_t cookie) {
            return PropertyReply(xcb_get_property_reply(m_connection, cookie, nullptr));
        };
        for (qsizetype index = 0; index < windows.size(); ++index) {
            const Cookies& c = cookies[index];
            ClientWindow window;
            window.id = windows[index];
            xcb_generic_error_t* error = nullptr;
            const PropertyReply pidReply(xcb_get_property_reply(m_connection, c.pid, &error));
            const bool gone = error != nullptr && error->error_code == XCB_WINDOW;
            std::free(error);
            if (gone) {
                // Destroyed since it was listed: nothing of it can be read any more.
                for (xcb_get_property_cookie_t other :
                     {c.netName, c.name, c.windowClass, c.gtkID, c.kdeFile, c.type, c.state, c.machine,
                      c.extents, c.transientFor, c.allowed, c.desktop, c.opacity}) {
                    xcb_discard_reply(m_connection, other.sequence);
                }
                const auto known = m_windows.find(window.id);
                if (known == m_windows.end()) {
                    forget(window.id);
                } else {
                    known->vanished = true;
                }
                continue;
            }
            const QList<quint32> pid = cardinals(pidReply);
            const PropertyReply netName = reply(c.netName);
            const PropertyReply name = reply(c.name);
            const QList<QByteArray> windowClass = bytes(reply(c.windowClass)).split('\0');
            window.hints.applicationID = QString::fromUtf8(bytes(reply(c.gtkID)));
            const QString kdeFile = QString::fromUtf8(bytes(reply(c.kdeFile)));
            const QList<quint32> types = cardinals(reply(c.type));
            const QList<quint32> states = cardinals(reply(c.state));
            const QString machine = QString::fromLatin1(bytes(reply(c.machine)));
            // Left, right, top, bottom: what the window manager's frame adds on each side.
            const QList<quint32> extents = cardinals(reply(c.extents));
            const QList<quint32> transientFor = cardinals(reply(c.transientFor));
            const QList<quint32> allowed = cardinals(reply(c.allowed));
            const QList<quint32> desktop = cardinals(reply(c.desktop));
            const QList<quint32> opacity = cardinals(reply(c.opacity));

            // A process identifier is only meaningful on this machine.
            const bool local = machine.isEmpty() || shortHostName(machine) == shortHostName(m_hostName);
            window.processIdentifier = local && !pid.isEmpty() ? qint64(pid.first()) : 0;
            if (local && window.processIdentifier <= 0) {
                unnamed.append(window.id);
            }
            if (netName && netName->format == 8 && xcb_get_property_value_length(netName.get()) > 0) {
                window.title = QString::fromUtf8(bytes(netName));
            } else if (name && name->type == m_atoms[utf8String]) {
                window.title = QString::fromUtf8(bytes(name));
            } else {
                window.title = QString::fromLatin1(bytes(name));
            }
            if (window.hints.applicationID.isEmpty()) {
                window.hints.applicationID = kdeFile;
            }
            window.hints.windowInstance = QString::fromLatin1(windowClass.value(0));
            window.hints.windowClass = QString::fromLatin1(windowClass.value(1));
            const bool ordinaryType = types.isEmpty() || types.first() == m_atoms[wmWindowTypeNormal] ||
                                      types.first() == m_atoms[wmWindowTypeDialog];
            window.listed = ordinaryType && !states.contains(m_atoms[wmStateSkipTaskbar]);
            const bool normalType = types.isEmpty()
                                        ? transientFor.value(0, XCB_WINDOW_NONE) == XCB_WINDOW_NONE
                                        : types.first() == m_atoms[wmWindowTypeNormal];
            window.standard = normalType && !states.contains(m_atoms[wmStateModal]);
            m_windows.insert(window.id, window);
            WindowFlags& flags = m_flags[window.id];
            flags.minimized = states.contains(m_atoms[wmStateHidden]);
            flags.fullScreen = states.contains(m_atoms[wmStateFullscreen]);
            // A window manager that lists no actions leaves every action allowed.
            flags.closable = allowed.isEmpty() || allowed.contains(m_atoms[actionClose]);
            flags.desktop = desktop.isEmpty() ? std::nullopt : std::optional<quint32>(desktop.first());
            flags.opacity = opacity.isEmpty() ? std::nullopt
                                              : std::optional<double>(double(opacity.first()) / 0xFFFFFFFFU);
            m_extents[window.id] = extents.size() == 4 ? QMargins(int(extents[0]), int(extents[2]),
                                                                  int(extents[1]), int(extents[3]))
                                                       : QMargins();
        }
        readClientProcesses(unnamed);
        for (const quint32 id : windows) {
            const auto window = m_windows.constFind(id);
            if (window != m_windows.constEnd() && window->processIdentifier > 0 &&
                !m_processes.contains(window->processIdentifier)) {
                m_processes.insert(window->processIdentifier, readProcessDetails(window->processIdentifier));
            }
        }
        QList<quint32> present = windows;
        present.removeIf(
            [this](quint32 window) { return !m_windows.contains(window) || m_windows[window].vanished; });
        readFrames(present);
    }

    /// Gives the local `windows` that do not name their process (no _NET_WM_PID: Tk and older
    /// clients) the process of the client that made them, questions pipelined.
    void readClientProcesses(const QList<quint32>& windows) {
        if (windows.isEmpty() || !clientIDsSupported()) {
            return;
        }
        // The client that made a window stays the same: it is asked once per window.
        QList<quint32> asked;
        QList<xcb_res_query_client_ids_cookie_t> cookies;
        for (const quint32 window : windows) {
            if (!m_clientProcesses.contains(window)) {
                asked.append(window);
                cookies.append(requestClientProcess(window));
            }
        }
        for (qsizetype index = 0; index < asked.size(); ++index) {
            m_clientProcesses.insert(asked[index], clientProcessReply(cookies[index]).value_or(0));
        }
        for (const quint32 id : windows) {
            const auto window = m_windows.find(id);
            if (window != m_windows.end()) {
                window->processIdentifier = m_clientProcesses.value(id);
            }
        }
    }

    /// Reads the size and the place on the root window of `windows`, requests pipelined.
    void readFrames(const QList<quint32>& windows) {
        QList<std::pair<xcb_get_geometry_cookie_t, xcb_translate_coordinates_cookie_t>> cookies;
        cookies.reserve(windows.size());
        for (const quint32 window : windows) {
            cookies.append({sent(xcb_get_geometry(m_connection, window)),
                            sent(xcb_translate_coordinates(m_connection, window, m_root, 0, 0))});
        }
        for (qsizetype index = 0; index < windows.size(); ++index) {
            const XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, cookies[index].first, nullptr));
            const XcbReply<xcb_translate_coordinates_reply_t> place(
                xcb_translate_coordinates_reply(m_connection, cookies[index].second, nullptr));
            if (geometry && place) {
                // The outer rectangle: the client area widened by the window manager's frame.
                m_frames[windows[index]] =
                    QRect(place->dst_x, place->dst_y, geometry->width, geometry->height)
                        .marginsAdded(m_extents.value(windows[index]));
            }
        }
    }

    void rescanEntries() {
        m_index = DesktopEntryIndex::scan(DesktopEntryIndex::applicationFolders(),
                                          DesktopEntryIndex::userLanguages());
    }

    void publish() {
        X11DesktopState state;
        // Front to back: the stacking list runs bottom to top; windows it lacks go last.
        QList<quint32> order;
        const QSet<quint32> managed(m_clients.begin(), m_clients.end());
        for (auto it = m_stacking.crbegin(); it != m_stacking.crend(); ++it) {
            if (managed.contains(*it)) {
                order.append(*it);
            }
        }
        const QSet<quint32> stacked(order.begin(), order.end());
        for (const quint32 window : std::as_const(m_clients)) {
            if (!stacked.contains(window)) {
                order.append(window);
            }
        }
        for (const quint32 id : std::as_const(order)) {
            const ClientWindow& window = m_windows[id];
            const WindowFlags flags = m_flags.value(id);
            state.windows.append({window.id, window.processIdentifier, window.title, m_frames.value(id),
                                  flags.minimized, window.listed, true, window.standard, !window.vanished,
                                  flags.fullScreen, flags.closable});
            // Shown: not hidden, and on the current desktop or on all of them.
            const bool onDesktop = !flags.desktop || !m_currentDesktop || *flags.desktop == 0xFFFFFFFFU ||
                                   *flags.desktop == *m_currentDesktop;
            if (!flags.minimized && onDesktop && !window.vanished) {
                state.onScreen.append({window.id, window.processIdentifier, window.standard ? 0 : 1,
                                       QRectF(m_frames.value(id)), flags.opacity});
            }
            if (window.processIdentifier <= 0) {
                continue;
            }
            const auto chosen = state.windowToActivate.constFind(window.processIdentifier);
            if (chosen == state.windowToActivate.constEnd() ||
                (window.listed && !m_windows[quint32(*chosen)].listed)) {
                state.windowToActivate.insert(window.processIdentifier, window.id);
            }
        }
        if (m_active != XCB_WINDOW_NONE) {
            state.activeWindow = m_active;
            const auto window = m_windows.constFind(m_active);
            if (window != m_windows.constEnd() && window->processIdentifier > 0) {
                state.frontmostProcess = window->processIdentifier;
            }
        }
        QList<ClientWindow> inClientOrder;
        inClientOrder.reserve(m_clients.size());
        for (const quint32 id : std::as_const(m_clients)) {
            inClientOrder.append(m_windows[id]);
        }
        state.applications = groupRunningApplications(inClientOrder, m_processes, m_index);
        state.applicationPaths = m_index.paths();
        if (m_currentDesktop && *m_currentDesktop < quint32(m_workAreas.size())) {
            state.workArea = m_workAreas[qsizetype(*m_currentDesktop)];
        } else if (!m_workAreas.isEmpty()) {
            state.workArea = m_workAreas.first();
        }
        state.manager = m_manager;
        if (m_published && *m_published == state) {
            return;
        }
        m_published = state;
        m_publish(std::move(state));
    }

    Publish m_publish;
    std::shared_ptr<std::atomic<quint64>> m_lastRequest;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, atomCount> m_atoms{};
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    const QString m_hostName = QSysInfo::machineHostName();
    QList<quint32> m_clients;
    QList<quint32> m_stacking;
    quint32 m_active = XCB_WINDOW_NONE;
    QHash<quint32, ClientWindow> m_windows;
    QHash<quint32, QRect> m_frames;
    QHash<quint32, WindowFlags> m_flags;
    std::optional<quint32> m_currentDesktop;
    QList<QRect> m_workAreas;
    X11WindowManagerState m_manager;
    quint32 m_checkWindow = XCB_WINDOW_NONE;
    /// Whether the server answers client-id queries; unknown until first needed.
    std::optional<bool> m_clientIDs;
    /// The process of the client that made each listed window without _NET_WM_PID (0: none).
    QHash<quint32, qint64> m_clientProcesses;
    QHash<quint32, QMargins> m_extents;
    QHash<qint64, ProcessDetails> m_processes;
    /// Windows destroyed while the window manager still lists them.
    QSet<quint32> m_vanished;
    DesktopEntryIndex m_index;
    std::optional<X11DesktopState> m_published;
};

X11Desktop::X11Desktop(QObject* parent)
    : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("mivo-x11-desktop"));
    m_worker = new X11DesktopWorker(
        [this](X11DesktopState state) {
            // Dropped with this object: the call is queued on it.
            QMetaObject::invokeMethod(
                this, [this, state = std::move(state)]() mutable { apply(std::move(state)); },
                Qt::QueuedConnection);
        },
        m_lastRequest);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, [worker = m_worker] { worker->start(); });
    m_thread.start();
}

X11Desktop::~X11Desktop() {
    // The worker's notifier and watcher must go in their own thread.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void X11Desktop::requestActiveWindow(quint64 window) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, window] { worker->activate(quint32(window)); }, Qt::QueuedConnection);
}

void X11Desktop::requestWindow(WindowRequest request, quint64 window, QPoint position) {
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, request, window, position] {
            worker->request(request, quint32(window), position);
        },
        Qt::QueuedConnection);
}

void X11Desktop::requestDesktopCount(quint32 count) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, count] { worker->requestDesktopCount(count); }, Qt::QueuedConnection);
}

void X11Desktop::requestCurrentDesktop(quint32 index) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, index] { worker->requestCurrentDesktop(index); }, Qt::QueuedConnection);
}

void X11Desktop::requestShowingDesktop(bool showing) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, showing] { worker->requestShowingDesktop(showing); },
        Qt::QueuedConnection);
}

void X11Desktop::apply(X11DesktopState state) {
    const X11DesktopState previous = std::exchange(m_state, std::move(state));
    if (previous.windows != m_state.windows || previous.onScreen != m_state.onScreen ||
        previous.workArea != m_state.workArea) {
        emit windowsChanged();
    }
    if (previous.activeWindow != m_state.activeWindow) {
        emit activeWindowChanged();
    }
    if (previous.applications != m_state.applications) {
        emit applicationsChanged();
    }
    if (previous.frontmostProcess != m_state.frontmostProcess) {
        emit frontmostApplicationChanged();
    }
    if (previous.manager != m_state.manager) {
        emit windowManagerChanged();
    }
}

} // namespace mivo
