#pragma once

#include "actions/files/file_system.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace mivo::test {

/// The real file system with faults put in front of chosen calls: a failure, a failure
/// halfway through (part of the work done), a pause that the run's cancellation ends, hooks
/// that change the disk just before or after a call, and folders that fold case as FAT or
/// ext4's casefold do. Calls are counted per kind; `occurrence` 1 is the first call of its
/// kind, 0 every one.
class FaultyFileSystem final : public FileSystem {
public:
    enum class Call {
        entryAttributes,
        itemAttributes,
        createFolder,
        createFile,
        moveItem,
        removeTree,
        trashItem,
        folderContainsOrIs,
        copyFile,
        copyTree,
        readFile,
        appendToFile,
        writeNewFile,
        replaceItem
    };

    explicit FaultyFileSystem(std::shared_ptr<FileSystem> real);

    /// The call fails with `errorNumber` and does nothing; a copy "exits" with status 1.
    void failWith(Call call, int errorNumber, int occurrence = 1);
    /// The call does part of its work and then fails: a tree removal removes one file of the
    /// tree, a copy leaves a copy missing one file and "exits" with status 1.
    void failHalfway(Call call, int errorNumber, int occurrence = 1);
    /// The call pauses and cancels `source` (as the user stopping the run), and the
    /// cancellation ends the pause. A file call then goes ahead; a copy is left with one file
    /// missing and ends with CancellationError, as a copy killed halfway would.
    void cancelDuring(Call call, CancellationSource* source, int occurrence = 1);
    void before(Call call, std::function<void()> action, int occurrence = 1);
    void after(Call call, std::function<void()> action, int occurrence = 1);
    /// Names in `folder` match whatever their case.
    void foldCase(const QString& folder);

    /// How often `call` was made.
    int count(Call call) const { return m_counts.value(call); }

    QCoro::Task<std::optional<FileAttributes>> entryAttributes(QString path) override;
    QCoro::Task<std::optional<FileAttributes>> itemAttributes(QString path) override;
    QCoro::Task<void> createFolder(QString path) override;
    QCoro::Task<void> createFile(QString path) override;
    QCoro::Task<void> moveItem(QString source, QString destination) override;
    QCoro::Task<void> removeTree(QString path) override;
    QCoro::Task<void> trashItem(QString path) override;
    QCoro::Task<bool> folderContainsOrIs(QString folder, QString item) override;
    QCoro::Task<QByteArray> readFile(QString path, FileAttributes expected, qint64 limit,
                                     CancellationToken token) override;
    QCoro::Task<void> appendToFile(QString path, QByteArray bytes) override;
    QCoro::Task<void> writeNewFile(QString path, QByteArray bytes, QString like) override;
    QCoro::Task<void> replaceItem(QString source, QString destination) override;
    QCoro::Task<RuleActionProcessResult> copyFile(QString source, QString destination,
                                                  CancellationToken token) override;
    QCoro::Task<RuleActionProcessResult> copyTree(QString source, QString destination,
                                                  CancellationToken token) override;
    QCoro::Task<QString> noteTemporary(QString temporary, std::optional<QString> original) override;
    QCoro::Task<void> forgetTemporary(QString note) override;

private:
    enum class Kind { fail, failHalfway, cancel, before, after };
    struct Fault {
        Call call{};
        Kind kind{};
        int occurrence{};
        int errorNumber = 0;
        CancellationSource* source = nullptr;
        std::function<void()> action{};
    };
    /// What the current call of `call` (counted now) has to do.
    struct Plan {
        std::vector<const Fault*> faults;
        const Fault* find(Kind kind) const;
    };
    Plan plan(Call call);
    /// Runs the before hooks, the failure and the pause of `plan`; throws a planned failure.
    QCoro::Task<void> enter(Plan plan, QString path);
    void leave(const Plan& plan) const;
    QCoro::Task<RuleActionProcessResult> copy(Call call, QString source, QString destination,
                                              CancellationToken token);
    QString folded(const QString& path) const;

    std::shared_ptr<FileSystem> m_real;
    std::vector<Fault> m_faults;
    QHash<Call, int> m_counts;
    QStringList m_caseFoldingFolders;
};

} // namespace mivo::test
