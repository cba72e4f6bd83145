#include "platform/linux/linux_input_sources.h"
#include "platform/linux/xcb_xkb.h"
#include "support/task_helpers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace mivo;

namespace {

using Sources = QList<InputSourceDescription>;

// An item of an input method group: (input method, keyboard layout).
struct GroupItem {
    QString inputMethod;
    QString layout;
};

// An installed input method as the controller lists it.
struct Entry {
    QString uniqueName;
    QString name;
};

QDBusArgument& operator<<(QDBusArgument& argument, const GroupItem& item) {
    argument.beginStructure();
    argument << item.inputMethod << item.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, GroupItem& item) {
    argument.beginStructure();
    argument >> item.inputMethod >> item.layout;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Entry& entry) {
    argument.beginStructure();
    argument << entry.uniqueName << entry.name << entry.name << QString() << QString() << QStringLiteral("en")
             << false;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Entry& entry) {
    QString ignored;
    bool configurable = false;
    argument.beginStructure();
    argument >> entry.uniqueName >> entry.name >> ignored >> ignored >> ignored >> ignored >> configurable;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(GroupItem)
Q_DECLARE_METATYPE(Entry)

namespace {

// Stands in for the input method framework's controller on the test's session bus.
class FakeFcitxController : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")

public:
    QList<GroupItem> items;
    QList<Entry> entries;
    QString current;

public slots:
    QString CurrentInputMethodGroup() { return QStringLiteral("Default"); }
    // Two results: the default layout and the items.
    void InputMethodGroupInfo(const QString& group) {
        setDelayedReply(true);
        const QList<GroupItem> groupItems = group == u"Default" ? items : QList<GroupItem>{};
        connection().send(message().createReply({QStringLiteral("us"), QVariant::fromValue(groupItems)}));
    }
    QList<Entry> AvailableInputMethods() { return entries; }
    void SetCurrentIM(const QString& name) {
        if (name == u"broken") {
            sendErrorReply(QDBusError::Failed, QStringLiteral("engine failed to load"));
            return;
        }
        current = name;
    }

signals:
    void InputMethodGroupsChanged();
};

bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool eventually(const std::function<bool()>& condition) {
    return test::detail::spinUntil(condition, std::chrono::milliseconds(5000));
}

QStringList ids(const Sources& sources) {
    QStringList result;
    for (const auto& source : sources) {
        result.append(source.id);
    }
    return result;
}

// "layout" and "variant" as `setxkbmap -query` reads them from the server (a variant: empty
// when none).
QString queriedLayout() {
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    if (!process.waitForFinished(10000)) {
        return QStringLiteral("(no answer)");
    }
    QString layout;
    QString variant;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"layout:")) {
            layout = line.mid(7).trimmed();
        } else if (line.startsWith(u"variant:")) {
            variant = line.mid(8).trimmed();
        }
    }
    return variant.isEmpty() ? layout : layout + u'(' + variant + u')';
}

// The XKB group locked on the core keyboard, read straight from the server.
int lockedGroup() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    std::free(use);
    xcb_xkb_get_state_reply_t* state =
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const int group = state ? state->lockedGroup : -1;
    std::free(state);
    xcb_disconnect(connection);
    return group;
}

// Selects `id` and waits for the server to lock `group`.
bool selectLocksGroup(LinuxInputSources& sources, const QString& id, int group) {
    return test::runTask(sources.selectInputSource(id)).status == 0 &&
           test::detail::spinUntil([group] { return lockedGroup() == group; },
                                   std::chrono::milliseconds(2000));
}

class LinuxInputSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs an X display and a session bus (the test command provides both)";
        }
        ASSERT_TRUE(
            runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}));
        // The stand-in framework of an earlier test process may hold its name until the bus
        // notices that process is gone; until then the sources would follow the framework.
        ASSERT_TRUE(test::detail::spinUntil(
            [] {
                return !QDBusConnection::sessionBus()
                            .interface()
                            ->isServiceRegistered(QStringLiteral("org.fcitx.Fcitx5"))
                            .value();
            },
            std::chrono::milliseconds(5000)));
    }

    void TearDown() override {
        // Leave the shared display as the other tests expect it.
        runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")});
    }
};

} // namespace

TEST_F(LinuxInputSourcesTest, KeyboardLayoutsFollowTheDisplayAndLockTheirGroup) {
    LinuxInputSources sources;
    EXPECT_FALSE(sources.hasListed());
    sources.attachSessionBus(QDBusConnection::sessionBus());
    // Listed once the display, Fcitx and IBus (neither runs here) have answered.
    ASSERT_TRUE(eventually([&] { return sources.hasListed(); }));
    ASSERT_EQ(ids(sources.selectableInputSources()), QStringList{"xkb:us"});
    EXPECT_FALSE(sources.selectableInputSources().first().name.isEmpty());

    ASSERT_TRUE(
        runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,de"),
                                                 QStringLiteral("-variant"), QStringLiteral(",nodeadkeys")}));
    ASSERT_TRUE(eventually([&] {
        return ids(sources.selectableInputSources()) == QStringList{"xkb:us", "xkb:de(nodeadkeys)"};
    })) << ids(sources.selectableInputSources()).join(u' ').toStdString();
    const Sources listed = sources.selectableInputSources();
    EXPECT_NE(listed.at(0).name, listed.at(1).name);

    EXPECT_TRUE(selectLocksGroup(sources, QStringLiteral("xkb:de(nodeadkeys)"), 1))
        << "the locked group is " << lockedGroup();
    EXPECT_TRUE(selectLocksGroup(sources, QStringLiteral("xkb:us"), 0))
        << "the locked group is " << lockedGroup();
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:de"))).status, -50);
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("XKB:us"))).status, -50);

    ASSERT_TRUE(runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}));
    EXPECT_TRUE(eventually([&] { return ids(sources.selectableInputSources()) == QStringList{"xkb:us"}; }));
}

TEST_F(LinuxInputSourcesTest, InputMethodsOfARunningFrameworkReplaceTheLayouts) {
    qDBusRegisterMetaType<GroupItem>();
    qDBusRegisterMetaType<QList<GroupItem>>();
    qDBusRegisterMetaType<Entry>();
    qDBusRegisterMetaType<QList<Entry>>();

    LinuxInputSources sources;
    sources.attachSessionBus(QDBusConnection::sessionBus());
    ASSERT_TRUE(eventually([&] { return ids(sources.selectableInputSources()) == QStringList{"xkb:us"}; }));

    // The framework starts: its own connection, so calls travel through the bus.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fcitx"));
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-fcitx")); });
    FakeFcitxController controller;
    controller.items = {{"keyboard-us", ""},
                        {"pinyin", ""},
                        {"uninstalled", ""},
                        {"broken", ""},
                        {"keyboard-de-nodeadkeys", ""},
                        {"keyboard-zz", ""}};
    controller.entries = {{"pinyin", "Pinyin"},
                          {"keyboard-us", "Keyboard - English (US)"},
                          {"mozc", "Mozc"},
                          {"broken", "Broken"},
                          {"keyboard-de-nodeadkeys", "Keyboard - German (no dead keys)"},
                          {"keyboard-zz", "Keyboard - no such layout"}};
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/controller"), &controller,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.fcitx.Fcitx5")));

    // The group's order; items without an installed engine are left out.
    ASSERT_TRUE(eventually([&] {
        return ids(sources.selectableInputSources()) ==
               QStringList{"keyboard-us", "pinyin", "broken", "keyboard-de-nodeadkeys", "keyboard-zz"};
    })) << ids(sources.selectableInputSources()).join(u' ').toStdString();
    EXPECT_EQ(sources.selectableInputSources().at(1).name, "Pinyin");

    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("pinyin"))).status, 0);
    EXPECT_EQ(controller.current, "pinyin");
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("mozc"))).status,
              -50); // not in the group
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("xkb:us"))).status, -50);
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("broken"))).status, -1);
    EXPECT_EQ(controller.current, "pinyin");
    EXPECT_EQ(sources.selectionAPI(), "org.fcitx.Fcitx.Controller1.SetCurrentIM");

    // A keyboard input method leaves the display at its layout, read back from the server.
    const InputSourceSelection german =
        test::runTask(sources.selectInputSource(QStringLiteral("keyboard-de-nodeadkeys")));
    EXPECT_EQ(german.status, 0);
    ASSERT_TRUE(german.layout.has_value());
    EXPECT_TRUE(german.layout->applied) << german.layout->complaint.toStdString();
    EXPECT_EQ(german.layout->readLayout, "de");
    EXPECT_EQ(german.layout->readVariant, "nodeadkeys");
    EXPECT_EQ(queriedLayout(), "de(nodeadkeys)");
    // One the server cannot load: taken by the framework, but the layout stays and it is said.
    const InputSourceSelection unknown =
        test::runTask(sources.selectInputSource(QStringLiteral("keyboard-zz")));
    EXPECT_EQ(unknown.status, InputSources::layoutNotSet);
    ASSERT_TRUE(unknown.layout.has_value());
    EXPECT_TRUE(unknown.layout->called);
    EXPECT_FALSE(unknown.layout->applied);
    EXPECT_FALSE(unknown.layout->complaint.isEmpty());
    EXPECT_EQ(queriedLayout(), "de(nodeadkeys)");
    EXPECT_EQ(test::runTask(sources.selectInputSource(QStringLiteral("keyboard-us"))).status, 0);
    EXPECT_EQ(queriedLayout(), "us");
    EXPECT_EQ(controller.current, "keyboard-us");

    controller.items = {{"mozc", ""}};
    emit controller.InputMethodGroupsChanged();
    EXPECT_TRUE(eventually([&] { return ids(sources.selectableInputSources()) == QStringList{"mozc"}; }));

    // The framework quits: the layouts are back.
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.fcitx.Fcitx5")));
    EXPECT_TRUE(eventually([&] { return ids(sources.selectableInputSources()) == QStringList{"xkb:us"}; }));
}

// The layout and variant an input method of either framework stands for.
TEST(LinuxInputSourcesLayoutTest, KeyboardInputMethodsNameTheirLayout) {
    using Layout = std::optional<std::pair<QString, QString>>;
    const std::pair<const char*, Layout> cases[] = {
        {"xkb:de::deu", std::pair{QStringLiteral("de"), QString()}},
        {"xkb:de:nodeadkeys:deu", std::pair{QStringLiteral("de"), QStringLiteral("nodeadkeys")}},
        {"xkb:us:alt-intl:eng", std::pair{QStringLiteral("us"), QStringLiteral("alt-intl")}},
        {"keyboard-de", std::pair{QStringLiteral("de"), QString()}},
        {"keyboard-us-alt-intl", std::pair{QStringLiteral("us"), QStringLiteral("alt-intl")}},
        {"xkb:de", std::nullopt},
        {"xkb::x:y", std::nullopt},
        {"keyboard-", std::nullopt},
        {"pinyin", std::nullopt},
    };
    for (const auto& [id, layout] : cases) {
        EXPECT_EQ(LinuxInputSources::keyboardLayoutOf(QString::fromLatin1(id)), layout) << id;
    }
}

#include "linux_input_sources_system_test.moc"
