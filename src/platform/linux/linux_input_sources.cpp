#include "platform/linux/linux_input_sources.h"

#include "platform/linux/fcitx_input_methods.h"
#include "platform/linux/ibus_engines.h"
#include "platform/linux/xkb_layouts.h"

#include <QTimer>

namespace mivo {

LinuxInputSources::LinuxInputSources(QObject* parent)
    : QObject(parent)
    , m_layouts(new XkbLayouts(this))
    , m_inputMethods(new FcitxInputMethods(this))
    , m_engines(new IBusEngines(this)) {
    connect(m_layouts, &XkbLayouts::layoutsChanged, this, &LinuxInputSources::update);
    connect(m_inputMethods, &FcitxInputMethods::inputMethodsChanged, this, &LinuxInputSources::update);
    connect(m_engines, &IBusEngines::enginesChanged, this, &LinuxInputSources::update);
    connect(m_engines, &IBusEngines::currentEngineChanged, this,
            &LinuxInputSources::currentInputSourceChanged);
    // Stopped once every backend has answered: an idle process is not woken for it.
    m_listingBound = new QTimer(this);
    m_listingBound->setSingleShot(true);
    m_listingBound->setInterval(kListingBound);
    connect(m_listingBound, &QTimer::timeout, this, [this] {
        m_boundPassed = true;
        update();
    });
    m_listingBound->start();
    update();
}

LinuxInputSources::~LinuxInputSources() = default;

void LinuxInputSources::attachSessionBus(QDBusConnection bus) { m_inputMethods->attachBus(std::move(bus)); }

QList<InputSourceDescription> LinuxInputSources::selectableInputSources() const {
    QMutexLocker lock(&m_mutex);
    return m_sources;
}

namespace {

const QString kFcitxSelection = QStringLiteral("org.fcitx.Fcitx.Controller1.SetCurrentIM");
const QString kIBusSelection = QStringLiteral("org.freedesktop.IBus.SetGlobalEngine");
const QString kLayoutSelection = QStringLiteral("XkbLatchLockState");

} // namespace

QString LinuxInputSources::selectionAPI() const {
    return m_inputMethods->isRunning() ? kFcitxSelection
           : m_engines->isRunning()    ? kIBusSelection
                                       : kLayoutSelection;
}

std::optional<std::pair<QString, QString>> LinuxInputSources::keyboardLayoutOf(QStringView id) {
    if (id.startsWith(u"xkb:")) {
        // IBus: "xkb:" layout ":" variant ":" languages.
        const QList<QStringView> parts = id.mid(4).split(u':');
        if (parts.size() < 2 || parts.at(0).isEmpty()) {
            return std::nullopt;
        }
        return std::pair{parts.at(0).toString(), parts.at(1).toString()};
    }
    if (id.startsWith(u"keyboard-")) {
        // Fcitx: "keyboard-" layout, then "-" and the variant, which may hold "-" itself.
        const QStringView rest = id.mid(9);
        const qsizetype dash = rest.indexOf(u'-');
        const QStringView layout = dash < 0 ? rest : rest.left(dash);
        if (layout.isEmpty()) {
            return std::nullopt;
        }
        return std::pair{layout.toString(), dash < 0 ? QString() : rest.mid(dash + 1).toString()};
    }
    return std::nullopt;
}

QCoro::Task<InputSourceSelection> LinuxInputSources::selectInputSource(QString id) {
    InputSourceSelection selection{InputSources::selectionRefused, selectionAPI(), std::nullopt};
    if (!m_inputMethods->isRunning() && !m_engines->isRunning()) {
        // Named: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<qint32> locking = m_layouts->select(std::move(id));
        selection.status = co_await locking;
        co_return selection;
    }
    const std::optional<std::pair<QString, QString>> layout = keyboardLayoutOf(id);
    QCoro::Task<qint32> selecting = m_inputMethods->isRunning() ? m_inputMethods->select(std::move(id))
                                                                : m_engines->select(std::move(id));
    selection.status = co_await selecting;
    if (selection.status != InputSources::selectionAccepted || !layout) {
        co_return selection;
    }
    QCoro::Task<KeyboardLayoutCheck> setting = m_layouts->setLayout(layout->first, layout->second);
    selection.layout = co_await setting;
    if (!selection.layout->applied) {
        selection.status = InputSources::layoutNotSet;
    }
    co_return selection;
}

bool LinuxInputSources::hasListed() const { return m_listed.load(std::memory_order_acquire); }

QString LinuxInputSources::currentInputSource() const {
    return !m_inputMethods->isRunning() && m_engines->isRunning() ? m_engines->currentEngine() : QString();
}

void LinuxInputSources::update() {
    QList<InputSourceDescription> sources = m_inputMethods->isRunning() ? m_inputMethods->inputMethods()
                                            : m_engines->isRunning()    ? m_engines->engines()
                                                                        : m_layouts->layouts();
    const bool listed = m_boundPassed || (m_layouts->hasAnswered() && m_inputMethods->hasAnswered() &&
                                          m_engines->hasAnswered());
    QMutexLocker lock(&m_mutex);
    m_sources = std::move(sources);
    // Published after the list it vouches for.
    if (listed) {
        m_listed.store(true, std::memory_order_release);
        if (m_listingBound) {
            m_listingBound->stop();
        }
    }
}

} // namespace mivo
