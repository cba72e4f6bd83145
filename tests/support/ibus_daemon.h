#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace mivo::test {

/// A real ibus-daemon for system tests, on the test's own display and session bus, with a
/// configuration and a cache folder of its own (set in this process's environment, so that the
/// code under test finds its address file) and only the components of `componentFolder()`:
/// Debian's keyboard engines and whatever a test adds. Settings (`gsettings`) are kept in a key
/// file in that configuration folder, away from the desktop's. Ended when this goes away.
class IBusDaemon {
public:
    IBusDaemon()
        : m_configHome(qgetenv("XDG_CONFIG_HOME"))
        , m_cacheHome(qgetenv("XDG_CACHE_HOME"))
        , m_settingsBackend(qgetenv("GSETTINGS_BACKEND")) {
        qunsetenv("IBUS_ADDRESS");
        qunsetenv("IBUS_ADDRESS_FILE");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("cache"))));
        qputenv("GSETTINGS_BACKEND", "keyfile");
        QDir(m_folder.path()).mkpath(QStringLiteral("components"));
        QFile::link(QStringLiteral("/usr/share/ibus/component/simple.xml"),
                    componentFolder() + QStringLiteral("/simple.xml"));
    }
    ~IBusDaemon() {
        stop();
        // The rest of the test program keeps the folders of its desktop.
        m_configHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_configHome);
        m_cacheHome.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", m_cacheHome);
        m_settingsBackend.isNull() ? qunsetenv("GSETTINGS_BACKEND")
                                   : qputenv("GSETTINGS_BACKEND", m_settingsBackend);
    }
    IBusDaemon(const IBusDaemon&) = delete;
    IBusDaemon& operator=(const IBusDaemon&) = delete;

    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("ibus-daemon")).isEmpty() &&
               QFile::exists(QStringLiteral("/usr/share/ibus/component/simple.xml"));
    }

    QString componentFolder() const { return m_folder.filePath(QStringLiteral("components")); }

    /// Adds one engine of a component of its own (never started: the engine is only listed).
    void addEngine(const QString& name, const QString& longName, const QString& language) const {
        QFile file(componentFolder() + QStringLiteral("/%1.xml").arg(name));
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<component>
  <name>org.mivo.Test.%1</name>
  <description>%2</description>
  <exec>/bin/false</exec>
  <version>1</version>
  <author>Mivo</author>
  <license>GPL</license>
  <homepage>https://example.invalid</homepage>
  <textdomain>mivo</textdomain>
  <engines>
    <engine>
      <name>%1</name>
      <language>%3</language>
      <license>GPL</license>
      <author>Mivo</author>
      <layout>us</layout>
      <longname>%2</longname>
      <description>%2</description>
      <icon>ibus-keyboard</icon>
      <symbol>T</symbol>
      <setup></setup>
      <rank>0</rank>
    </engine>
  </engines>
</component>
)")
                       .arg(name, longName, language)
                       .toUtf8());
    }

    void removeEngine(const QString& name) const {
        QFile::remove(componentFolder() + QStringLiteral("/%1.xml").arg(name));
    }

    /// Starts the daemon (replacing one that runs) without a panel, configuration or emoji
    /// process, its registry read afresh.
    bool start() {
        stop();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("IBUS_COMPONENT_PATH"), componentFolder());
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("ibus-daemon"),
                        {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable"),
                         QStringLiteral("--config=disable"), QStringLiteral("--cache=none"),
                         QStringLiteral("--replace")});
        return m_process.waitForStarted(5000);
    }

    /// Waits (at most 5 s) until the daemon has written its address file, which it does once
    /// it listens: started as a desktop session starts it, before the program that finds it.
    bool waitForAddressFile() const {
        const QDir bus(m_folder.filePath(QStringLiteral("config/ibus/bus")));
        for (int tries = 0; tries < 250; ++tries) {
            if (!bus.entryList(QDir::Files).isEmpty()) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    /// Runs the `ibus` command with `arguments` and gives its output, trimmed; nothing when it
    /// failed.
    static std::optional<QString> ibus(const QStringList& arguments) {
        return run(QStringLiteral("ibus"), arguments);
    }

    /// Runs `gsettings` with `arguments` on this daemon's settings ("set", schema, key, value).
    bool gsettings(const QStringList& arguments) const {
        return run(QStringLiteral("gsettings"), arguments).has_value();
    }

private:
    static std::optional<QString> run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QByteArray m_configHome;
    QByteArray m_cacheHome;
    QByteArray m_settingsBackend;
    QTemporaryDir m_folder;
    QProcess m_process;
};

} // namespace mivo::test
