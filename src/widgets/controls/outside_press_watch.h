#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace mivo {

class KeyboardMonitor;

/// Pointer presses outside our floating panels, for the panels that close when the user presses
/// elsewhere, in another program or on the bare desktop. The presses are watched without taking
/// them: a pointer grab would keep each one from the window it was meant for. One desktop watch
/// serves every panel that is up, and it runs only while some panel is watched. Main thread;
/// the monitor must outlive it, and it must outlive every `Watching` it hands out.
class OutsidePressWatch final {
public:
    /// The watch of one window, ended when this goes.
    class Watching;

    /// `presses` none: nothing is ever reported. `pointerPosition` gives the pointer in desktop
    /// coordinates; by default the cursor's position.
    explicit OutsidePressWatch(KeyboardMonitor* presses, std::function<QPoint()> pointerPosition = {});
    ~OutsidePressWatch();
    OutsidePressWatch(const OutsidePressWatch&) = delete;
    OutsidePressWatch& operator=(const OutsidePressWatch&) = delete;

    /// Calls `outside` for every press of a button (a turn of the wheel is none) outside the
    /// frame of `window` from now until the returned object goes, as the press is reported.
    [[nodiscard]] std::unique_ptr<Watching> watch(QWidget& window, std::function<void()> outside);

private:
    struct Entry {
        quint64 id = 0;
        QPointer<QWidget> window;
        std::function<void()> outside;
    };

    void onPress(int button);
    void end(quint64 id);

    KeyboardMonitor* m_presses;
    std::function<QPoint()> m_pointerPosition;
    QList<Entry> m_entries;
    quint64 m_nextID = 0;
};

class OutsidePressWatch::Watching final {
public:
    ~Watching() { m_watch.end(m_id); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

private:
    friend class OutsidePressWatch;
    Watching(OutsidePressWatch& watch, quint64 id)
        : m_watch(watch)
        , m_id(id) {}

    OutsidePressWatch& m_watch;
    quint64 m_id;
};

} // namespace mivo
