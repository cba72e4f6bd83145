#pragma once

#include "platform/input_sources.h"

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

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
    /// Selects through Fcitx, IBus or the display, whichever lists the sources. An IBus "xkb:"
    /// engine or a Fcitx "keyboard-" input method then has its layout set on the display
    /// (`XkbLayouts::setLayout`): neither framework sets it for a switch asked of it over its
    /// bus (IBus leaves that to its panel and command-line tool), so the keys would go on typing
    /// the old layout.
    QCoro::Task<InputSourceSelection> selectInputSource(QString id) override;
    QString selectionAPI() const override;

    /// The X layout and variant an input source of IBus ("xkb:de:nodeadkeys:deu") or Fcitx
    /// ("keyboard-de-nodeadkeys") stands for; none for an input method that is no layout.
    static std::optional<std::pair<QString, QString>> keyboardLayoutOf(QStringView id);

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
