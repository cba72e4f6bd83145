#pragma once

#include "platform/input_sources.h"

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>

namespace mivo {

class FcitxInputMethods;
class IBusEngines;
class XkbLayouts;

/// The desktop's input sources: the input methods of Fcitx 5 while it runs, else the engines of
/// IBus while its daemon runs (either framework then owns the keyboard layouts and would undo a
/// layout switched behind its back), otherwise the X display's keyboard layouts. Create on the
/// main thread; the list may be read from any thread.
class LinuxInputSources final : public QObject, public InputSources {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kListingBound{5000};

    /// Starts with the display's layouts; Fcitx is followed once `attachSessionBus` is called.
    explicit LinuxInputSources(QObject* parent = nullptr);
    ~LinuxInputSources() override;

    void attachSessionBus(QDBusConnection bus);

    QList<InputSourceDescription> selectableInputSources() const override;
    /// True once the display, Fcitx and IBus have each answered, or `kListingBound` after
    /// creation should one never answer (Fcitx is asked only once the session bus answers).
    bool hasListed() const override;
    QCoro::Task<qint32> selectInputSource(QString id) override;

    /// The framework's current input method where it says which one is current (IBus's global
    /// engine), kept current from its own signal; empty otherwise. Main thread only.
    QString currentInputSource() const;

signals:
    /// `currentInputSource` changed, through Mivo or from outside.
    void currentInputSourceChanged();

private:
    void update();

    XkbLayouts* m_layouts = nullptr;
    FcitxInputMethods* m_inputMethods = nullptr;
    IBusEngines* m_engines = nullptr;
    mutable QMutex m_mutex;
    QList<InputSourceDescription> m_sources;
    QTimer* m_listingBound = nullptr;
    bool m_boundPassed = false;
    std::atomic<bool> m_listed{false};
};

} // namespace mivo
