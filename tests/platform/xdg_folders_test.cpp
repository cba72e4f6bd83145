#include "platform/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

/// Sets the variable for the life of the object and puts the earlier value back.
class ScopedVariable final {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_earlier(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_earlier);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_earlier;
};

TEST(XdgFolders, AnEmptyOrRelativeValueFallsBackToTheDefault) {
    struct Case {
        const char* variable;
        QString (*folder)();
        const char* underHome;
    };
    const QString home = QDir::homePath();
    for (const Case& c : {Case{"XDG_DATA_HOME", &xdgDataHome, "/.local/share"},
                          Case{"XDG_CONFIG_HOME", &xdgConfigHome, "/.config"},
                          Case{"XDG_CACHE_HOME", &xdgCacheHome, "/.cache"}}) {
        SCOPED_TRACE(c.variable);
        for (const QByteArray& ignored : {QByteArray(), QByteArray("relative/folder")}) {
            const ScopedVariable value(c.variable, ignored);
            EXPECT_EQ(c.folder(), home + QLatin1String(c.underHome)) << ignored.constData();
        }
        const ScopedVariable value(c.variable, "/somewhere/else/");
        EXPECT_EQ(c.folder(), QStringLiteral("/somewhere/else"));
    }
}

TEST(XdgFolders, MivosRuntimeFolderNeedsAnExistingRuntimeFolder) {
    QTemporaryDir runtime;
    const ScopedVariable cache("XDG_CACHE_HOME", "/cache");
    {
        const ScopedVariable value("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        EXPECT_EQ(mivoSessionRuntimeFolder(), QDir(runtime.path()).filePath(QStringLiteral("Mivo")));
        EXPECT_EQ(mivoRuntimeFolder(), QDir(runtime.path()).filePath(QStringLiteral("Mivo")));
    }
    for (const QByteArray& unusable :
         {QByteArray(), QByteArray("relative/folder"), QFile::encodeName(runtime.path() + "/missing")}) {
        SCOPED_TRACE(unusable.constData());
        const ScopedVariable value("XDG_RUNTIME_DIR", unusable);
        EXPECT_EQ(mivoSessionRuntimeFolder(), std::nullopt);
        EXPECT_EQ(mivoRuntimeFolder(), QStringLiteral("/cache/Mivo/clipboard"));
    }
}

} // namespace
} // namespace mivo
