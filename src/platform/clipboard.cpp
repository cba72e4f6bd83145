#include "platform/clipboard.h"

namespace mivo {

QString clipboardTextStateName(ClipboardText::State state) {
    switch (state) {
    case ClipboardText::State::text:
        return QStringLiteral("text");
    case ClipboardText::State::empty:
        return QStringLiteral("empty");
    case ClipboardText::State::unavailable:
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("unknown");
}

} // namespace mivo
