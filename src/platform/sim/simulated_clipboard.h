#pragma once

#include "platform/clipboard.h"

#include <optional>

namespace mivo {

/// A clipboard in memory. Tests copy into it as another program would (`copy`, `clear`) and
/// can make its owner stop answering (`setUnavailable`) or writes fail.
class SimulatedClipboard final : public Clipboard {
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QCoro::Task<ClipboardText> readText() override;
    QCoro::Task<bool> writeText(QString text) override;
    QCoro::Task<std::optional<ClipboardContents>> readContents() override;

    /// Another program copies `text`; announces the change.
    void copy(const QString& text);
    /// Another program copies all of `contents`; announces the change.
    void copyContents(const ClipboardContents& contents);
    /// Another program takes the clipboard with no text form; announces the change.
    void clear();
    /// While set, reads give `unavailable`.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }

    int writeCount() const { return m_writes; }

private:
    ClipboardContents m_contents;
    bool m_unavailable = false;
    bool m_refusesWrites = false;
    int m_writes = 0;
};

} // namespace mivo
