#include "ui/screen_selection/screen_selection_session.h"

#include "platform/display_server_sync.h"
#include "platform/screen_capture.h"
#include "platform/screens.h"
#include "ui/screen_selection/rule_capture_main_window_visibility_session.h"
#include "widgets/controls/window_keyboard_hold.h"

#include <utility>
#include <vector>

namespace mivo {

ScreenSelectionSession::ScreenSelectionSession(ScreenSelectionServices services,
                                               ScreenSelectionOverlay::Mode mode,
                                               ScreenSelectionOverlay::Texts texts)
    : m_services(services)
    , m_mode(mode)
    , m_texts(std::move(texts)) {}

ScreenSelectionSession::~ScreenSelectionSession() { end(); }

QCoro::Task<void> ScreenSelectionSession::prepare(bool freeze) {
    m_visibility = RuleCaptureMainWindowVisibilitySession::begin();
    co_await displayServerCaughtUp();
    if (!freeze || m_state != State::preparing) {
        co_return;
    }
    const QList<ScreenInfo> screens = m_services.screens.screens().value_or(QList<ScreenInfo>{});
    // Every capture starts before the first is awaited, so the screens are read side by side.
    std::vector<std::pair<QString, QCoro::Task<QImage>>> captures;
    for (const ScreenInfo& screen : screens) {
        if (!screen.id.isEmpty()) {
            captures.emplace_back(screen.id, m_services.capture.capture(screen.geometry));
        }
    }
    for (auto& [identifier, capture] : captures) {
        QImage picture;
        try {
            picture = co_await std::move(capture);
        } catch (const ScreenCaptureError&) {
            // That screen stays black; the selection still works, without a picture.
        }
        if (!picture.isNull()) {
            m_pictures.insert(identifier, picture);
        }
    }
}

void ScreenSelectionSession::present(bool seeThrough) {
    if (m_state != State::preparing) {
        return;
    }
    m_state = State::selecting;
    const QList<ScreenInfo> screens = m_services.screens.screens().value_or(QList<ScreenInfo>{});
    for (const ScreenInfo& screen : screens) {
        if (screen.id.isEmpty() || screen.geometry.isEmpty()) {
            continue;
        }
        auto* overlay = new ScreenSelectionOverlay(m_mode, m_texts, m_pictures.value(screen.id), seeThrough);
        overlay->setObjectName(QStringLiteral("ScreenSelectionOverlay:") + screen.id);
        overlay->setGeometry(screen.geometry);
        connect(overlay, &ScreenSelectionOverlay::cancelRequested, this, &ScreenSelectionSession::cancel);
        const QString identifier = screen.id;
        const QRect frame = screen.geometry;
        connect(overlay, &ScreenSelectionOverlay::regionSelected, this,
                [this, identifier, frame](QRect rect) {
                    finish({identifier, frame, rect, {}});
                });
        connect(overlay, &ScreenSelectionOverlay::pointClicked, this,
                [this, identifier, frame](QPointF point) {
                    finish({identifier, frame, {}, point});
                });
        m_overlays.append(overlay);
        overlay->show();
    }
    if (m_overlays.isEmpty()) {
        // Nothing to select on: a selection that could only end by cancelling ends now.
        cancel();
        return;
    }
    ScreenSelectionOverlay* first = m_overlays.first();
    first->raise();
    first->activateWindow();
    first->setFocus(Qt::OtherFocusReason);
    m_keyboard = std::make_unique<WindowKeyboardHold>(m_services.keyboard, *first);
}

QCoro::Task<ScreenSelectionOutcome> ScreenSelectionSession::result(CancellationToken token) {
    const AsyncEvent done = m_done;
    bool cancelled = false;
    try {
        co_await done.wait(token);
    } catch (const CancellationError&) {
        cancelled = true;
    }
    end();
    if (cancelled || !m_outcome) {
        throw CancellationError();
    }
    co_return ScreenSelectionOutcome(*m_outcome);
}

void ScreenSelectionSession::cancel() { end(); }

void ScreenSelectionSession::finish(ScreenSelectionOutcome outcome) {
    if (m_state == State::ended) {
        return;
    }
    m_outcome = std::move(outcome);
    end();
}

void ScreenSelectionSession::end() {
    if (m_state == State::ended) {
        return;
    }
    m_state = State::ended;
    // The keyboard goes back before the overlay that holds it closes.
    m_keyboard.reset();
    for (const auto& overlay : std::exchange(m_overlays, {})) {
        if (overlay) {
            overlay->disconnect(this);
            overlay->dismiss();
            overlay->deleteLater();
        }
    }
    if (m_visibility) {
        m_visibility->restore();
    }
    m_done.set();
}

QList<ScreenSelectionOverlay*> ScreenSelectionSession::overlays() const {
    QList<ScreenSelectionOverlay*> shown;
    for (const auto& overlay : m_overlays) {
        if (overlay) {
            shown.append(overlay);
        }
    }
    return shown;
}

bool ScreenSelectionSession::holdsKeyboard() const { return m_keyboard && m_keyboard->isGranted(); }

} // namespace mivo
