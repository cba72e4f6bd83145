#include "platform/linux/bus_service_folders.h"

#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

namespace mivo {
namespace {

const QString kDistribution =
    QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <standard_session_servicedirs />
  <include ignore_missing="yes">/etc/dbus-1/session.conf</include>
  <includedir>session.d</includedir>
  <include if_selinux_enabled="yes" selinux_root_relative="yes">contexts/dbus_contexts</include>
</busconfig>
)");

TEST(BusConfigurationTest, TheServiceFoldersOfAConfigurationAndWhatItIncludes) {
    using Files = QMap<QString, QString>;
    const QHash<QString, QString> user{{QStringLiteral("HOME"), QStringLiteral("/home/ann")},
                                       {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000")}};
    const QHash<QString, QString> moved{
        {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/data/ann")},
        {QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/opt/share::/usr/share")}};
    struct Case {
        const char* name;
        Files files;
        QHash<QString, QString> environment;
        QStringList folders;
    };
    const Case cases[] = {
        {"the distribution's, and a local file adding a folder relative to itself",
         Files{{"/usr/share/dbus-1/session.conf", kDistribution},
               {"/etc/dbus-1/session.conf", "<busconfig><servicedir>extra</servicedir></busconfig>"},
               {"/usr/share/dbus-1/session.d/b.conf", "<busconfig><servicedir>/b</servicedir></busconfig>"},
               {"/usr/share/dbus-1/session.d/a.conf", "<busconfig><servicedir>/a</servicedir></busconfig>"},
               {"/usr/share/dbus-1/session.d/c.txt", "<busconfig><servicedir>/c</servicedir></busconfig>"}},
         user,
         {"/run/user/1000/dbus-1/services", "/home/ann/.local/share/dbus-1/services",
          "/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services", "/etc/dbus-1/extra", "/a", "/b"}},
        {"the bus's own data folders, each folder once",
         Files{{"/usr/share/dbus-1/session.conf",
                "<busconfig><standard_session_servicedirs/><servicedir>/opt/share/dbus-1/services/"
                "</servicedir></busconfig>"}},
         moved,
         {"/data/ann/dbus-1/services", "/opt/share/dbus-1/services", "/usr/share/dbus-1/services"}},
        {"a test's bus: one folder of its own",
         Files{{"/usr/share/dbus-1/session.conf",
                "<busconfig><servicedir>/tmp/x/services</servicedir></busconfig>"}},
         user,
         {"/tmp/x/services"}},
        {"an unreadable configuration", Files{}, user, {}},
        {"a configuration that includes itself ends",
         Files{{"/usr/share/dbus-1/session.conf",
                "<busconfig><servicedir>/s</servicedir><include>session.conf</include></busconfig>"}},
         user,
         {"/s"}},
        {"broken XML keeps what came before",
         Files{{"/usr/share/dbus-1/session.conf", "<busconfig><servicedir>/s</servicedir><servicedir>"}},
         user,
         {"/s"}},
    };
    for (const Case& c : cases) {
        int reads = 0;
        const auto read = [&](const QString& path) -> std::optional<QByteArray> {
            ++reads;
            if (!c.files.contains(path)) {
                return std::nullopt;
            }
            return c.files.value(path).toUtf8();
        };
        const auto list = [&](const QString& folder) {
            QStringList names;
            for (const QString& path : c.files.keys()) {
                if (path.startsWith(folder + u'/')) {
                    names << path.mid(folder.size() + 1);
                }
            }
            // Listing order is the file system's; the bus reads them sorted.
            std::reverse(names.begin(), names.end());
            return names;
        };
        EXPECT_EQ(BusConfiguration::serviceFolders(QStringLiteral("/usr/share/dbus-1/session.conf"),
                                                   c.environment, read, list),
                  c.folders)
            << c.name;
        EXPECT_LE(reads, BusConfiguration::kMaxFiles) << c.name;
    }
}

TEST(BusConfigurationTest, TheConfigurationADaemonWasStartedWith) {
    const struct {
        QStringList arguments;
        QString file;
    } cases[] = {
        {{"dbus-daemon", "--config-file=/tmp/own.conf", "--nofork"}, "/tmp/own.conf"},
        {{"dbus-daemon", "--nofork", "--config-file", "/tmp/own.conf"}, "/tmp/own.conf"},
        {{"/usr/bin/dbus-daemon", "--session", "--address=systemd:"}, "/usr/share/dbus-1/session.conf"},
        {{"dbus-broker", "--scope", "user"}, "/usr/share/dbus-1/session.conf"},
        {{}, "/usr/share/dbus-1/session.conf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BusConfiguration::configurationFile(c.arguments), c.file)
            << c.arguments.join(u' ').toStdString();
    }
}

} // namespace
} // namespace mivo
