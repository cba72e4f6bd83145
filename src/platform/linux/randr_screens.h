#pragma once

#include "platform/screens.h"

#include <memory>

namespace mivo {

/// The RandR 1.5 monitors of the X display, read on an X connection of its own in a worker
/// thread at start and again on every RandR event (screen, CRTC, output changes) and root
/// window configuration (which is all a monitor added with `xrandr --setmonitor` gives). With every
/// output off the list is empty. A server without RandR 1.5 counts as one monitor covering
/// the screen, named "default".
class RandrScreens final : public Screens {
    Q_OBJECT
public:
    explicit RandrScreens(QObject* parent = nullptr);
    ~RandrScreens() override;

    std::optional<QList<ScreenInfo>> screens() const override { return m_screens; }

private:
    void apply(std::optional<QList<ScreenInfo>> screens);

    class Worker;
    std::optional<QList<ScreenInfo>> m_screens;
    std::unique_ptr<Worker> m_worker;
};

} // namespace mivo
