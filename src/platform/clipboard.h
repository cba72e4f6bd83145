#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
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

/// Everything the clipboard offered at one read: its text, its links and its image.
struct ClipboardContents {
    /// The plain text, untrimmed; none without a text form.
    std::optional<QString> text;
    /// The "text/uri-list" entries (comments and blank lines left out), in their order.
    QStringList uris;
    /// Some image type is offered.
    bool hasImage = false;
    /// The first of TIFF, PNG and JPEG that gave data, with "tiff", "png" or "jpeg".
    QByteArray imageData;
    QString imageExtension;

    friend bool operator==(const ClipboardContents&, const ClipboardContents&) = default;
};

/// Which of the desktop's selections a read asks.
enum class ClipboardSelection {
    /// The clipboard that copy and paste use.
    clipboard,
    /// The text selected most recently, in whichever application (X11's PRIMARY).
    primary,
};

/// The names under which a backend's calls appear in the logs.
struct ClipboardCallNames {
    /// Writing the clipboard.
    QString write;
    /// Reading the text selected in an application (PRIMARY).
    QString selectionRead;
};

/// The desktop's clipboard (the selection that copy and paste use). Lives on the main thread;
/// reads and writes complete there but never block it: a read waits at most
/// `kReadLimit` for the clipboard's owner.
class Clipboard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReadLimit{1000};
    static constexpr qsizetype kContentLimit = 64 * 1024 * 1024;

    using QObject::QObject;

    /// The clipboard's plain text as of now.
    QCoro::Task<ClipboardText> readText() { return readText(ClipboardSelection::clipboard, kReadLimit); }

    /// The plain text of `selection` as of now, waiting at most `limit` for its owner.
    virtual QCoro::Task<ClipboardText> readText(ClipboardSelection selection,
                                                std::chrono::milliseconds limit) = 0;

    /// The process of the program whose window owns `selection` now, as the X server knows it;
    /// none when nobody owns it or the owner's process cannot be told (a remote client).
    virtual QCoro::Task<std::optional<qint64>> selectionOwnerProcess(ClipboardSelection selection) = 0;

    /// The clipboard's "image/png" data as its owner gives it; none when it offers none or did
    /// not answer within `kReadLimit`.
    virtual QCoro::Task<std::optional<QByteArray>> readPNG() = 0;

    /// Counts the clipboard's changes: one step for each of this program's clears and writes
    /// once it completes, and one for each time another program took the clipboard.
    virtual qint64 changeCount() const = 0;

    /// Takes the clipboard with nothing on it; returns `changeCount()` after it.
    virtual QCoro::Task<qint64> clear() = 0;

    /// Puts exactly `png` on the clipboard as "image/png", nothing else offered. False when the
    /// clipboard could not be taken.
    virtual QCoro::Task<bool> writePNG(QByteArray png) = 0;

    virtual ClipboardCallNames callNames() const = 0;

    /// The clipboard's text, links and image as of now; none when it could not be read (no
    /// display, or the owner did not answer in time). Each form is bounded by `kReadLimit`
    /// and `kContentLimit` bytes.
    virtual QCoro::Task<std::optional<ClipboardContents>> readContents() = 0;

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
