#include "platform/usb_monitor.h"

namespace mivo {

QString decimalFromHexadecimal(const QString& text) {
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 16);
    return ok && !text.trimmed().startsWith(u"0x", Qt::CaseInsensitive) ? QString::number(value) : QString();
}

} // namespace mivo
