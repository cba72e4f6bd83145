#include "triggers/clipboard_changed_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/file_access.h"
#include "platform/xdg_folders.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mivo {

using Support = ClipboardChangedTriggerSupport;

Support::Snapshot Support::makeSnapshot(const ClipboardContents& contents) {
    Snapshot snapshot;
    snapshot.hasImage = contents.hasImage;
    for (const QString& uri : contents.uris) {
        const QUrl url(uri);
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty()) {
                snapshot.filePaths.append(path);
            }
        } else if (const QString text = url.toString(); url.isValid() && !text.isEmpty()) {
            snapshot.urls.append(text);
        }
    }
    if (contents.text) {
        const QString trimmed = contents.text->trimmed();
        if (!trimmed.isEmpty()) {
            snapshot.text = trimmed;
        }
    }
    snapshot.contentType = snapshot.hasImage               ? QStringLiteral("image")
                           : !snapshot.filePaths.isEmpty() ? QStringLiteral("file")
                           : !snapshot.urls.isEmpty()      ? QStringLiteral("url")
                           : snapshot.text                 ? QStringLiteral("text")
                                                           : QStringLiteral("other");
    return snapshot;
}

bool Support::matchesContentTypes(const RuleTriggerSubscriptionKey& key, const Snapshot& snapshot) {
    const QStringList types = key.clipboardParameter(QStringLiteral("contentTypes"));
    return types.isEmpty() || types.contains(snapshot.contentType);
}

RuleComponentValue::Dictionary Support::payload(const Snapshot& snapshot, const QString& imagePath) {
    return {
        {QStringLiteral("contentType"), RuleComponentValue::string(snapshot.contentType)},
        {QStringLiteral("text"), RuleComponentValue::string(snapshot.text.value_or(QString()))},
        {QStringLiteral("imagePath"), RuleComponentValue::string(imagePath)},
        {QStringLiteral("filePaths"), RuleComponentValue::stringList(snapshot.filePaths)},
        {QStringLiteral("urls"), RuleComponentValue::stringList(snapshot.urls)},
    };
}

std::optional<QString> Support::writeImageFile(const QByteArray& data, const QString& extension,
                                               const QString& folder) {
    if (makeOwnerOnlyFolder(folder) != 0) {
        return std::nullopt;
    }
    const QString name = QStringLiteral("mivo-clipboard-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + extension;
    const QString path = folder + u'/' + name;
    try {
        writeFileAtomically(path, data, std::nullopt, FileAccess::ownerOnly);
    } catch (const StorageFileError&) {
        return std::nullopt;
    }
    return path;
}

ClipboardChangedTriggerProvider::ClipboardChangedTriggerProvider(Clipboard& clipboard, const Clock& clock,
                                                                 QString imageFolder)
    : TriggerProviderSkeleton(key(), clock)
    , m_clipboard(clipboard)
    , m_imageFolder(imageFolder.isEmpty() ? mivoRuntimeFolder() : std::move(imageFolder)) {}

ClipboardChangedTriggerProvider::~ClipboardChangedTriggerProvider() { *m_alive = false; }

const RuleComponentKey& ClipboardChangedTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::inputClipboardChanged);
    return key;
}

QCoro::Task<TriggerObservation> ClipboardChangedTriggerProvider::startObserving() {
    // The watch lives in the provider and ends before it, so `this` stays valid in the slot.
    co_return TriggerObservation::connection(
        QObject::connect(&m_clipboard, &Clipboard::changed, &m_clipboard, [this] { scheduleRead(); }));
}

QCoro::Task<void> ClipboardChangedTriggerProvider::shutdown() {
    co_await TriggerProviderSkeleton::shutdown();
    removePersistedImage();
}

void ClipboardChangedTriggerProvider::scheduleRead() {
    m_stale = true;
    if (!m_reading) {
        [[maybe_unused]] auto running = readLoop();
    }
}

QCoro::Task<void> ClipboardChangedTriggerProvider::readLoop() {
    const auto alive = m_alive;
    m_reading = true;
    while (m_stale) {
        m_stale = false;
        auto reading = m_clipboard.readContents();
        std::optional<ClipboardContents> contents = co_await reading;
        if (!*alive) {
            co_return;
        }
        // A clipboard that cannot be read is no empty one: that change goes unreported.
        if (contents && isObserving()) {
            auto handling = handleClipboardChange(std::move(*contents));
            co_await handling;
            if (!*alive) {
                co_return;
            }
        }
    }
    m_reading = false;
}

QCoro::Task<void> ClipboardChangedTriggerProvider::handleClipboardChange(ClipboardContents contents) {
    const Support::Snapshot snapshot = Support::makeSnapshot(contents);
    const auto matches = [snapshot](const RuleTriggerSubscriptionKey& key) {
        return Support::matchesContentTypes(key, snapshot);
    };
    const auto& keys = activeSubscriptions();
    if (std::none_of(keys.begin(), keys.end(), matches)) {
        co_return;
    }
    QString imagePath;
    if (snapshot.hasImage && !contents.imageData.isEmpty()) {
        removePersistedImage();
        const auto alive = m_alive;
        auto writing = QtConcurrent::run(&Support::writeImageFile, contents.imageData,
                                         contents.imageExtension, m_imageFolder);
        const std::optional<QString> written = co_await writing;
        if (!*alive) {
            if (written) {
                QFile::remove(*written);
            }
            co_return;
        }
        m_lastImagePath = written;
        imagePath = written.value_or(QString());
    }
    emitOccurrence(Support::payload(snapshot, imagePath), {}, matches);
}

void ClipboardChangedTriggerProvider::removePersistedImage() {
    if (auto path = std::exchange(m_lastImagePath, std::nullopt)) {
        QFile::remove(*path);
    }
}

} // namespace mivo
