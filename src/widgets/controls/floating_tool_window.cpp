#include "widgets/controls/floating_tool_window.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace mivo {

namespace {

class BackgroundDrag final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (QWindow* window = static_cast<QWidget*>(watched)->window()->windowHandle()) {
                return window->startSystemMove();
            }
        }
        return false;
    }
};

} // namespace

void makeFloatingToolWindow(QWidget& window, const QString& title, FloatingWindowFocus focus) {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
    if (focus == FloatingWindowFocus::never) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    window.setWindowFlags(flags);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowTitle(title);
}

void moveWindowByDraggingBackground(QWidget& background) {
    background.installEventFilter(new BackgroundDrag(&background));
}

void closeFloatingWindow(QWidget* window) {
    window->hide();
    window->deleteLater();
}

FloatingWindowKeeper::~FloatingWindowKeeper() {
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        delete window.data();
    }
}

void FloatingWindowKeeper::keep(QWidget* window) {
    m_windows.removeIf([](const QPointer<QWidget>& kept) { return kept.isNull(); });
    m_windows.append(window);
}

} // namespace mivo
