#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace mivo {

/// Reveal and open-folder requests to the desktop's file manager through
/// org.freedesktop.FileManager1 (ShowItems, ShowFolders) on the session bus, made without
/// waiting. When no file manager answers (no bus yet, no owner, a timeout) or it answers with an
/// error, the folder goes to `fallback` instead (the workspace's default application for
/// folders).
class FreedesktopFileManager final : public QObject {
    Q_OBJECT
public:
    /// Opens the folder and calls `done` once, on the main thread, with whether anything took it.
    using Fallback = std::function<void(const QUrl& folder, std::function<void(bool taken)> done)>;
    /// How a request ended: taken by the file manager, by the fallback, or by neither.
    enum class Outcome { fileManager, fallback, failed };
    using Completion = std::function<void(Outcome)>;

    explicit FreedesktopFileManager(Fallback fallback, QObject* parent = nullptr);

    /// Starts sending requests on `bus` (once; a later call is ignored).
    void attachBus(QDBusConnection bus);

    /// Shows the item at the absolute `path` selected; the fallback opens its folder.
    /// `completion`, when given, is called once with how it ended.
    void showItem(const QString& path, Completion completion = {});
    /// Opens the folder at the absolute `path`.
    void showFolder(const QString& path);

private:
    void request(const QString& method, const QUrl& item, const QUrl& folderOnFailure, Completion completion);
    void fallBack(const QUrl& folder, const Completion& completion);

    Fallback m_fallback;
    std::optional<QDBusConnection> m_bus;
};

} // namespace mivo
