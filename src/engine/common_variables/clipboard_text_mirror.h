#pragma once

#include "platform/async_event.h"
#include "platform/clipboard.h"

#include <QObject>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The clipboard's plain text kept at hand for readers that cannot wait: it reads the text
/// once at start and again after every change the clipboard announces (one read at a time; a
/// change during a read is followed by one more read). Each read waits at most the
/// clipboard's own limit and never on the main thread. Main thread.
class ClipboardTextMirror final : public QObject {
    Q_OBJECT

public:
    /// `clipboard` (may be null: the text stays "") must outlive the mirror.
    explicit ClipboardTextMirror(Clipboard* clipboard, QObject* parent = nullptr);
    ~ClipboardTextMirror() override;

    /// The text as of the last read that finished: "" when the clipboard holds no text or its
    /// owner did not answer.
    QString text() const { return m_text; }

    /// The text once every change announced so far has been read.
    QCoro::Task<QString> currentText();

signals:
    /// Every change announced so far has been read: `text()` is as current as it gets. Follows
    /// each of the clipboard's changes (changes in quick succession may come as one).
    void settled();

private:
    void scheduleRead();
    QCoro::Task<void> readLoop();

    Clipboard* m_clipboard;
    QString m_text;
    bool m_reading = false;
    bool m_stale = false;
    /// Set whenever no read is pending; replaced when a change makes the text stale.
    std::shared_ptr<AsyncEvent> m_settled = std::make_shared<AsyncEvent>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
