#include "platform/compositing_manager.h"

#include "platform/linux/xcb_reply.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <mutex>
#include <xcb/xcb.h>

namespace mivo {

namespace {

std::mutex answerMutex;
std::optional<bool> answer;

bool readFromDisplay() {
    const QString platformPlugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platformPlugin.isEmpty() && !platformPlugin.startsWith(QLatin1String("xcb"))) {
        return false;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return false;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    bool running = false;
    if (!xcb_connection_has_error(connection)) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr));
        if (atom) {
            XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
            running = owner && owner->owner != XCB_NONE;
        }
    }
    xcb_disconnect(connection);
    return running;
}

} // namespace

bool compositingManagerRunning() {
    std::lock_guard lock(answerMutex);
    if (!answer) {
        answer = readFromDisplay();
    }
    return *answer;
}

void setCompositingManagerRunning(std::optional<bool> running) {
    std::lock_guard lock(answerMutex);
    answer = running;
}

} // namespace mivo
