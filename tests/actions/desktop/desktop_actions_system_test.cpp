#include "../input/input_action_test_support.h"
#include "actions/desktop/space_action_handler.h"
#include "actions/desktop/toggle_mission_control_action_handler.h"
#include "actions/desktop/toggle_showing_desktop_action_handler.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/linux/desktop_overview.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_spaces_controller.h"
#include "platform/platform.h"
#include "platform/private_system_bus.h"
#include "support/xterm_client.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

/// A connection of the test's own, to read properties and move windows as a pager would.
class Pager {
public:
    Pager() {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Pager() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(m_connection,
                                            xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }
    std::optional<quint32> cardinal(xcb_window_t window, const char* name) {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::optional<quint32> value;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            value = *static_cast<const quint32*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        return value;
    }
    std::optional<quint32> rootCardinal(const char* name) { return cardinal(m_root, name); }
    void send(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        int index = 0;
        for (const uint32_t value : data) {
            message.data.data32[index++] = value;
        }
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }
    xcb_window_t root() const { return m_root; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    return test::detail::spinUntil(done, limit);
}

/// How a run ended: its reason code or its error's code, and the details.
struct Ending {
    QString code;
    RuleLoggerDetails details;
};

Ending runAction(const RuleActionHandler& handler, const RuleComponentCatalog& catalog,
                 RuleComponentValue::Dictionary values = {}) {
    try {
        const RuleActionExecutionResult result =
            test::runTask(handler.execute(test::inputActionContext(catalog, std::move(values))), 20000ms);
        return {result.outcome.reason().code, result.logDetails};
    } catch (const RuleCodedError& error) {
        return {error.code(), RuleLoggerErrorInfo::make(error).details};
    }
}

RuleComponentValue::Dictionary desktopNumber(qint64 number) {
    return {{QStringLiteral("desktopNumber"), RuleComponentValue::integer(number)}};
}

struct DesktopSpacesSystemTest : ::testing::Test {
    SystemClock clock;
    X11Desktop desktop;
    RandrScreens screens;
    X11SpacesController spaces{desktop, screens};
    std::shared_ptr<SpaceOperations> operations = std::make_shared<SpaceOperations>(spaces, screens, clock);
    QList<std::shared_ptr<SpaceActionHandler>> handlers = SpaceActionHandler::make(operations);
    RuleComponentCatalog catalog{{}, clock};
    Pager pager;

    const SpaceActionHandler& handler(SpaceActionOperation operation) const {
        return *handlers[operation == SpaceActionOperation::create   ? 0
                         : operation == SpaceActionOperation::remove ? 1
                                                                     : 2];
    }
    quint32 desktopCount() const { return desktop.state().manager.desktopCount; }
};

TEST_F(DesktopSpacesSystemTest, DesktopsOfTheWindowManagerAsSpaces) {
    ASSERT_TRUE(waitFor([&] { return desktop.state().manager.ewmh && screens.screens().has_value(); }))
        << "an EWMH window manager runs";
    desktop.requestDesktopCount(4);
    desktop.requestCurrentDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desktopCount() == 4 && desktop.state().manager.currentDesktop == 0U; }));
    test::XtermClient xterm(QStringLiteral("mivo spaces"));
    ASSERT_TRUE(xterm.started());
    std::optional<quint64> window;
    ASSERT_TRUE(waitFor([&] {
        for (const DesktopWindow& candidate : desktop.state().windows) {
            if (candidate.processIdentifier == xterm.processIdentifier()) {
                window = candidate.id;
            }
        }
        return window.has_value();
    }));

    Ending created = runAction(handler(SpaceActionOperation::create), catalog);
    EXPECT_EQ(created.code, u"space_created"_qs);
    EXPECT_EQ(desktopCount(), 5U);
    EXPECT_EQ(pager.rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 5U);
    const V::Object& dock =
        *created.details.at(u"apiReturned"_qs).asObject()->at(u"dockLookup"_qs).asObject();
    const qint64 manager = *dock.at(u"processIdentifier"_qs).asInteger();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(manager));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), QByteArray("openbox"));
    EXPECT_EQ(dock.at(u"api"_qs), V::string(u"X-Resource QueryClientIds"_qs))
        << "openbox names no _NET_WM_PID";

    EXPECT_EQ(runAction(handler(SpaceActionOperation::switchTo), catalog, desktopNumber(2)).code,
              u"space_switched"_qs);
    EXPECT_EQ(pager.rootCardinal("_NET_CURRENT_DESKTOP"), 1U);
    EXPECT_EQ(runAction(handler(SpaceActionOperation::switchTo), catalog, desktopNumber(2)).code,
              u"space_already_active"_qs);

    pager.send(xcb_window_t(*window), "_NET_WM_DESKTOP", {4, 2});
    ASSERT_TRUE(waitFor([&] { return pager.cardinal(xcb_window_t(*window), "_NET_WM_DESKTOP") == 4U; }));
    EXPECT_EQ(runAction(handler(SpaceActionOperation::remove), catalog, desktopNumber(5)).code,
              u"space_removed"_qs);
    EXPECT_EQ(desktopCount(), 4U);
    EXPECT_TRUE(waitFor([&] { return pager.cardinal(xcb_window_t(*window), "_NET_WM_DESKTOP") == 3U; }))
        << "the window manager moved the window to the new last desktop";

    const Ending refused = runAction(handler(SpaceActionOperation::remove), catalog, desktopNumber(3));
    EXPECT_EQ(refused.code, u"space_accessibility_request_failed"_qs);
    EXPECT_EQ(
        refused.details.at(u"apiReturned"_qs).asObject()->at(u"spaceAction"_qs).asObject()->at(u"code"_qs),
        V::integer(-25206));
    EXPECT_EQ(desktopCount(), 4U);
}

TEST_F(DesktopSpacesSystemTest, ShowDesktopAsksForTheOppositeEachTime) {
    ASSERT_TRUE(waitFor([&] { return desktop.state().manager.showingDesktopSupported; }));
    const bool initially = desktop.state().manager.showingDesktop;
    ASSERT_FALSE(initially);
    ToggleShowingDesktopActionHandler showDesktop(spaces, clock);
    EXPECT_EQ(runAction(showDesktop, catalog).code, u"desktop_showing_toggle_requested"_qs);
    EXPECT_TRUE(waitFor([&] { return pager.rootCardinal("_NET_SHOWING_DESKTOP") == 1U; }));
    ASSERT_TRUE(waitFor([&] { return desktop.state().manager.showingDesktop; }));
    EXPECT_EQ(runAction(showDesktop, catalog).code, u"desktop_showing_toggle_requested"_qs);
    EXPECT_TRUE(waitFor([&] { return pager.rootCardinal("_NET_SHOWING_DESKTOP") == 0U; }));
}

QString standIn(const char* name) {
    return QStringLiteral(MIVO_ACTIONS_TEST_DIR "/desktop/") + QLatin1String(name);
}

/// A member of an object of the details, by a path of keys.
V member(const RuleLoggerDetails& details, std::initializer_list<const char*> path) {
    const V* value = nullptr;
    const V::Object* object = &details;
    for (const char* key : path) {
        if (!object || !object->count(QString::fromLatin1(key))) {
            return V::string(QStringLiteral("(missing %1)").arg(QLatin1String(key)));
        }
        value = &object->at(QString::fromLatin1(key));
        object = value->asObject();
    }
    return *value;
}

/// The methods the stand-in at `path` of `service` was called with (dbusmock's record; a
/// blocking call: test code only).
QStringList calledMethods(const test::PrivateSystemBus& bus, const QString& service, const QString& path) {
    QString error;
    const QList<test::MockCall> calls = test::mockCalls(bus.bus(), service, path, &error);
    if (!error.isEmpty()) {
        return {error};
    }
    QStringList methods;
    for (const test::MockCall& call : calls) {
        QString method = call.method;
        for (const QVariant& argument : call.arguments) {
            method += u' ' + argument.toString();
        }
        methods.append(method);
    }
    return methods;
}

// Mission Control is the overview of GNOME Shell or KWin, whichever owns its name on the
// session bus; the catalogue follows as they come and go.
TEST_F(DesktopSpacesSystemTest, MissionControlIsTheOverviewOfGnomeShellOrKWin) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.isConnected());
    spaces.overview().attachBus(bus.bus());
    const RuleComponentCatalog linuxCatalog = RuleComponentCatalog::builtIn(
        clock, RuleCatalogContext{}, RulePlatformFeatures::of(Platform{.clock = &clock, .spaces = &spaces}));
    RuleComponentInstance stored;
    stored.key = RuleComponentKey(ActionKeys::desktopToggleMissionControl);
    const auto supported = [&] {
        return linuxCatalog.supportState(RuleComponentKind::action, stored).state ==
               RuleComponentSupportState::Case::supported;
    };
    const auto offered = [&] {
        const QList<RuleComponentDefinition> found =
            linuxCatalog.search(RuleComponentKind::action, QStringLiteral("Mission Control"));
        return std::any_of(found.cbegin(), found.cend(),
                           [&](const auto& definition) { return definition.key == stored.key; });
    };
    const ToggleMissionControlActionHandler handler(operations);

    // No shell with an overview: unsupported, saying why, and a stored action asks nothing.
    EXPECT_FALSE(supported());
    EXPECT_FALSE(offered());
    EXPECT_EQ(linuxCatalog.supportState(RuleComponentKind::action, stored)
                  .unavailableValidationMessage(RuleComponentKind::action),
              u"Mission Control needs GNOME Shell or KDE Plasma."_qs);
    const Ending alone = runAction(handler, catalog);
    EXPECT_EQ(alone.code, u"mission_control_request_failed"_qs);
    EXPECT_EQ(alone.details.at(u"apiCalled"_qs), V::boolean(false));

    // GNOME Shell: the property set to the opposite and read back.
    ASSERT_TRUE(bus.startTemplate(standIn("gnome_shell_stand_in.py"), QStringLiteral("org.gnome.Shell")));
    ASSERT_TRUE(waitFor(supported));
    EXPECT_TRUE(offered());
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "show" : "hide");
        const Ending toggled = runAction(handler, catalog);
        EXPECT_EQ(toggled.code, u"mission_control_toggle_requested"_qs);
        EXPECT_EQ(toggled.details.at(u"mechanism"_qs), V::string(u"GNOME Shell D-Bus"_qs));
        EXPECT_EQ(toggled.details.at(u"apiCalled"_qs), V::boolean(true));
        EXPECT_EQ(member(toggled.details, {"apiReturned", "missionControlToggle", "api"}),
                  V::string(u"org.freedesktop.DBus.Properties.Set"_qs));
        EXPECT_EQ(member(toggled.details, {"apiReturned", "missionControlToggle", "notification"}),
                  V::string(u"org.gnome.Shell.OverviewActive"_qs));
        EXPECT_EQ(member(toggled.details, {"apiReturned", "missionControlToggle", "returned"}),
                  V::boolean(true));
        EXPECT_EQ(member(toggled.details, {"verification", "status"}), V::string(u"confirmed"_qs));
        EXPECT_EQ(member(toggled.details, {"verification", "before"}), V::boolean(!shown));
        EXPECT_EQ(member(toggled.details, {"verification", "after"}), V::boolean(shown));
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
        const QDBusMessage read = bus.bus().call(get);
        ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        EXPECT_EQ(read.arguments().constFirst().value<QDBusVariant>().variant().toBool(), shown);
    }

    // GNOME Shell ends: unsupported again.
    bus.stopMocks();
    ASSERT_TRUE(waitFor([&] { return !supported(); }));
    EXPECT_FALSE(offered());

    // KWin's shortcut, through kglobalaccel; it tells nothing back.
    ASSERT_TRUE(
        bus.startTemplate(standIn("kwin_shortcuts_stand_in.py"), QStringLiteral("org.kde.kglobalaccel")));
    ASSERT_TRUE(waitFor(supported));
    const Ending invoked = runAction(handler, catalog);
    EXPECT_EQ(invoked.code, u"mission_control_toggle_requested"_qs);
    EXPECT_EQ(invoked.details.at(u"mechanism"_qs), V::string(u"KWin global shortcut"_qs));
    EXPECT_EQ(member(invoked.details, {"apiReturned", "missionControlToggle", "api"}),
              V::string(u"org.kde.kglobalaccel.Component.invokeShortcut"_qs));
    EXPECT_EQ(member(invoked.details, {"apiReturned", "missionControlToggle", "notification"}),
              V::string(u"Overview"_qs));
    EXPECT_EQ(member(invoked.details, {"verification", "status"}), V::string(u"request_accepted"_qs));
    EXPECT_EQ(calledMethods(bus, QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"))
                  .filter(u"invokeShortcut"_qs),
              QStringList{u"invokeShortcut Overview"_qs});
    bus.stopMocks();
    EXPECT_TRUE(waitFor([&] { return !supported(); }));
}

// kglobalaccel's name comes first and KWin's component a moment later, once KWin has
// registered its shortcuts; the daemon announces no component, so it is looked for again when
// a window manager takes over (KWin manages the screen after registering) and whenever the
// overview is asked for while the daemon has none.
TEST_F(DesktopSpacesSystemTest, KWinsComponentRegisteredAfterTheDaemonStartedIsFollowed) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.isConnected());
    DesktopOverview& overview = spaces.overview();
    overview.attachBus(bus.bus());
    const RuleComponentCatalog linuxCatalog = RuleComponentCatalog::builtIn(
        clock, RuleCatalogContext{}, RulePlatformFeatures::of(Platform{.clock = &clock, .spaces = &spaces}));
    RuleComponentInstance stored;
    stored.key = RuleComponentKey(ActionKeys::desktopToggleMissionControl);
    const auto supported = [&] {
        return linuxCatalog.supportState(RuleComponentKind::action, stored).state ==
               RuleComponentSupportState::Case::supported;
    };
    ASSERT_TRUE(waitFor([&] { return desktop.state().manager.processIdentifier.has_value(); }));
    const auto startWithoutKWin = [&] {
        bus.stopMocks();
        ASSERT_TRUE(bus.startTemplate(standIn("kwin_shortcuts_stand_in.py"),
                                      QStringLiteral("org.kde.kglobalaccel"),
                                      QStringLiteral(R"({"kwin": false})")));
        ASSERT_TRUE(waitFor([&] { return overview.kwinComponentFound() == false; }))
            << "the daemon was asked for KWin's component and has none";
    };
    const auto registerKWin = [&] {
        const QDBusMessage registered = bus.bus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.kde.kglobalaccel.Mock"), QStringLiteral("RegisterKWin")));
        ASSERT_EQ(registered.type(), QDBusMessage::ReplyMessage) << registered.errorMessage().toStdString();
    };

    // Another window manager takes over: nobody asks for the overview, the component is found.
    startWithoutKWin();
    registerKWin();
    const qint64 before = *desktop.state().manager.processIdentifier;
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--replace")});
    ASSERT_TRUE(manager.waitForStarted(5000));
    EXPECT_TRUE(waitFor([&] { return desktop.state().manager.processIdentifier != before; }));
    EXPECT_TRUE(waitFor([&] { return overview.kwinComponentFound() == true; }));

    // Only the daemon starts again, and KWin registers a moment later: nobody asks and no window
    // manager takes over, the component is found all the same.
    startWithoutKWin();
    registerKWin();
    EXPECT_TRUE(waitFor([&] { return overview.kwinComponentFound() == true; }));

    // The daemon starts again and KWin registers later: asking for the overview finds it.
    startWithoutKWin();
    EXPECT_FALSE(supported());
    registerKWin();
    EXPECT_TRUE(waitFor(supported));
    const Ending invoked = runAction(ToggleMissionControlActionHandler(operations), catalog);
    EXPECT_EQ(invoked.code, u"mission_control_toggle_requested"_qs);
    EXPECT_EQ(calledMethods(bus, QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"))
                  .filter(u"invokeShortcut"_qs),
              QStringList{u"invokeShortcut Overview"_qs});
    manager.kill();
    manager.waitForFinished(3000);
}

TEST(DesktopSpacesWithoutWindowManagerSystemTest, TheStateFunctionsAreMissing) {
    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return server.canReadLine(); }));
    const QByteArray number = server.readLine().trimmed();
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":" + number);
    {
        SystemClock clock;
        X11Desktop desktop;
        RandrScreens screens;
        ASSERT_TRUE(waitFor([&] { return screens.screens().has_value(); }))
            << "connected to the second server";
        X11SpacesController spaces(desktop, screens);
        const auto operations = std::make_shared<SpaceOperations>(spaces, screens, clock);
        const auto handlers = SpaceActionHandler::make(operations);
        RuleComponentCatalog catalog{{}, clock};
        EXPECT_EQ(runAction(*handlers[0], catalog).code, u"space_state_api_unavailable"_qs);
        EXPECT_EQ(spaces.missingStateFunctions().size(), 3);
    }
    qputenv("DISPLAY", previous);
    server.terminate();
    server.waitForFinished(5000);
}

} // namespace
} // namespace mivo
