#include "platform/linux/randr_screens.h"

#include "platform/linux/xcb_event_thread.h"

#include <QLoggingCategory>
#include <vector>
#include <xcb/randr.h>

Q_LOGGING_CATEGORY(lcScreens, "mivo.platform.screens")

namespace mivo {

/// Reads the monitors on the worker thread and hands each new list to the main thread.
class RandrScreens::Worker final : public XcbEventThread::Handler {
public:
    explicit Worker(RandrScreens* owner)
        : m_owner(owner) {}

private:
    void started(xcb_connection_t* connection, xcb_window_t root) override {
        m_connection = connection;
        m_root = root;
        if (connection == nullptr) {
            return;
        }
        const auto* randr = xcb_get_extension_data(connection, &xcb_randr_id);
        if (randr != nullptr && randr->present) {
            auto* version =
                xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr);
            m_hasMonitors = version != nullptr && (version->major_version > 1 || version->minor_version >= 5);
            free(version);
            m_randrFirstEvent = randr->first_event;
            xcb_randr_select_input(connection, root,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        }
        if (!m_hasMonitors) {
            qCWarning(lcScreens)
                << "The X server has no RandR 1.5 monitors; the screen counts as one monitor";
        }
        // Monitors the user adds or removes come only as a ConfigureNotify on the root window,
        // with no RandR event; without RandR that is also how the screen's size changes.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        m_dirty = true;
    }

    void handleEvent(xcb_generic_event_t* event) override {
        const uint8_t type = event->response_type & 0x7f;
        if (m_randrFirstEvent != 0 && (type == m_randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                       type == m_randrFirstEvent + XCB_RANDR_NOTIFY)) {
            m_dirty = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            m_dirty = true;
        }
    }

    void turn(bool connected) override {
        if (!connected) {
            if (m_connection != nullptr || !m_reportedUnknown) {
                m_reportedUnknown = true;
                m_connection = nullptr;
                post(std::nullopt);
            }
            return;
        }
        if (!m_dirty) {
            return;
        }
        // One read for a burst: the events of one change arrive together.
        m_dirty = false;
        post(m_hasMonitors ? readMonitors() : readRootScreen());
    }

    std::optional<QList<ScreenInfo>> readMonitors() const {
        auto* reply = xcb_randr_get_monitors_reply(m_connection,
                                                   xcb_randr_get_monitors(m_connection, m_root, 1), nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        QList<ScreenInfo> screens;
        std::vector<xcb_get_atom_name_cookie_t> names;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* monitor = it.data;
            screens.append({QString(), QRect(monitor->x, monitor->y, monitor->width, monitor->height),
                            monitor->primary != 0, monitor->name});
            names.push_back(xcb_get_atom_name(m_connection, monitor->name));
        }
        free(reply);
        for (qsizetype i = 0; i < screens.size(); ++i) {
            auto* name = xcb_get_atom_name_reply(m_connection, names[static_cast<std::size_t>(i)], nullptr);
            if (name != nullptr) {
                screens[i].id =
                    QString::fromUtf8(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
                free(name);
            }
        }
        settlePrimaryScreen(screens);
        return screens;
    }

    std::optional<QList<ScreenInfo>> readRootScreen() const {
        auto* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr);
        if (geometry == nullptr) {
            return std::nullopt;
        }
        QList<ScreenInfo> screens{
            {QStringLiteral("default"), QRect(0, 0, geometry->width, geometry->height), true}};
        free(geometry);
        return screens;
    }

    void post(std::optional<QList<ScreenInfo>> screens) const {
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, screens = std::move(screens)]() mutable { owner->apply(std::move(screens)); },
            Qt::QueuedConnection);
    }

    RandrScreens* m_owner;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_randrFirstEvent = 0;
    bool m_hasMonitors = false;
    bool m_dirty = false;
    bool m_reportedUnknown = false;
    // Last: the thread starts once everything above exists, and stops before any of it goes.
    XcbEventThread m_thread{*this};
};

RandrScreens::RandrScreens(QObject* parent)
    : Screens(parent)
    , m_worker(std::make_unique<Worker>(this)) {}

RandrScreens::~RandrScreens() { m_worker.reset(); }

void RandrScreens::apply(std::optional<QList<ScreenInfo>> screens) {
    if (screens == m_screens) {
        return;
    }
    m_screens = std::move(screens);
    qCInfo(lcScreens) << "Monitors:" << (m_screens ? m_screens->size() : -1);
    emit changed();
}

} // namespace mivo
