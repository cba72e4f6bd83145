#include "platform/linux/freedesktop_file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileManager, "mivo.platform.file-manager")

namespace mivo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
/// A file manager started by the request itself (bus activation) may take a while to answer.
constexpr int kCallTimeoutMs = 10'000;

QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(QDir::cleanPath(path)); }

} // namespace

FreedesktopFileManager::FreedesktopFileManager(Fallback fallback, QObject* parent)
    : QObject(parent)
    , m_fallback(std::move(fallback)) {}

void FreedesktopFileManager::attachBus(QDBusConnection bus) {
    if (!m_bus && bus.isConnected()) {
        m_bus = std::move(bus);
    }
}

void FreedesktopFileManager::showItem(const QString& path, Completion completion) {
    request(QStringLiteral("ShowItems"), fileUrl(path), fileUrl(QFileInfo(path).absolutePath()),
            std::move(completion));
}

void FreedesktopFileManager::showFolder(const QString& path) {
    const QUrl folder = fileUrl(path);
    request(QStringLiteral("ShowFolders"), folder, folder, {});
}

void FreedesktopFileManager::fallBack(const QUrl& folder, const Completion& completion) {
    m_fallback(folder, [completion](bool taken) {
        if (!taken) {
            qCInfo(lcFileManager) << "No application opened the folder either";
        }
        if (completion) {
            completion(taken ? Outcome::fallback : Outcome::failed);
        }
    });
}

void FreedesktopFileManager::request(const QString& method, const QUrl& item, const QUrl& folderOnFailure,
                                     Completion completion) {
    if (!m_bus) {
        fallBack(folderOnFailure, completion);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << QStringList{QString::fromUtf8(item.toEncoded())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method, folderOnFailure,
             completion = std::move(completion)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    // Names the failure, never the user's path.
                    qCInfo(lcFileManager).noquote()
                        << "FileManager1" << method
                        << "failed (" + finished->error().name() + "); using the default opener";
                    fallBack(folderOnFailure, completion);
                } else if (completion) {
                    completion(Outcome::fileManager);
                }
            });
}

} // namespace mivo
