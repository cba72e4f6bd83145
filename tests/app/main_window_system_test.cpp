#include "app_process_support.h"
#include "model/rule_document_fixtures.h"
#include "store/store_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using mivo::test::mainWindowIsViewable;
using mivo::test::runProgram;
using mivo::test::waitFor;

/// Two groups and four rules, one of them without an action (incomplete).
mivo::RuleFile fourRules() {
    mivo::RuleFile file;
    auto placed = [](int n, const QString& title, std::optional<int> group, double order) {
        mivo::AutomationRule rule = mivo::test::validRule(n * 10);
        rule.id = mivo::test::uuid(n);
        rule.title = title;
        if (group) {
            rule.metadata.groupID = mivo::test::uuid(*group);
            rule.metadata.groupOrder = order;
        } else {
            rule.metadata.rootOrder = order;
        }
        return rule;
    };
    file.rules = {placed(1, "Morning", std::nullopt, 100), placed(2, "Backup", std::nullopt, 200),
                  placed(11, "Focus music", 10, 100), placed(21, "Low battery", 20, 100)};
    file.rules[1].ruleData.children.clear();
    file.groups = {mivo::test::group(10, 300), mivo::test::group(20, 400)};
    return file;
}

/// The distinct colours of a 24- or 32-bit ZPixmap xwd capture; empty when it is not one.
QSet<quint32> capturedColours(const QByteArray& xwd) {
    if (xwd.size() < 100) {
        return {};
    }
    auto field = [&](int index) {
        return qFromBigEndian<quint32>(xwd.constData() + 4 * index);
    };
    const quint32 headerSize = field(0);
    const quint32 format = field(2);
    const quint32 width = field(4);
    const quint32 height = field(5);
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 colours = field(19);
    const qsizetype offset = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (format != 2 || bitsPerPixel != 32 || xwd.size() < offset + qsizetype(bytesPerLine) * height) {
        return {};
    }
    QSet<quint32> seen;
    for (quint32 y = 0; y < height; ++y) {
        const char* line = xwd.constData() + offset + qsizetype(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            seen.insert(qFromUnaligned<quint32>(line + 4 * x) & 0xFFFFFF);
        }
    }
    return seen;
}

TEST(MainWindowSystemTest, TheWindowMapsOverAStoredRulesFileAndShowsMoreThanOneColour) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    QTemporaryDir home;
    const QString rules = QDir(home.path()).filePath("data/Mivo/Rules");
    ASSERT_TRUE(QDir().mkpath(rules));
    QFile file(QDir(rules).filePath("rules.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fourRules().toJson());
    file.close();

    QProcess app;
    app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), "simulated"));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return mainWindowIsViewable(app.processId()); }))
        << "the main window titled \"Mivo\" never appeared";
    const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                  QString::number(app.processId()), "--name", "^Mivo$"})
                               .split('\n')
                               .first()
                               .trimmed();
    ASSERT_FALSE(window.isEmpty());
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    const QString capture = folder + "/main_window.xwd";
    // Captured again until the first paint has happened.
    qsizetype colours = 0;
    waitFor(
        [&] {
            QProcess xwd;
            xwd.start("xwd", {"-id", window, "-out", capture});
            if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0) {
                return false;
            }
            QFile captured(capture);
            colours = captured.open(QIODevice::ReadOnly) ? capturedColours(captured.readAll()).size() : 0;
            return colours > 1;
        },
        10000);
    std::cout << "capture: " << capture.toStdString() << std::endl;
    EXPECT_GT(colours, 1) << "the window shows one colour";

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(15000));
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
}

/// The client area of the process's main window on the root, as `x,y widthxheight`; empty while
/// the window is not mapped.
QString clientGeometry(qint64 pid) {
    const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                  QString::number(pid), "--name", "^Mivo$"})
                               .split('\n')
                               .first()
                               .trimmed();
    if (window.isEmpty()) {
        return {};
    }
    QHash<QString, QString> fields;
    for (const QString& line : runProgram("xwininfo", {"-id", window}).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            fields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
    }
    return fields.value("Absolute upper-left X") + ',' + fields.value("Absolute upper-left Y") + ' ' +
           fields.value("Width") + 'x' + fields.value("Height");
}

/// The client area the window last stored in the user defaults under `home`, as
/// `clientGeometry` gives it; empty while none is stored. (Qt's saved geometry ends with the
/// client rectangle: left, top, right and bottom, big-endian.)
QString storedClientGeometry(const QString& home) {
    const QByteArray saved = QSettings(QDir(home).filePath("config/Mivo/Mivo.conf"), QSettings::IniFormat)
                                 .value("mainWindowGeometry")
                                 .toByteArray();
    if (saved.size() < 16) {
        return {};
    }
    const char* rect = saved.constData() + saved.size() - 16;
    const auto field = [&](int index) {
        return qFromBigEndian<qint32>(rect + 4 * index);
    };
    return QStringLiteral("%1,%2 %3x%4")
        .arg(field(0))
        .arg(field(1))
        .arg(field(2) - field(0) + 1)
        .arg(field(3) - field(1) + 1);
}

TEST(MainWindowSystemTest, TheWindowComesBackWhereTheUserLeftIt) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    // Quit, or killed with no chance to store anything at the end.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "quit");
        QTemporaryDir home;
        const QProcessEnvironment environment = mivo::test::applicationEnvironment(home.path(), "linux");
        const auto start = [&](QProcess& app) {
            app.setProcessEnvironment(environment);
            app.setProcessChannelMode(QProcess::ForwardedChannels);
            app.start(MIVO_BINARY, {});
            ASSERT_TRUE(app.waitForStarted(10000));
            ASSERT_TRUE(waitFor([&] { return mainWindowIsViewable(app.processId()); }, 90000))
                << "the main window titled \"Mivo\" never appeared";
        };
        const auto quit = [](QProcess& app) {
            app.terminate();
            EXPECT_TRUE(app.waitForFinished(30000));
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        };

        QProcess first;
        start(first);
        if (HasFatalFailure()) {
            return;
        }
        // Moved and resized as the window manager does it for the user.
        const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                      QString::number(first.processId()), "--name", "^Mivo$"})
                                   .split('\n')
                                   .first()
                                   .trimmed();
        runProgram("xdotool", {"windowsize", window, "1000", "650"});
        runProgram("xdotool", {"windowmove", window, "310", "170"});
        const QString left = QStringLiteral("310,170 1000x650");
        EXPECT_TRUE(waitFor([&] { return clientGeometry(first.processId()) == left; }))
            << "the window manager left it at " << clientGeometry(first.processId()).toStdString();
        if (killed) {
            // Stored while the window stays up, once it rests.
            EXPECT_TRUE(waitFor([&] { return storedClientGeometry(home.path()) == left; }, 10000))
                << "stored " << storedClientGeometry(home.path()).toStdString();
            first.kill();
            first.waitForFinished(30000);
        } else {
            quit(first);
        }

        QProcess second;
        start(second);
        if (HasFatalFailure()) {
            return;
        }
        // Mapped at once where it was: the frame the window manager adds is not counted twice.
        waitFor([&] { return clientGeometry(second.processId()) == left; }, 5000);
        EXPECT_EQ(clientGeometry(second.processId()), left);
        quit(second);
    }
}

} // namespace
