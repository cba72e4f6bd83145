#include "platform/linux/browser_extension_protocol.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;
namespace protocol = browser_extension;
using State = BrowserConnection::State;

/// An extension as the bridge meets it: a host connected to the socket, which says hello and
/// answers requests as a test tells it.
class FakeExtension {
public:
    explicit FakeExtension(const QString& socketPath) {
        m_socket.connectToServer(socketPath);
        EXPECT_TRUE(m_socket.waitForConnected(5000));
        send({{QStringLiteral("type"), QStringLiteral("host")},
              {QStringLiteral("origin"),
               QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/'},
              {QStringLiteral("browserProcess"), 1}});
    }
    void hello(const QString& browser) {
        send({{QStringLiteral("type"), QStringLiteral("hello")}, {QStringLiteral("browser"), browser}});
    }
    void send(const QJsonObject& message) {
        const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        m_socket.write(protocol::lengthPrefix(quint32(body.size())) + body);
        m_socket.flush();
    }
    /// The next request the bridge sent; none within the limit.
    std::optional<QJsonObject> nextRequest() {
        test::detail::spinUntil(
            [&] {
                m_buffer.append(m_socket.readAll());
                return m_buffer.size() >= 4 &&
                       m_buffer.size() >= 4 + qsizetype(protocol::readLengthPrefix(m_buffer.constData()));
            },
            5000ms);
        if (m_buffer.size() < 4) {
            return std::nullopt;
        }
        const qsizetype length = protocol::readLengthPrefix(m_buffer.constData());
        if (m_buffer.size() < 4 + length) {
            return std::nullopt;
        }
        const auto message = protocol::parseMessage(m_buffer.mid(4, length));
        m_buffer.remove(0, 4 + length);
        return message;
    }
    void close() { m_socket.abort(); }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
};

class LinuxBrowserBridgeTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    SimulatedClock clock;

    QString applications() const { return root.filePath(QStringLiteral("applications")); }
    void install(const char* entry) {
        QDir().mkpath(applications());
        QFile file(QDir(applications()).filePath(QLatin1String(entry)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<LinuxBrowserBridge> bridge() {
        LinuxBrowserBridge::Options options;
        options.socketPath = root.filePath(QStringLiteral("run/Mivo/browser-bridge.socket"));
        options.manifestFolders = {root.filePath(QStringLiteral("chromium/NativeMessagingHosts"))};
        options.hostPath = QStringLiteral("/opt/mivo/libexec/mivo/mivo_browser_host");
        options.extensionFolder = QStringLiteral("/opt/mivo/share/mivo/browser-extension");
        options.applicationFolders = {applications()};
        QDir().mkpath(root.filePath(QStringLiteral("run")));
        return std::make_unique<LinuxBrowserBridge>(clock, options);
    }
    QString socketPath() const { return root.filePath(QStringLiteral("run/Mivo/browser-bridge.socket")); }
};

TEST_F(LinuxBrowserBridgeTest, TheConnectionNamesTheBrowserThatServesChrome) {
    const struct {
        const char* name;
        std::vector<const char*> installed;
        State state;
        const char* browser;
        const char* entry;
    } cases[] = {
        {"nothing installed", {}, State::noBrowser, "", ""},
        {"Chromium alone", {"chromium.desktop"}, State::extensionMissing, "Chromium", "chromium.desktop"},
        {"Google Chrome first",
         {"chromium.desktop", "google-chrome.desktop"},
         State::extensionMissing,
         "Google Chrome",
         "google-chrome.desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(applications()).removeRecursively();
        for (const char* entry : c.installed) {
            install(entry);
        }
        const auto made = bridge();
        const BrowserConnection connection = made->connection(BrowserKind::chrome);
        EXPECT_EQ(connection.state, c.state);
        EXPECT_EQ(connection.browserName, QString::fromLatin1(c.browser));
        EXPECT_EQ(connection.desktopEntryID, QString::fromLatin1(c.entry));
        EXPECT_EQ(made->connection(BrowserKind::safari), BrowserConnection{});
    }
}

TEST_F(LinuxBrowserBridgeTest, AGoogleChromeExtensionServesBeforeAChromiumOne) {
    install("chromium.desktop");
    const auto made = bridge();
    ASSERT_TRUE(made->isListening());
    int announced = 0;
    made->setConnectionObserver([&] { ++announced; });
    FakeExtension chromium(socketPath());
    chromium.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).state == State::connected; }, 5000ms));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(made->connection(BrowserKind::chrome).browserName, QStringLiteral("Chromium"));
    FakeExtension chrome(socketPath());
    chrome.hello(QStringLiteral("Google Chrome"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).browserName == u"Google Chrome"; }, 5000ms));
    EXPECT_EQ(made->connection(BrowserKind::chrome).desktopEntryID, QStringLiteral("google-chrome.desktop"));
    EXPECT_EQ(announced, 2);

    BrowserScriptRequest request;
    request.operation = BrowserScriptOperation::listTabs;
    request.windowID = QStringLiteral("7");
    request.tabIndex = 2;
    test::TaskProbe<BrowserScriptResult> call(made->execute(request));
    const std::optional<QJsonObject> sent = chrome.nextRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value(QStringLiteral("operation")).toString(), QStringLiteral("listTabs"));
    EXPECT_EQ(sent->value(QStringLiteral("windowID")).toString(), QStringLiteral("7"));
    EXPECT_EQ(sent->value(QStringLiteral("tabIndex")).toInteger(), 2);
    chrome.send({{QStringLiteral("type"), QStringLiteral("reply")},
                 {QStringLiteral("id"), sent->value(QStringLiteral("id"))},
                 {QStringLiteral("ok"), false},
                 {QStringLiteral("errorNumber"), -1728},
                 {QStringLiteral("errorMessage"), QStringLiteral("Can\u2019t get window id 7.")}});
    ASSERT_TRUE(test::detail::spinUntil([&] { return call.done(); }, 5000ms));
    BrowserScriptResult expected{true, false, -1728, QStringLiteral("Can\u2019t get window id 7."), {}};
    expected.answeredBy = QStringLiteral("Google Chrome");
    EXPECT_EQ(call.value(), expected);

    chrome.close();
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).browserName == u"Chromium"; }, 5000ms));
    // Safari's requests are never sent.
    request.browser = BrowserKind::safari;
    EXPECT_FALSE(test::runTask(made->execute(request)).apiCalled);
}

TEST_F(LinuxBrowserBridgeTest, AnExtensionThatNeverAnswersTimesOutOnTheClock) {
    const auto made = bridge();
    FakeExtension silent(socketPath());
    silent.hello(QStringLiteral("Chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return made->connection(BrowserKind::chrome).state == State::connected; }, 5000ms));
    test::TaskProbe<BrowserScriptResult> call(made->execute(BrowserScriptRequest{}));
    ASSERT_TRUE(silent.nextRequest());
    clock.advance(LinuxBrowserBridge::kAnswerTimeout - 1ms);
    test::detail::spinUntil([] { return false; }, 50ms);
    EXPECT_FALSE(call.done());
    clock.advance(1ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return call.done(); }, 5000ms));
    EXPECT_TRUE(call.value().apiCalled);
    EXPECT_FALSE(call.value().apiSucceeded);
    EXPECT_EQ(call.value().errorNumber, -1712);
}

TEST_F(LinuxBrowserBridgeTest, TheManifestIsWrittenAtStartAndOnlyWhenItsContentChanges) {
    const QString folder = root.filePath(QStringLiteral("chromium/NativeMessagingHosts"));
    const QString manifest = folder + u'/' + QLatin1String(protocol::kHostName) + QStringLiteral(".json");
    {
        const auto made = bridge();
        ASSERT_TRUE(test::detail::spinUntil([&] { return QFile::exists(manifest); }, 5000ms));
    }
    const QByteArray content =
        LinuxBrowserBridge::hostManifest(QStringLiteral("/opt/mivo/libexec/mivo/mivo_browser_host"));
    const auto read = [&] {
        QFile file(manifest);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(), content);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    const auto age = [&] {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    };
    age();
    LinuxBrowserBridge::writeHostManifests({folder}, content);
    EXPECT_EQ(QFileInfo(manifest).lastModified(), old);
    // Another place for the host: written anew.
    const QByteArray moved =
        LinuxBrowserBridge::hostManifest(QStringLiteral("/usr/libexec/mivo/mivo_browser_host"));
    LinuxBrowserBridge::writeHostManifests({folder}, moved);
    EXPECT_EQ(read(), moved);
    EXPECT_NE(QFileInfo(manifest).lastModified(), old);
}

} // namespace
} // namespace mivo
