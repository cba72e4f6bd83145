#pragma once

#include "platform/clipboard.h"

#include <memory>

namespace mivo {

/// The X11 CLIPBOARD selection, on an X connection of its own in a worker thread, so that an
/// owner that never answers stalls nothing but that thread, and a read ends `unavailable`
/// after `kReadLimit`. Changes come from XFixes selection events; a write owns the selection
/// on that connection and answers other programs' requests there until someone else copies,
/// handing out what exceeds one request in pieces (INCR). PRIMARY is read the same way; a selection's owner
/// is told by its client's process (X-Resource).
class XcbClipboard final : public Clipboard {
    Q_OBJECT
public:
    explicit XcbClipboard(QObject* parent = nullptr);
    ~XcbClipboard() override;

    using Clipboard::readText;
    QCoro::Task<ClipboardText> readText(ClipboardSelection selection,
                                        std::chrono::milliseconds limit) override;
    QCoro::Task<bool> writeText(QString text) override;
    QCoro::Task<std::optional<ClipboardContents>> readContents() override;
    QCoro::Task<std::optional<QByteArray>> readPNG() override;
    QCoro::Task<std::optional<qint64>> selectionOwnerProcess(ClipboardSelection selection) override;
    qint64 changeCount() const override;
    QCoro::Task<qint64> clear() override;
    QCoro::Task<bool> writePNG(QByteArray png) override;
    ClipboardCallNames callNames() const override;

    struct Owned;

private:
    QCoro::Task<std::optional<QByteArray>> readTarget(QByteArray target);
    QCoro::Task<bool> own(Owned content);

    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace mivo
