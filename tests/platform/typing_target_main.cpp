// Shows one focused line edit. Prints "ready" once the field has the keyboard focus and
// "text <field text>" whenever the text changes and once more when it closes. A line
// "close" on standard input closes it.

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    field.setMinimumWidth(400);
    bool announced = false;
    auto announceWhenFocused = [&] {
        if (!announced && field.hasFocus() && field.isActiveWindow()) {
            announced = true;
            printLine(QStringLiteral("ready"));
        }
    };
    QObject::connect(&app, &QApplication::focusChanged, &field, [&] { announceWhenFocused(); });
    QObject::connect(&field, &QLineEdit::textChanged, &field,
                     [](const QString& text) { printLine(QStringLiteral("text ") + text); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0 || QByteArray(buffer, static_cast<int>(count)).contains("close")) {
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
