#include "platform/display_check.h"

#include <QtGlobal>
#include <xcb/xcb.h>

namespace mivo {

std::optional<QString> x11DisplayProblem() {
    const QString platformPlugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platformPlugin.isEmpty() && !platformPlugin.startsWith(QLatin1String("xcb"))) {
        return std::nullopt;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("Mivo needs an X11 display: DISPLAY is not set.");
    }
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        return QStringLiteral("Mivo could not open the X11 display \u201c%1\u201d.")
            .arg(QString::fromLocal8Bit(display));
    }
    return std::nullopt;
}

} // namespace mivo
