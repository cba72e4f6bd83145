// The trash's info files as file managers read them: the original path escaped as a URI path,
// so that URI unescaping (GLib's g_uri_unescape_string, Python's urllib.parse.unquote) gives
// back the very path, whatever characters its name holds.

#include "filesystem_action_test_support.h"
#include "platform/linux/system_clock.h"

#include <QProcess>

namespace mivo {
namespace {

using namespace test;
using Fixture = FilesystemActionFixture<SystemClock>;

/// The "Path=" value of an info file, or empty.
QByteArray pathValue(const QByteArray& info) {
    for (const QByteArray& line : info.split('\n')) {
        if (line.startsWith("Path=")) {
            return line.mid(5);
        }
    }
    return {};
}

/// `escaped` unescaped by Python's URI unquoting, as bytes.
QByteArray unquotedByPython(const QByteArray& escaped) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, urllib.parse; "
                                 "sys.stdout.buffer.write(urllib.parse.unquote_to_bytes(sys.argv[1]))"),
                  QString::fromLatin1(escaped)});
    EXPECT_TRUE(python.waitForFinished(30'000));
    return python.readAllStandardOutput();
}

class FileTrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(f.path(QStringLiteral("data"))));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_previousDataHome); }

    Fixture f;

private:
    QByteArray m_previousDataHome;
};

TEST_F(FileTrashTest, InfoFilesHoldThePathEscapedSoThatItRoundTrips) {
    const QString trash = f.path(QStringLiteral("data/Trash"));
    const QString folder = f.folder(QStringLiteral("My Files"));
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"old notes.txt", "old%20notes.txt"},
        {"50%41.txt", "50%2541.txt"},
        {"café 🍰.txt", "caf%C3%A9%20%F0%9F%8D%B0.txt"},
        {"#1?.txt", "%231%3F.txt"},
        {"a+b&c=d;e,'f'[g].txt", "a%2Bb%26c%3Dd%3Be%2C%27f%27%5Bg%5D.txt"},
        {"plain-name_1.2~", "plain-name_1.2~"},
    };
    const QByteArray escapedFolder = QFile::encodeName(QFileInfo(folder).path()) + "/My%20Files";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = f.write(QStringLiteral("My Files/") + name, "contents");
        const FilesystemRunEnd end =
            f.run(Operation::trashFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(path)}});
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();

        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(Fixture::read(trash + "/files/" + name), "contents");
        const QByteArray info = Fixture::read(trash + "/info/" + name + ".trashinfo");
        EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.toStdString();
        EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.toStdString();
        const QByteArray value = pathValue(info);
        EXPECT_EQ(value, escapedFolder + '/' + c.escaped);
        EXPECT_EQ(unquotedByPython(value), QFile::encodeName(path));
    }
}

} // namespace
} // namespace mivo
