#pragma once

#include <QProcess>
#include <QString>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace mivo::test {

/// A real X client window for system tests: an xterm with the given title, ended when this
/// goes away.
class XtermClient {
public:
    explicit XtermClient(const QString& title, const QStringList& extra = {}) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("xterm"), QStringList{QStringLiteral("-title"), title} + extra);
    }
    ~XtermClient() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    XtermClient(const XtermClient&) = delete;
    XtermClient& operator=(const XtermClient&) = delete;

    bool started() { return m_process.waitForStarted(5000); }
    qint64 processIdentifier() const { return m_process.processId(); }

private:
    QProcess m_process;
};

/// The root window's _NET_ACTIVE_WINDOW, read on a connection of the test's own.
inline std::optional<quint32> activeWindowOnDisplay() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::optional<quint32> active;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char name[] = "_NET_ACTIVE_WINDOW";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name),
                                           nullptr);
        if (atom) {
            auto* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            if (reply && xcb_get_property_value_length(reply) == 4) {
                active = *static_cast<const quint32*>(xcb_get_property_value(reply));
            }
            std::free(reply);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return active;
}

} // namespace mivo::test
