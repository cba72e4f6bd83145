#pragma once

#include "platform/clipboard.h"

#include <memory>

namespace mivo {

/// The X11 CLIPBOARD selection, on an X connection of its own in a worker thread, so that an
/// owner that never answers stalls nothing but that thread, and a read ends `unavailable`
/// after `kReadLimit`. Changes come from XFixes selection events; a write owns the selection
/// on that connection and answers other programs' requests there until someone else copies.
class XcbClipboard final : public Clipboard {
    Q_OBJECT
public:
    explicit XcbClipboard(QObject* parent = nullptr);
    ~XcbClipboard() override;

    QCoro::Task<ClipboardText> readText() override;
    QCoro::Task<bool> writeText(QString text) override;
    QCoro::Task<std::optional<ClipboardContents>> readContents() override;

private:
    QCoro::Task<std::optional<QByteArray>> readTarget(QByteArray target);

    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace mivo
