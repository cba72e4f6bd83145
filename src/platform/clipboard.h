#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What one read of the clipboard's plain text found.
struct ClipboardText {
    enum class State {
        /// The clipboard holds text (possibly the empty text).
        text,
        /// The clipboard holds no text: nobody owns it, or its owner offers no text form.
        empty,
        /// The text could not be read: no display, or the owner did not answer in time.
        unavailable,
    };
    State state = State::empty;
    QString text;

    friend bool operator==(const ClipboardText&, const ClipboardText&) = default;
};

/// The desktop's clipboard (the selection that copy and paste use). Lives on the main thread;
/// reads and writes complete there but never block it: a read waits at most
/// `kReadLimit` for the clipboard's owner.
class Clipboard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReadLimit{1000};

    using QObject::QObject;

    /// The clipboard's plain text as of now.
    virtual QCoro::Task<ClipboardText> readText() = 0;

    /// Puts `text` on the clipboard, where it stays until someone else copies. False when the
    /// clipboard could not be taken (no display).
    virtual QCoro::Task<bool> writeText(QString text) = 0;

signals:
    /// The clipboard's content changed (anyone copied, this program included). Carries no
    /// content: read it. Emitted on the main thread; changes in quick succession may come
    /// as one.
    void changed();
};

} // namespace mivo
