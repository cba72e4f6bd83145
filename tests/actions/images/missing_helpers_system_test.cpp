// The actions that need Mivo's helper programs, run by a program laid out as an installed Mivo
// whose helpers are missing or cannot run: each run fails with the helper's own sentence, never
// as a fault of the user's image or program, and the log says so once per helper.
#include "engine/images/heif_codec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct ProbeRun {
    const char* name;
    const char* helper;
};

/// Each probe's run and the helper it needs; the browser's wait names its helper as the
/// sentence of a code of its own.
const ProbeRun kRuns[] = {
    {"convert HEIC to PNG", "mivo_heif_helper"},
    {"convert PNG to HEIC", "mivo_heif_helper"},
    {"recognize text", "mivo_tesseract_helper"},
    {"run a process", "mivo_process_group_guard"},
    {"wait for the browser's extension", "mivo_browser_host"},
};

class MissingHelpersSystemTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    /// Where an installed Mivo's program and its helper programs lie.
    QString programs = QDir(root.path()).filePath(QStringLiteral("usr/libexec/mivo"));

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"usr/libexec/mivo", "home", "run"}) {
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        }
        ASSERT_TRUE(QFile::setPermissions(QDir(root.path()).filePath(QStringLiteral("run")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIVO_HELPER_ACTIONS_PROBE), probe()));
        // A good HEIC, written by this program's own helper (found in the build).
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QFile heic(heicFile());
        ASSERT_TRUE(heic.open(QIODevice::WriteOnly));
        ASSERT_GT(heic.write(encodeHeic(picture, 80)), 0);
    }

    QString heicFile() const { return QDir(root.path()).filePath(QStringLiteral("picture.heic")); }

    QString probe() const { return QDir(programs).filePath(QStringLiteral("helper_actions_probe")); }

    /// Runs the probe: its lines by run name, and its standard error.
    std::pair<QMultiMap<QString, QStringList>, QString> runProbe() {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = QDir(root.path()).filePath(QStringLiteral("home"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QDir(root.path()).filePath(QStringLiteral("run")));
        process.setProcessEnvironment(environment);
        EXPECT_TRUE(QDir(root.path()).mkpath(QStringLiteral("work")));
        process.start(probe(), {heicFile(), QDir(root.path()).filePath(QStringLiteral("work"))});
        EXPECT_TRUE(process.waitForFinished(180'000));
        EXPECT_EQ(process.exitCode(), 0);
        QMultiMap<QString, QStringList> runs;
        for (const QString& line :
             QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            QStringList fields = line.split(u'\t');
            const QString name = fields.takeFirst();
            runs.insert(name, fields);
        }
        return {runs, QString::fromUtf8(process.readAllStandardError())};
    }

    /// Each run failed twice with `sentence(helper)`, and standard error told of each helper once.
    void expectEachRunNamesItsHelper(const std::function<QString(const QString&)>& sentence) {
        const auto [runs, errors] = runProbe();
        for (const ProbeRun& run : kRuns) {
            SCOPED_TRACE(run.name);
            const QString helper = QString::fromLatin1(run.helper);
            const QList<QStringList> ends = runs.values(QString::fromLatin1(run.name));
            ASSERT_EQ(ends.size(), 2);
            for (const QStringList& end : ends) {
                ASSERT_EQ(end.size(), 2);
                EXPECT_EQ(end.at(0),
                          QString::fromLatin1(helper == u"mivo_browser_host" ? "extension_unavailable"
                                                                             : "helper_missing"));
                EXPECT_EQ(end.at(1), sentence(helper));
            }
            EXPECT_EQ(errors.count(sentence(helper)), 1) << errors.toStdString();
        }
    }
};

TEST_F(MissingHelpersSystemTest, EachRunNamesTheMissingHelperAndWhereItWasLookedFor) {
    expectEachRunNamesItsHelper([this](const QString& helper) {
        return QStringLiteral("The helper \u201c%1\u201d is missing from %2.").arg(helper, programs);
    });
}

TEST_F(MissingHelpersSystemTest, AHelperThatCannotRunIsNamedWithItsFile) {
    for (const ProbeRun& run : kRuns) {
        QFile helper(QDir(programs).filePath(QString::fromLatin1(run.helper)));
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        ASSERT_TRUE(helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    expectEachRunNamesItsHelper([this](const QString& helper) {
        return QStringLiteral("The helper \u201c%1\u201d at %2 is not executable.")
            .arg(helper, QDir(programs).filePath(helper));
    });
}

} // namespace
} // namespace mivo
