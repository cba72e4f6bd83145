#include "platform/helper_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct Layout {
    const char* name;
    HelperKind kind;
    /// The program's folder, and the files that lie in the tree (a trailing "*": executable).
    const char* programFolder;
    QStringList files;
    /// The helper found, or (empty) the folders the error names.
    const char* found;
    QStringList searched;
    /// The file the error names as not executable, if any.
    const char* notExecutable = nullptr;
};

TEST(HelperFiles, FoundBesideTheInstalledProgramOrUnderItsBuildsRoot) {
    const Layout layouts[] = {
        {"installed program",
         HelperKind::program,
         "usr/libexec/mivo",
         {"usr/libexec/mivo/helper*"},
         "usr/libexec/mivo/helper",
         {}},
        {"installed module",
         HelperKind::module,
         "usr/libexec/mivo",
         {"usr/lib/mivo/helper"},
         "usr/lib/mivo/helper",
         {}},
        {"test program in the build tree",
         HelperKind::program,
         "build/tests/platform",
         {"build/CMakeCache.txt", "build/libexec/mivo/helper*"},
         "build/libexec/mivo/helper",
         {}},
        {"module in the build tree",
         HelperKind::module,
         "build/libexec/mivo",
         {"build/CMakeCache.txt", "build/lib/mivo/helper"},
         "build/lib/mivo/helper",
         {}},
        {"installed first",
         HelperKind::program,
         "build/tests/app",
         {"build/CMakeCache.txt", "build/libexec/mivo/helper*", "build/tests/app/helper*"},
         "build/tests/app/helper",
         {}},
        {"a program that cannot run",
         HelperKind::program,
         "usr/libexec/mivo",
         {"usr/libexec/mivo/helper"},
         nullptr,
         {"usr/libexec/mivo"},
         "usr/libexec/mivo/helper"},
        // The installed place and the build's are one folder here: it is named once.
        {"missing from both",
         HelperKind::module,
         "build/tests/app",
         {"build/CMakeCache.txt", "build/libexec/mivo/helper*"},
         nullptr,
         {"build/lib/mivo"}},
        {"missing from both places of a program",
         HelperKind::program,
         "build/tests/app",
         {"build/CMakeCache.txt", "build/lib/mivo/helper"},
         nullptr,
         {"build/tests/app", "build/libexec/mivo"}},
        // Not a build tree: nothing above the prefix is looked in.
        {"no build's root",
         HelperKind::program,
         "usr/libexec/mivo",
         {"libexec/mivo/helper*"},
         nullptr,
         {"usr/libexec/mivo"}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        QTemporaryDir tree;
        const QDir root(tree.path());
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(layout.programFolder)));
        for (QString file : layout.files) {
            const bool executable = file.endsWith(u'*');
            file.chop(executable ? 1 : 0);
            ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(file)).path()));
            QFile made(root.filePath(file));
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.setPermissions(made.permissions() | (executable ? QFile::ExeOwner : QFile::Permissions()));
        }
        const QString programFolder = root.filePath(QString::fromLatin1(layout.programFolder));
        try {
            const QString found = helperFilePath(layout.kind, QStringLiteral("helper"), programFolder);
            EXPECT_EQ(found, layout.found ? root.filePath(QString::fromLatin1(layout.found)) : QString());
        } catch (const HelperMissingError& missing) {
            EXPECT_EQ(layout.found, nullptr) << missing.message().toStdString();
            QStringList searched;
            for (const QString& folder : layout.searched) {
                searched.append(root.filePath(folder));
            }
            EXPECT_EQ(missing.code(), "helper_missing");
            EXPECT_EQ(missing.details().value("searched").toArray(), QJsonArray::fromStringList(searched));
            if (layout.notExecutable) {
                const QString file = root.filePath(QString::fromLatin1(layout.notExecutable));
                EXPECT_EQ(missing.details().value("notExecutable").toString(), file);
                EXPECT_EQ(missing.message(),
                          QStringLiteral("The helper \u201chelper\u201d at %1 is not executable.").arg(file));
            } else {
                EXPECT_FALSE(missing.details().contains("notExecutable"));
                EXPECT_EQ(missing.message(),
                          QStringLiteral("The helper \u201chelper\u201d is missing from %1.")
                              .arg(searched.join(QStringLiteral(" and "))));
            }
        }
    }
}

} // namespace
} // namespace mivo
