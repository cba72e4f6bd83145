#include "platform/linux/fcitx_input_methods.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <qcoro/qcorodbuspendingcall.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcFcitx, "mivo.platform.fcitx")

const QString kService = QStringLiteral("org.fcitx.Fcitx5");
const QString kPath = QStringLiteral("/controller");
const QString kInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");

// Fcitx answers at once when it runs; a hung one must not hold a refresh or a selection for
// the bus's default 25 s.
constexpr int kCallTimeoutMs = 3000;

QDBusMessage controllerCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    // Never start Fcitx just to ask it something.
    message.setAutoStartService(false);
    return message;
}

bool isReply(const QDBusMessage& reply, const char* signature) {
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

} // namespace

FcitxInputMethods::FcitxInputMethods(QObject* parent)
    : QObject(parent) {}

void FcitxInputMethods::attachBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = std::move(bus);
    m_watcher = new QDBusServiceWatcher(kService, *m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ++m_ownerChanges;
                m_owner = newOwner;
                refresh();
            });
    // No service in the match: naming one makes QtDBus ask for its owner with a blocking call.
    // The sender is checked against the owner instead.
    m_bus->connect(QString(), kPath, kInterface, QStringLiteral("InputMethodGroupsChanged"), this,
                   SLOT(onGroupsChanged()));
    QDBusMessage ownerQuestion = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ownerQuestion << kService;
    auto* owner = new QDBusPendingCallWatcher(m_bus->asyncCall(ownerQuestion, kCallTimeoutMs), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this,
            [this, changesBefore = m_ownerChanges](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // An owner change seen meanwhile is newer than this answer.
                if (m_ownerChanges == changesBefore && isReply(reply, "s")) {
                    m_owner = reply.arguments().at(0).toString();
                }
            });
    refresh();
}

void FcitxInputMethods::onGroupsChanged() {
    if (calledFromDBus() && !m_owner.isEmpty() && message().service() == m_owner) {
        refresh();
    }
}

FcitxInputMethods::~FcitxInputMethods() = default;

void FcitxInputMethods::refresh() {
    if (!m_bus) {
        return;
    }
    m_groupItems.clear();
    call(QStringLiteral("CurrentInputMethodGroup"), {}, ++m_generation, &FcitxInputMethods::onCurrentGroup);
}

void FcitxInputMethods::call(const QString& method, const QVariantList& arguments, quint64 generation,
                             ReplyHandler handler) {
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus->asyncCall(controllerCall(method, arguments), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, handler](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // A refresh started later wins.
                if (generation == m_generation) {
                    (this->*handler)(generation, finished->reply());
                }
            });
}

void FcitxInputMethods::onCurrentGroup(quint64 generation, const QDBusMessage& reply) {
    if (!isReply(reply, "s")) {
        // Not running (or not Fcitx 5): no input methods of its own.
        publish(false, {});
        return;
    }
    call(QStringLiteral("InputMethodGroupInfo"), {reply.arguments().at(0).toString()}, generation,
         &FcitxInputMethods::onGroupInfo);
}

void FcitxInputMethods::onGroupInfo(quint64 generation, const QDBusMessage& reply) {
    if (!isReply(reply, "sa(ss)")) {
        qCWarning(lcFcitx) << "unexpected answer to InputMethodGroupInfo:" << reply.errorMessage();
        publish(false, {});
        return;
    }
    // Items are (input method, keyboard layout) pairs.
    const auto items = reply.arguments().at(1).value<QDBusArgument>();
    items.beginArray();
    while (!items.atEnd()) {
        QString inputMethod;
        QString layout;
        items.beginStructure();
        items >> inputMethod >> layout;
        items.endStructure();
        m_groupItems.append(inputMethod);
    }
    items.endArray();
    call(QStringLiteral("AvailableInputMethods"), {}, generation,
         &FcitxInputMethods::onAvailableInputMethods);
}

void FcitxInputMethods::onAvailableInputMethods(quint64, const QDBusMessage& reply) {
    if (!isReply(reply, "a(ssssssb)")) {
        qCWarning(lcFcitx) << "unexpected answer to AvailableInputMethods:" << reply.errorMessage();
        publish(false, {});
        return;
    }
    // (unique name, name, native name, icon, label, language code, configurable)
    QHash<QString, InputSourceDescription> installed;
    const auto entries = reply.arguments().at(0).value<QDBusArgument>();
    entries.beginArray();
    while (!entries.atEnd()) {
        QString uniqueName;
        QString name;
        QString nativeName;
        QString icon;
        QString label;
        QString languageCode;
        bool configurable = false;
        entries.beginStructure();
        entries >> uniqueName >> name >> nativeName >> icon >> label >> languageCode >> configurable;
        entries.endStructure();
        installed.insert(uniqueName, {uniqueName, name, languageCode});
    }
    entries.endArray();

    QList<InputSourceDescription> inputMethods;
    for (const QString& id : std::as_const(m_groupItems)) {
        // An item whose engine is not installed cannot be switched to.
        const InputSourceDescription method = installed.value(id);
        if (!id.isEmpty() && !method.name.isEmpty()) {
            inputMethods.append(method);
        }
    }
    m_groupItems.clear();
    publish(true, std::move(inputMethods));
}

void FcitxInputMethods::publish(bool running, QList<InputSourceDescription> inputMethods) {
    if (running == m_running && inputMethods == m_inputMethods && m_answered) {
        return;
    }
    m_answered = true;
    m_running = running;
    m_inputMethods = std::move(inputMethods);
    emit inputMethodsChanged();
}

QCoro::Task<qint32> FcitxInputMethods::select(QString id) {
    const bool listed = std::any_of(m_inputMethods.cbegin(), m_inputMethods.cend(),
                                    [&](const InputSourceDescription& method) { return method.id == id; });
    if (!m_running || !listed || !m_bus) {
        co_return InputSources::sourceNotFound;
    }
    QDBusPendingCall pending =
        m_bus->asyncCall(controllerCall(QStringLiteral("SetCurrentIM"), {id}), kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcFcitx) << "Fcitx refused to switch the input method:" << reply.errorMessage();
        co_return InputSources::selectionRefused;
    }
    co_return InputSources::selectionAccepted;
}

} // namespace mivo
