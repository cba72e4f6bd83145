#include "platform/linux/xkb_layouts.h"

#include "platform/child_ending_with_parent.h"
#include "platform/linux/xcb_reply.h"
#include "platform/linux/xcb_xkb.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcXkb, "mivo.platform.xkb")

// The layouts and variants the rules name, from the root window's _XKB_RULES_NAMES: five
// NUL-separated texts, rules, model, layouts, variants, options.
struct RulesNames {
    QStringList layouts;
    QStringList variants;
};

RulesNames readRulesNames(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    RulesNames names;
    if (atom == XCB_ATOM_NONE) {
        return names;
    }
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!reply || reply->format != 8) {
        return names;
    }
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> parts = value.split('\0');
    if (parts.size() > 2) {
        names.layouts = QString::fromUtf8(parts.at(2)).split(u',');
    }
    if (parts.size() > 3) {
        names.variants = QString::fromUtf8(parts.at(3)).split(u',');
    }
    return names;
}

const QString kSetxkbmap = QStringLiteral("setxkbmap");
const QString kRulesNames = QStringLiteral("_XKB_RULES_NAMES");
/// The standard error kept of a failed setxkbmap.
constexpr qsizetype kComplaintLimit = 1024;

bool isLayoutName(const QString& name) {
    // As the XKB rules name layouts and variants ("de", "nodeadkeys", "alt-intl"); never a
    // text setxkbmap would read as an option.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_+-]*$"));
    return plain.match(name).hasMatch();
}

/// Ends a child that still runs and deletes it once its signals are done.
struct ChildDeleter {
    void operator()(QProcess* child) const {
        if (child->state() != QProcess::NotRunning) {
            child->kill();
        }
        child->deleteLater();
    }
};

} // namespace

struct XkbLayouts::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t rulesAtom = XCB_ATOM_NONE;
    int32_t device = -1;
    uint8_t firstEvent = 0;

    ~Connection() {
        if (connection) {
            xcb_disconnect(connection);
        }
    }

    // Runs on a worker thread: the keymap's group names and the rules' layout names.
    QList<InputSourceDescription> readLayouts() const {
        QList<InputSourceDescription> result;
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context) {
            return result;
        }
        xkb_keymap* keymap =
            xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap) {
            const RulesNames names = readRulesNames(connection, root, rulesAtom);
            const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
            for (xkb_layout_index_t index = 0; index < count; ++index) {
                const char* groupName = xkb_keymap_layout_get_name(keymap, index);
                const QString name = groupName ? QString::fromUtf8(groupName) : QString();
                QString layout = index < static_cast<xkb_layout_index_t>(names.layouts.size())
                                     ? names.layouts.at(index).trimmed()
                                     : QString();
                const QString variant = index < static_cast<xkb_layout_index_t>(names.variants.size())
                                            ? names.variants.at(index).trimmed()
                                            : QString();
                if (layout.isEmpty()) {
                    // A keymap loaded without rules: its group name is all there is.
                    layout = name;
                } else if (!variant.isEmpty()) {
                    layout += u'(' + variant + u')';
                }
                if (!layout.isEmpty() && !name.isEmpty()) {
                    result.append({QStringLiteral("xkb:") + layout, name});
                }
            }
            xkb_keymap_unref(keymap);
        }
        xkb_context_unref(context);
        return result;
    }

    // Runs on a worker thread.
    RulesNames rulesNames() const { return readRulesNames(connection, root, rulesAtom); }

    // Runs on a worker thread.
    bool lockGroup(int group) const {
        const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
            connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<uint8_t>(group), 0, 0, 0);
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        return !error;
    }
};

XkbLayouts::XkbLayouts(QObject* parent)
    : QObject(parent) {
    auto connection = std::make_shared<Connection>();
    connection->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection->connection)) {
        qCInfo(lcXkb) << "no X display; keyboard layouts are not listed";
        m_answered = true;
        return;
    }
    xcb_connection_t* c = connection->connection;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor,
                                     &connection->firstEvent, &firstError)) {
        qCInfo(lcXkb) << "the X server has no XKB extension; keyboard layouts are not listed";
        m_answered = true;
        return;
    }
    connection->device = xkb_x11_get_core_keyboard_device_id(c);
    connection->root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char rulesName[] = "_XKB_RULES_NAMES";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(rulesName) - 1, rulesName), nullptr));
    connection->rulesAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);

    // A new keymap (setxkbmap, a desktop's layout settings) arrives as one of these events; the
    // rules' names change with a property change on the root window.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_NAMES_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                              XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                              XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                              XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, mapParts, mapParts, nullptr);
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, connection->root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);

    m_connection = std::move(connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XkbLayouts::onReadable);
    refresh();
}

XkbLayouts::~XkbLayouts() = default;

void XkbLayouts::onReadable() {
    if (!m_connection) {
        return;
    }
    xcb_connection_t* c = m_connection->connection;
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_connection->firstEvent) {
            changed = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            changed = changed || property->atom == m_connection->rulesAtom;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(c)) {
        qCWarning(lcXkb) << "lost the X connection; keyboard layouts are no longer listed";
        m_notifier->setEnabled(false);
        m_connection.reset();
        if (!m_layouts.isEmpty()) {
            m_layouts.clear();
            emit layoutsChanged();
        }
        return;
    }
    if (changed) {
        refresh();
    }
}

void XkbLayouts::refresh() {
    const quint64 generation = ++m_generation;
    const std::shared_ptr<Connection> connection = m_connection;
    // The keymap takes several round trips to the X server: read it off the main thread.
    QtConcurrent::run([connection] {
        return connection->readLayouts();
    }).then(this, [this, generation](const QList<InputSourceDescription>& layouts) {
        // A reading started later wins.
        if (generation == m_generation && (layouts != m_layouts || !m_answered)) {
            m_layouts = layouts;
            m_answered = true;
            emit layoutsChanged();
        }
        // Events that arrived while the worker read replies are queued inside xcb and would
        // not wake the socket notifier.
        onReadable();
    });
}

QCoro::Task<qint32> XkbLayouts::select(QString id) {
    qsizetype group = -1;
    for (qsizetype index = 0; index < m_layouts.size(); ++index) {
        if (m_layouts.at(index).id == id) {
            group = index;
            break;
        }
    }
    if (group < 0 || !m_connection) {
        co_return InputSources::sourceNotFound;
    }
    const std::shared_ptr<Connection> connection = m_connection;
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<bool> locking =
        QtConcurrent::run([connection, group] { return connection->lockGroup(static_cast<int>(group)); });
    const bool locked = co_await locking;
    co_return locked ? InputSources::selectionAccepted : InputSources::selectionRefused;
}

QCoro::Task<KeyboardLayoutCheck> XkbLayouts::setLayout(QString layout, QString variant) {
    KeyboardLayoutCheck check{layout,      variant,      kSetxkbmap,   false, {},
                              kRulesNames, std::nullopt, std::nullopt, false};
    if (!m_connection) {
        check.complaint =
            QStringLiteral("There is no X display with the XKB extension to set the layout on.");
        co_return check;
    }
    if (!isLayoutName(layout) || (!variant.isEmpty() && !isLayoutName(variant))) {
        check.complaint = QStringLiteral("The input source names no keyboard layout setxkbmap can set.");
        co_return check;
    }
    const std::unique_ptr<QProcess, ChildDeleter> child(new QProcess);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->setStandardInputFile(QProcess::nullDevice());
    child->setStandardOutputFile(QProcess::nullDevice());
    // Drained while it runs, only the start kept.
    auto complaint = std::make_shared<QByteArray>();
    QObject::connect(child.get(), &QProcess::readyReadStandardError, child.get(),
                     [process = child.get(), complaint] {
                         const QByteArray read = process->readAllStandardError();
                         complaint->append(read.left(kComplaintLimit - complaint->size()));
                     });
    // The variant is always named: setxkbmap would keep a variant of the layout it replaces. A
    // setxkbmap that hangs (its display gone, say) ends with Mivo, however Mivo ends.
    const ChildCommand command = childEndingWithParent(
        kSetxkbmap, {QStringLiteral("-layout"), layout, QStringLiteral("-variant"), variant});
    auto started = qCoro(child.get()).start(command.program, command.arguments);
    if (!co_await started) {
        check.complaint = QStringLiteral("setxkbmap could not be started: %1").arg(child->errorString());
        co_return check;
    }
    check.called = true;
    auto finishing = qCoro(child.get()).waitForFinished(kSetLayoutBound);
    if (!co_await finishing) {
        check.complaint =
            QStringLiteral("setxkbmap did not finish within %1 s.").arg(kSetLayoutBound.count() / 1000);
        co_return check;
    }
    const bool succeeded = child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0;
    // The server's own record of the keymap, whatever setxkbmap said.
    const std::shared_ptr<Connection> connection = m_connection;
    if (connection) {
        QFuture<RulesNames> reading = QtConcurrent::run([connection] { return connection->rulesNames(); });
        const RulesNames names = co_await reading;
        if (!names.layouts.isEmpty()) {
            check.readLayout = names.layouts.constFirst().trimmed();
            check.readVariant = names.variants.isEmpty() ? QString() : names.variants.constFirst().trimmed();
        }
    }
    check.applied = check.readLayout == layout && check.readVariant == variant;
    if (!check.applied) {
        QString said = QString::fromUtf8(*complaint).trimmed();
        if (said.isEmpty()) {
            said = !succeeded && child->exitStatus() == QProcess::NormalExit
                       ? QStringLiteral("setxkbmap ended with status %1.").arg(child->exitCode())
                   : !succeeded ? QStringLiteral("setxkbmap was ended by a signal.")
                   : !check.readLayout
                       ? QStringLiteral("The X server names no keyboard layout.")
                       : QStringLiteral("The X server names the keyboard layout \"%1\" instead.")
                             .arg(*check.readLayout);
        }
        // The caller logs it with the selection.
        check.complaint = said;
    }
    co_return check;
}

} // namespace mivo
