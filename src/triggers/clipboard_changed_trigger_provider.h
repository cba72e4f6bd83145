#pragma once

#include "platform/clipboard.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// What the clipboard trigger reads of one change, and how it matches and reports it.
struct ClipboardChangedTriggerSupport {
    /// One clipboard change as the trigger sees it.
    struct Snapshot {
        /// "image", "file", "url", "text" or "other": the first that holds, in that order.
        QString contentType;
        /// Trimmed; none when absent or blank.
        std::optional<QString> text;
        bool hasImage = false;
        /// Paths of the file links, in clipboard order.
        QStringList filePaths;
        /// The other links, in clipboard order.
        QStringList urls;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    static Snapshot makeSnapshot(const ClipboardContents& contents);
    /// A key whose "contentTypes" list is empty takes every change; otherwise the changes of
    /// the types it lists.
    static bool matchesContentTypes(const RuleTriggerSubscriptionKey& key, const Snapshot& snapshot);
    /// "contentType", "text", "imagePath", "filePaths", "urls".
    static RuleComponentValue::Dictionary payload(const Snapshot& snapshot, const QString& imagePath);

    /// Writes `data` atomically, mode 0600, as "mivo-clipboard-<UUID>.<extension>" into
    /// `folder` (made 0700 when missing); the path, or none when any step fails. Blocking.
    static std::optional<QString> writeImageFile(const QByteArray& data, const QString& extension,
                                                 const QString& folder);
};

/// TriggerKeys::inputClipboardChanged: every clipboard change (this program's copies too),
/// read afresh once the change is seen; changes that come while a read is under way are read
/// once after it. An image is written to a private file for the matching keys ("imagePath"),
/// which stays until the next image or the shutdown.
class ClipboardChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    /// `imageFolder` empty: Mivo's runtime folder (`mivoRuntimeFolder()`).
    ClipboardChangedTriggerProvider(Clipboard& clipboard, const Clock& clock, QString imageFolder = {});
    ~ClipboardChangedTriggerProvider() override;

    static const RuleComponentKey& key();

    QCoro::Task<void> shutdown() override;

    /// The image file written last, or none.
    const std::optional<QString>& lastPersistedImagePath() const { return m_lastImagePath; }

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void scheduleRead();
    QCoro::Task<void> readLoop();
    QCoro::Task<void> handleClipboardChange(ClipboardContents contents);
    void removePersistedImage();

    Clipboard& m_clipboard;
    QString m_imageFolder;
    std::optional<QString> m_lastImagePath;
    bool m_reading = false;
    bool m_stale = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
