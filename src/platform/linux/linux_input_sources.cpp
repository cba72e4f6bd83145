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

QCoro::Task<qint32> LinuxInputSources::selectInputSource(QString id) {
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<qint32> selection = m_inputMethods->isRunning() ? m_inputMethods->select(std::move(id))
                                    : m_engines->isRunning()    ? m_engines->select(std::move(id))
                                                                : m_layouts->select(std::move(id));
    co_return co_await selection;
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
