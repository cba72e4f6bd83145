#include "actions/scripts/shell_script_test_support.h"
#include "app_process_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"
#include "support/printed_text_image.h"
#include "support/rule_node_builder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

constexpr int kProcessLimitMs = 90000;

/// The executables of the running helpers that `pid` started.
QStringList childPrograms(qint64 pid) {
    QStringList programs;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("%1/%2/children").arg(tasks, task));
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (child.trimmed().toInt() > 0) {
                programs.append(
                    QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(child.trimmed())))
                        .symLinkTarget());
            }
        }
    }
    return programs;
}

/// The files `pid` maps (its program and the libraries it loaded).
QStringList mappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList files;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype path = line.indexOf(" /");
            if (path > 0) {
                files.append(QString::fromLocal8Bit(line.mid(path + 1)));
            }
        }
    }
    files.removeDuplicates();
    return files;
}

/// `cmake --install` of this build under a temporary root, as a package would stage it, once for
/// the tests below.
class InstalledProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        stage = new QTemporaryDir;
        QProcess install;
        QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
        installEnvironment.insert("DESTDIR", stage->path());
        install.setProcessEnvironment(installEnvironment);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(MIVO_CMAKE, {"--install", MIVO_BUILD_DIR, "--prefix", "/usr"});
        installed = install.waitForFinished(kProcessLimitMs) &&
                    install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        installOutput = new QString(QString::fromLocal8Bit(install.readAll()));
    }
    static void TearDownTestSuite() {
        delete stage;
        delete installOutput;
    }
    void SetUp() override { ASSERT_TRUE(installed) << installOutput->toStdString(); }

    static inline QTemporaryDir* stage = nullptr;
    static inline bool installed = false;
    static inline QString* installOutput = nullptr;
    const QDir prefix{QDir(stage->path()).filePath("usr")};
};

/// What a program run to its end printed, and how it ended.
struct Finished {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

Finished finish(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The manual page in plain ASCII, whatever the locale of the test run.
    env.insert("LC_ALL", "C");
    env.insert("MANWIDTH", "80");
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Finished finished;
    if (process.waitForFinished(kProcessLimitMs) && process.exitStatus() == QProcess::NormalExit) {
        finished.exitCode = process.exitCode();
    }
    finished.standardOutput = process.readAllStandardOutput();
    finished.standardError = process.readAllStandardError();
    return finished;
}

/// Whether `bytes` are gzip's, as `gzip -9n` writes them: no file name, no time stamp, the
/// strongest compression.
bool isReproducibleGzip(const QByteArray& bytes) {
    constexpr char kNameFlag = 0x08;
    constexpr char kStrongest = 0x02;
    return bytes.size() > 10 && bytes.startsWith("\x1f\x8b\x08") && (bytes[3] & kNameFlag) == 0 &&
           bytes.mid(4, 4) == QByteArray(4, '\0') && bytes[8] == kStrongest;
}

/// Debian's policy: the manual page of the command, the machine-readable copyright file and the
/// changelog of the version, compressed without name or time stamp.
TEST_F(InstalledProgram, ShipsTheManualPageCopyrightAndChangelogThatDebianAsksFor) {
    const QString manualPage = prefix.filePath("share/man/man1/mivo.1.gz");
    const QString changelog = prefix.filePath("share/doc/mivo/changelog.gz");
    for (const QString& path : {manualPage, changelog}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(isReproducibleGzip(file.readAll())) << path.toStdString();
    }

    // The page formats without a warning (as lintian reads it) and names the verb, the options
    // and the folders Mivo keeps.
    const Finished checked = finish("man", {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", manualPage});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.standardError.toStdString(), "");
    const Finished page = finish("man", {"-P", "cat", "-l", manualPage});
    ASSERT_EQ(page.exitCode, 0) << page.standardError.toStdString();
    for (const char* text :
         {"mivo - desktop automation for X11 sessions", "mivo [--autostart] [link...]",
          "mivo trigger --kind kind [--payload json] [parameter]", "--kind kind", "--payload json",
          "--version", "EXIT STATUS", "~/.local/share/Mivo/", "~/.cache/Mivo/", "~/.config/Mivo/Mivo.conf"}) {
        EXPECT_TRUE(page.standardOutput.contains(text)) << text << "\n" << page.standardOutput.toStdString();
    }

    QFile copyright(prefix.filePath("share/doc/mivo/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QByteArray copyrightText = copyright.readAll();
    EXPECT_TRUE(copyrightText.startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(copyrightText.contains("\nFiles: *\n")) << copyrightText.toStdString();
    EXPECT_TRUE(copyrightText.contains("\nLicense: GPL-3+\n")) << copyrightText.toStdString();
    EXPECT_TRUE(copyrightText.contains("/usr/share/common-licenses/GPL-3")) << copyrightText.toStdString();

    // The changelog's entry is the installed program's version, in the format dpkg reads.
    const Finished version = finish(prefix.filePath("bin/mivo"), {"--version"});
    ASSERT_EQ(version.exitCode, 0);
    ASSERT_TRUE(version.standardOutput.startsWith("mivo ")) << version.standardOutput.toStdString();
    const Finished unpacked = finish("gzip", {"-dc", changelog});
    ASSERT_EQ(unpacked.exitCode, 0);
    QTemporaryDir scratch;
    QFile plain(QDir(scratch.path()).filePath("changelog"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly) && plain.write(unpacked.standardOutput) > 0);
    plain.close();
    const Finished parsed = finish("dpkg-parsechangelog", {"-l", plain.fileName(), "-S", "Version"});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.standardError.toStdString();
    EXPECT_EQ(parsed.standardError.toStdString(), "");
    EXPECT_EQ(parsed.standardOutput, version.standardOutput.mid(5));
}

/// What a desktop and Debian ask of a program beside its menu entry: AppStream metainfo for the
/// software centres, valid and naming the entry it launches, and, as a program that needs a
/// session bus, the dependency Debian names for one.
TEST_F(InstalledProgram, ShipsValidMetainfoAndNamesTheSessionBusItNeeds) {
    const QString metainfo = prefix.filePath("share/metainfo/app.mivo.Mivo.metainfo.xml");
    ASSERT_TRUE(QFileInfo(metainfo).isFile());
    // The whole staged tree: the metainfo, and the desktop entry it names as its launchable.
    const Finished validated =
        finish("appstreamcli", {"validate-tree", "--no-net", "--no-color", stage->path()});
    EXPECT_EQ(validated.exitCode, 0) << validated.standardOutput.toStdString();
    const QByteArray report = validated.standardOutput + validated.standardError;
    for (const char* level : {"E: ", "W: ", "I: "}) {
        EXPECT_FALSE(report.contains(level)) << report.toStdString();
    }
    QFile metainfoFile(metainfo);
    ASSERT_TRUE(metainfoFile.open(QIODevice::ReadOnly));
    const QByteArray metainfoText = metainfoFile.readAll();
    EXPECT_TRUE(metainfoText.contains("<id>app.mivo.Mivo</id>"));
    EXPECT_TRUE(metainfoText.contains(R"(<launchable type="desktop-id">app.mivo.Mivo.desktop</launchable>)"));

    // The package's Depends, as CPack writes it (dpkg-shlibdeps adds the libraries to it).
    QFile config(QDir(QStringLiteral(MIVO_BUILD_DIR)).filePath("CPackConfig.cmake"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QStringList depends;
    for (const QByteArray& line : config.readAll().split('\n')) {
        if (line.startsWith("set(CPACK_DEBIAN_PACKAGE_DEPENDS \"")) {
            depends = QString::fromUtf8(line.mid(34).chopped(2)).split(QStringLiteral(", "));
        }
    }
    EXPECT_TRUE(depends.contains(QStringLiteral("default-dbus-session-bus | dbus-session-bus")))
        << depends.join(QStringLiteral(", ")).toStdString();
}

/// The installed program started from the staged prefix on an empty home with one rule: the
/// program finds its libraries, its helper and its module in its own prefix, never in the build
/// tree.
TEST_F(InstalledProgram, RunsFromItsPrefixWithItsRuleArmedAndRecognisesTextThroughItsHelper) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    for (const char* file :
         {"bin/mivo", "libexec/mivo/mivo_application", "libexec/mivo/mivo_tesseract_helper",
          "libexec/mivo/mivo_heif_helper", "lib/mivo/mivo_zip_archive.so",
          "share/applications/app.mivo.Mivo.desktop", "share/metainfo/app.mivo.Mivo.metainfo.xml",
          "share/icons/hicolor/scalable/apps/app.mivo.Mivo.svg", "share/man/man1/mivo.1.gz",
          "share/doc/mivo/copyright", "share/doc/mivo/changelog.gz"}) {
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file;
    }
    const QString entry = prefix.filePath("share/applications/app.mivo.Mivo.desktop");
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> entryLines = entryFile.readAll().split('\n');
    EXPECT_TRUE(entryLines.contains("Exec=mivo %U"));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {entry});
    ASSERT_TRUE(validate.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    // One script-command rule: the text of a printed image, written to a file by a script.
    QTemporaryDir home;
    const QString imagePath = QDir(home.path()).filePath("printed.png");
    const QImage image = test::printedTextImage(QStringLiteral("HELLO MIVO 42"));
    ASSERT_TRUE(image.save(imagePath));
    const QString written = QDir(home.path()).filePath("recognised.txt");
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    RuleComponentInstance recognise =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.image.recognize-text-in-image")));
    RuleImageSourceConfiguration source;
    source.path = imagePath;
    recognise.configuration.values.insert_or_assign(QStringLiteral("sourceImage"), source.componentValue());
    const QUuid recogniseNode = QUuid::createUuid();
    RuleComponentInstance script =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
    script.configuration.values.insert_or_assign(
        QStringLiteral("script"), textScript(QStringLiteral("printf '%s' \"$1\" > '%1'").arg(written)));
    RuleTextComposition inputs;
    inputs.fragments.push_back(
        {RuleTextFragmentSource::variable,
         {},
         RuleVariableReference{RuleVariableReference::Source::action, recogniseNode, recognise.id,
                               QStringLiteral("action.ocr-image.text")}});
    script.configuration.values.insert_or_assign(QStringLiteral("inputs"), inputs.componentValue());
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = QStringLiteral("Read the printed page");
    rule.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    rule.metadata.updatedAt = rule.metadata.createdAt;
    rule.ruleData = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger,
                             {*catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.script.shell")))},
                             {ruleNode(recogniseNode, RuleNodeKind::action, {recognise},
                                       {ruleNode(QUuid::createUuid(), RuleNodeKind::action, {script})})});
    RuleFile rules;
    rules.schemaVersion = RuleFile::kSupportedSchemaVersion;
    rules.rules = {rule};
    const QString rulesPath = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rulesPath).absolutePath()));
    QFile rulesFile(rulesPath);
    ASSERT_TRUE(rulesFile.open(QIODevice::WriteOnly));
    rulesFile.write(encodeRuleFile(rules));
    rulesFile.close();

    const QString program = prefix.filePath("bin/mivo");
    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(program, {});
    const auto stop = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    });
    QString output;
    ASSERT_TRUE(waitForOutput(app, output, "Armed 1 rules")) << output.toStdString();
    EXPECT_TRUE(waitFor([&] { return mainWindowIsViewable(app.processId()); })) << "no main window";
    // The window's class is the one the entry names (StartupWMClass), by which docks and task bars
    // match the window to the entry.
    const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                  QString::number(app.processId()), "--name", "^Mivo$"})
                               .section(u'\n', 0, 0);
    EXPECT_EQ(runProgram("xprop", {"-id", window, "WM_CLASS"}),
              QStringLiteral("WM_CLASS(STRING) = \"mivo\", \"Mivo\"\n"));
    EXPECT_TRUE(entryLines.contains("StartupWMClass=Mivo"));

    QProcess trigger;
    trigger.setProcessEnvironment(env);
    trigger.start(program, {"trigger", "--kind", "shell", rule.id.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(trigger.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    QFile recognised(written);
    ASSERT_TRUE(waitFor([&] { return recognised.exists() && recognised.size() > 0; }, kProcessLimitMs))
        << output.toStdString();
    ASSERT_TRUE(recognised.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recognised.readAll().contains("HELLO MIVO 42"));

    // The recognition helper stays for a while after its recognition: the installed one.
    const QString helper =
        QFileInfo(prefix.filePath("libexec/mivo/mivo_tesseract_helper")).canonicalFilePath();
    const QStringList children = childPrograms(app.processId());
    EXPECT_TRUE(children.contains(helper)) << children.join(u' ').toStdString();
    // Nothing the program loaded comes from the build tree.
    const QString buildTree = QFileInfo(QStringLiteral(MIVO_BUILD_DIR)).canonicalFilePath() + u'/';
    const QStringList mapped = mappedFiles(app.processId());
    // The command executed the application's own program in its place, in the same process.
    EXPECT_TRUE(mapped.contains(
        QFileInfo(prefix.filePath(QStringLiteral("libexec/mivo/mivo_application"))).canonicalFilePath()))
        << mapped.join(u'\n').toStdString();
    for (const QString& file : mapped) {
        EXPECT_FALSE(file.startsWith(buildTree)) << file.toStdString();
    }

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
}

} // namespace
} // namespace mivo::test
