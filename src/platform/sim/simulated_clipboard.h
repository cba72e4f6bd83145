#pragma once

#include "platform/clipboard.h"

#include <optional>

namespace mivo {

/// A clipboard in memory. Tests copy into it as another program would (`copy`,
/// `copyContents`, `copyPNG`), select text (`setPrimaryText`) and can make its owner stop
/// answering (`setUnavailable`) or writes fail.
class SimulatedClipboard final : public Clipboard {
    Q_OBJECT
public:
    using Clipboard::Clipboard;
    using Clipboard::readText;

    QCoro::Task<ClipboardText> readText(ClipboardSelection selection,
                                        std::chrono::milliseconds limit) override;
    QCoro::Task<bool> writeText(QString text) override;
    QCoro::Task<std::optional<ClipboardContents>> readContents() override;
    QCoro::Task<std::optional<QByteArray>> readPNG() override;
    QCoro::Task<std::optional<qint64>> selectionOwnerProcess(ClipboardSelection selection) override;
    qint64 changeCount() const override { return m_changeCount; }
    QCoro::Task<qint64> clear() override;
    QCoro::Task<bool> writePNG(QByteArray png) override;
    ClipboardCallNames callNames() const override;

    /// Another program copies `text`; announces the change.
    void copy(const QString& text);
    /// Another program copies all of `contents`; announces the change.
    void copyContents(const ClipboardContents& contents);
    /// Another program copies `png` as "image/png" only; announces the change.
    void copyPNG(const QByteArray& png);
    /// The selection (PRIMARY) of the program whose process is `owner`: a text, or none when
    /// nothing is selected (who owns CLIPBOARD is not simulated: none).
    void setPrimaryText(std::optional<QString> text, std::optional<qint64> owner = std::nullopt) {
        m_primary = std::move(text);
        m_primaryOwner = owner;
    }
    /// While set, reads give `unavailable`.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    /// While set, a write is accepted but the clipboard then holds `text` (another program
    /// copied at once); none: it holds what was written.
    void setOverwritesWrites(std::optional<QString> text) { m_overwrite = std::move(text); }

    int writeCount() const { return m_writes; }

private:
    void replace(ClipboardContents contents);

    ClipboardContents m_contents;
    std::optional<QString> m_primary;
    std::optional<qint64> m_primaryOwner;
    std::optional<QString> m_overwrite;
    bool m_unavailable = false;
    bool m_refusesWrites = false;
    int m_writes = 0;
    qint64 m_changeCount = 0;
};

} // namespace mivo
