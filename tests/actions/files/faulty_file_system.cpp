#include "faulty_file_system.h"

#include "storage/storage_file_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <coroutine>

namespace mivo::test {

namespace {

/// Resumes once the token fires, from the event loop.
struct CancellationAwaiter {
    CancellationToken token;
    std::shared_ptr<CancellationRegistration> registration = std::make_shared<CancellationRegistration>();
    bool await_ready() const { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle) {
        *registration = token.onCancel([handle] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const {}
};

StorageFileOperation operationOf(FaultyFileSystem::Call call) {
    switch (call) {
    case FaultyFileSystem::Call::createFolder:
        return StorageFileOperation::createFolder;
    case FaultyFileSystem::Call::createFile:
        return StorageFileOperation::createFile;
    case FaultyFileSystem::Call::moveItem:
        return StorageFileOperation::move;
    case FaultyFileSystem::Call::removeTree:
        return StorageFileOperation::remove;
    case FaultyFileSystem::Call::folderContainsOrIs:
        return StorageFileOperation::compareFolders;
    case FaultyFileSystem::Call::readFile:
        return StorageFileOperation::read;
    case FaultyFileSystem::Call::appendToFile:
        return StorageFileOperation::open;
    case FaultyFileSystem::Call::writeNewFile:
        return StorageFileOperation::createTemporaryFile;
    case FaultyFileSystem::Call::replaceItem:
        return StorageFileOperation::replace;
    default:
        return StorageFileOperation::readAttributes;
    }
}

/// Leaves `path` short of its whole: a file cut to half its size, a folder without the first
/// file found in it.
void spoil(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) {
        QFile::resize(path, info.size() / 2);
        return;
    }
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    if (files.hasNext()) {
        QFile::remove(files.next());
    }
}

RuleActionProcessResult failedCopy() {
    RuleActionProcessResult result;
    result.executablePath = QStringLiteral("/bin/cp");
    result.terminationStatus = 1;
    result.terminationReason = QStringLiteral("exit");
    result.standardError = QStringLiteral("cp: error writing: No space left on device");
    return result;
}

} // namespace

const FaultyFileSystem::Fault* FaultyFileSystem::Plan::find(Kind kind) const {
    for (const Fault* fault : faults) {
        if (fault->kind == kind) {
            return fault;
        }
    }
    return nullptr;
}

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> real)
    : m_real(std::move(real)) {}

void FaultyFileSystem::failWith(Call call, int errorNumber, int occurrence) {
    m_faults.push_back({call, Kind::fail, occurrence, errorNumber});
}

void FaultyFileSystem::failHalfway(Call call, int errorNumber, int occurrence) {
    m_faults.push_back({call, Kind::failHalfway, occurrence, errorNumber});
}

void FaultyFileSystem::cancelDuring(Call call, CancellationSource* source, int occurrence) {
    m_faults.push_back({call, Kind::cancel, occurrence, 0, source});
}

void FaultyFileSystem::before(Call call, std::function<void()> action, int occurrence) {
    m_faults.push_back({call, Kind::before, occurrence, 0, nullptr, std::move(action)});
}

void FaultyFileSystem::after(Call call, std::function<void()> action, int occurrence) {
    m_faults.push_back({call, Kind::after, occurrence, 0, nullptr, std::move(action)});
}

void FaultyFileSystem::foldCase(const QString& folder) {
    m_caseFoldingFolders.append(QDir::cleanPath(folder));
}

FaultyFileSystem::Plan FaultyFileSystem::plan(Call call) {
    const int number = ++m_counts[call];
    Plan plan;
    for (const Fault& fault : m_faults) {
        if (fault.call == call && (fault.occurrence == 0 || fault.occurrence == number)) {
            plan.faults.push_back(&fault);
        }
    }
    return plan;
}

QCoro::Task<void> FaultyFileSystem::enter(Plan plan, QString path) {
    for (const Fault* fault : plan.faults) {
        if (fault->kind == Kind::before) {
            fault->action();
        }
    }
    if (const Fault* cancel = plan.find(Kind::cancel)) {
        CancellationSource* source = cancel->source;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [source] { source->cancel(); }, Qt::QueuedConnection);
        CancellationAwaiter pause{source->token()};
        co_await pause;
    }
    const Call call = plan.faults.empty() ? Call::entryAttributes : plan.faults.front()->call;
    if (const Fault* fail = plan.find(Kind::fail)) {
        if (call == Call::trashItem) {
            throw FileTrashError();
        }
        throw StorageFileError(operationOf(call), path, fail->errorNumber);
    }
    if (const Fault* halfway = plan.find(Kind::failHalfway)) {
        spoil(path);
        throw StorageFileError(operationOf(call), path, halfway->errorNumber);
    }
}

void FaultyFileSystem::leave(const Plan& plan) const {
    for (const Fault* fault : plan.faults) {
        if (fault->kind == Kind::after) {
            fault->action();
        }
    }
}

QString FaultyFileSystem::folded(const QString& path) const {
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(info.absolutePath());
    if (!m_caseFoldingFolders.contains(folder)) {
        return path;
    }
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
            return folder + u'/' + name;
        }
    }
    return path;
}

// Each call: plan, enter (hooks, failure, pause), the real call, after hooks.

QCoro::Task<std::optional<FileAttributes>> FaultyFileSystem::entryAttributes(QString path) {
    const Plan planned = plan(Call::entryAttributes);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->entryAttributes(folded(path));
    std::optional<FileAttributes> result = co_await std::move(calling);
    leave(planned);
    co_return result;
}

QCoro::Task<std::optional<FileAttributes>> FaultyFileSystem::itemAttributes(QString path) {
    const Plan planned = plan(Call::itemAttributes);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->itemAttributes(folded(path));
    std::optional<FileAttributes> result = co_await std::move(calling);
    leave(planned);
    co_return result;
}

QCoro::Task<void> FaultyFileSystem::createFolder(QString path) {
    const Plan planned = plan(Call::createFolder);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->createFolder(folded(path));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::createFile(QString path) {
    const Plan planned = plan(Call::createFile);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->createFile(folded(path));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::moveItem(QString source, QString destination) {
    const Plan planned = plan(Call::moveItem);
    auto entering = enter(planned, source);
    co_await std::move(entering);
    auto calling = m_real->moveItem(folded(source), folded(destination));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::removeTree(QString path) {
    const Plan planned = plan(Call::removeTree);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->removeTree(folded(path));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::trashItem(QString path) {
    const Plan planned = plan(Call::trashItem);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->trashItem(folded(path));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<bool> FaultyFileSystem::folderContainsOrIs(QString folder, QString item) {
    const Plan planned = plan(Call::folderContainsOrIs);
    auto entering = enter(planned, item);
    co_await std::move(entering);
    auto calling = m_real->folderContainsOrIs(folder, item);
    const bool result = co_await std::move(calling);
    leave(planned);
    co_return result;
}

QCoro::Task<QByteArray> FaultyFileSystem::readFile(QString path, FileAttributes expected, qint64 limit,
                                                   CancellationToken token) {
    const Plan planned = plan(Call::readFile);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->readFile(folded(path), expected, limit, std::move(token));
    QByteArray result = co_await std::move(calling);
    leave(planned);
    co_return result;
}

QCoro::Task<void> FaultyFileSystem::appendToFile(QString path, QByteArray bytes) {
    const Plan planned = plan(Call::appendToFile);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->appendToFile(folded(path), std::move(bytes));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::writeNewFile(QString path, QByteArray bytes, QString like) {
    const Plan planned = plan(Call::writeNewFile);
    auto entering = enter(planned, path);
    co_await std::move(entering);
    auto calling = m_real->writeNewFile(folded(path), std::move(bytes), folded(like));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<void> FaultyFileSystem::replaceItem(QString source, QString destination) {
    const Plan planned = plan(Call::replaceItem);
    auto entering = enter(planned, source);
    co_await std::move(entering);
    auto calling = m_real->replaceItem(folded(source), folded(destination));
    co_await std::move(calling);
    leave(planned);
}

QCoro::Task<RuleActionProcessResult> FaultyFileSystem::copy(Call call, QString source, QString destination,
                                                            CancellationToken token) {
    const Plan planned = plan(call);
    for (const Fault* fault : planned.faults) {
        if (fault->kind == Kind::before) {
            fault->action();
        }
    }
    if (planned.find(Kind::fail)) {
        co_return failedCopy();
    }
    auto calling = call == Call::copyFile ? m_real->copyFile(source, destination, token)
                                          : m_real->copyTree(source, destination, token);
    RuleActionProcessResult result = co_await std::move(calling);
    if (planned.find(Kind::failHalfway)) {
        spoil(destination);
        co_return failedCopy();
    }
    if (const Fault* cancel = planned.find(Kind::cancel)) {
        spoil(destination);
        cancel->source->cancel();
        throw CancellationError();
    }
    leave(planned);
    co_return result;
}

QCoro::Task<RuleActionProcessResult> FaultyFileSystem::copyFile(QString source, QString destination,
                                                                CancellationToken token) {
    auto copying = copy(Call::copyFile, source, destination, std::move(token));
    co_return co_await std::move(copying);
}

QCoro::Task<RuleActionProcessResult> FaultyFileSystem::copyTree(QString source, QString destination,
                                                                CancellationToken token) {
    auto copying = copy(Call::copyTree, source, destination, std::move(token));
    co_return co_await std::move(copying);
}

QCoro::Task<QString> FaultyFileSystem::noteTemporary(QString temporary, std::optional<QString> original) {
    auto noting =
        m_real->noteTemporary(folded(temporary), original ? std::optional(folded(*original)) : original);
    co_return co_await std::move(noting);
}

QCoro::Task<void> FaultyFileSystem::forgetTemporary(QString note) {
    auto forgetting = m_real->forgetTemporary(std::move(note));
    co_await std::move(forgetting);
}

} // namespace mivo::test
