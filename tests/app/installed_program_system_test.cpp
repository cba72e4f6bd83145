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

/// `cmake --install` of this build under a temporary root, as a package would stage it, and the
/// installed program started from there on an empty home with one rule: the program finds its
/// libraries, its helper and its module in its own prefix, never in the build tree.
TEST(InstalledProgram, RunsFromItsPrefixWithItsRuleArmedAndRecognisesTextThroughItsHelper) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    QTemporaryDir stage;
    QProcess install;
    QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
    installEnvironment.insert("DESTDIR", stage.path());
    install.setProcessEnvironment(installEnvironment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(MIVO_CMAKE, {"--install", MIVO_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_TRUE(install.waitForFinished(kProcessLimitMs));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QDir prefix(QDir(stage.path()).filePath("usr"));
    for (const char* file :
         {"bin/mivo", "libexec/mivo/mivo_application", "libexec/mivo/mivo_tesseract_helper",
          "lib/mivo/mivo_zip_archive.so", "share/applications/app.mivo.Mivo.desktop",
          "share/icons/hicolor/scalable/apps/app.mivo.Mivo.svg"}) {
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file;
    }
    const QString entry = prefix.filePath("share/applications/app.mivo.Mivo.desktop");
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entryFile.readAll().split('\n').contains("Exec=mivo %U"));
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
