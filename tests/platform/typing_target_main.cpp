// Shows one focused line edit. Prints "ready" once the field has the keyboard focus, then
// "at <x> <y>" (the field's centre on the desktop), and "text <field text>" whenever the text
// changes and once more when it closes. What arrives at the field is printed too:
// "press|double|release <button> <x> <y> <modifiers>" for mouse buttons (desktop position),
// "wheel <dx> <dy>" for each wheel step (angle deltas, 120 per click) and "key <chord>" for
// each key pressed other than a modifier ("Meta+Shift+K"). A line "close" on standard input
// closes it; a line "select <text>" puts <text> in the field, selects all of it and prints
// "selected".

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString modifiersText(Qt::KeyboardModifiers modifiers) {
    const QString text =
        QKeySequence(QKeyCombination(modifiers, Qt::Key_unknown)).toString(QKeySequence::PortableText);
    return modifiers == Qt::NoModifier ? QStringLiteral("none") : text.section(u'+', 0, -2);
}

QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QStringLiteral("other");
    }
}

/// Prints the input events that reach the field.
class InputPrinter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const char* kind = event->type() == QEvent::MouseButtonPress      ? "press"
                               : event->type() == QEvent::MouseButtonDblClick ? "double"
                                                                              : "release";
            const QPoint at = mouse->globalPosition().toPoint();
            printLine(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(QLatin1String(kind), buttonName(mouse->button()))
                          .arg(at.x())
                          .arg(at.y())
                          .arg(modifiersText(mouse->modifiers())));
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            printLine(
                QStringLiteral("wheel %1 %2").arg(wheel->angleDelta().x()).arg(wheel->angleDelta().y()));
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int code = key->key();
            const bool modifier = code == Qt::Key_Shift || code == Qt::Key_Control || code == Qt::Key_Alt ||
                                  code == Qt::Key_Meta || code == Qt::Key_Super_L || code == Qt::Key_Super_R;
            if (!modifier) {
                printLine(QStringLiteral("key ") +
                          QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText));
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    field.setMinimumWidth(400);
    InputPrinter printer;
    field.installEventFilter(&printer);
    bool announced = false;
    auto announceWhenFocused = [&] {
        if (!announced && field.hasFocus() && field.isActiveWindow()) {
            announced = true;
            printLine(QStringLiteral("ready"));
            const QPoint centre = field.mapToGlobal(field.rect().center());
            printLine(QStringLiteral("at %1 %2").arg(centre.x()).arg(centre.y()));
        }
    };
    QObject::connect(&app, &QApplication::focusChanged, &field, [&] { announceWhenFocused(); });
    QObject::connect(&field, &QLineEdit::textChanged, &field,
                     [](const QString& text) { printLine(QStringLiteral("text ") + text); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        const QByteArray line = QByteArray(buffer, static_cast<int>(std::max<ssize_t>(count, 0))).trimmed();
        if (count > 0 && line.startsWith("select ")) {
            field.setText(QString::fromUtf8(line.mid(7)));
            field.selectAll();
            printLine(QStringLiteral("selected"));
        } else if (count <= 0 || line.contains("close")) {
            printLine(QStringLiteral("text ") + field.text());
            app.quit();
        }
    });
    field.show();
    field.activateWindow();
    field.setFocus();
    // Window managers give the focus on their own schedule; look again until it arrives.
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, &field, [&] {
        if (!field.isActiveWindow()) {
            field.activateWindow();
        }
        announceWhenFocused();
    });
    retry.start(100);
    return app.exec();
}
