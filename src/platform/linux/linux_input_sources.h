#pragma once

#include "platform/input_sources.h"

#include <QDBusConnection>
#include <QMutex>
#include <QObject>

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
    /// Starts with the display's layouts; Fcitx is followed once `attachSessionBus` is called.
    explicit LinuxInputSources(QObject* parent = nullptr);
    ~LinuxInputSources() override;

    void attachSessionBus(QDBusConnection bus);

    QList<InputSourceDescription> selectableInputSources() const override;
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
};

} // namespace mivo
