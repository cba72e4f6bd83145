#include "platform/linux/system_clock.h"
#include "support/task_helpers.h"
#include "widgets/controls/instant_tooltip.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// Real pointer and keyboard input through the X server.
void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(5000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

bool waitFor(const std::function<bool()>& done) { return test::detail::spinUntil(done, 5000ms); }

TEST(InstantTooltipSystemTest, LeavesTheFocusAloneAndItsSelectionCanBeCopied) {
    SystemClock clock;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* control = new QPushButton(QStringLiteral("Help"));
    layout->addWidget(edit);
    layout->addSpacing(120);
    layout->addWidget(control);
    window.setGeometry(400, 300, 300, 240);
    InstantTooltipConfiguration configuration;
    configuration.content.text = QStringLiteral("Copy **these** words");
    auto* anchor = new InstantTooltipAnchor(*control, clock, configuration);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kWindowManagerBound));
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));

    const QPoint centre = control->mapToGlobal(control->rect().center());
    xdotool({"mousemove", QString::number(centre.x() - 20), QString::number(centre.y())});
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_TRUE(waitFor([&] { return anchor->tooltipWindow() && anchor->tooltipWindow()->isVisible(); }));
    QTest::qWait(300);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &window);

    // Into the bubble, then a drag over the whole text and Ctrl+C.
    InstantTooltipTextView* text = anchor->textView();
    const QPoint start = text->mapToGlobal(QPoint(0, text->height() / 2));
    const QPoint end = text->mapToGlobal(QPoint(text->width() - 1, text->height() / 2));
    xdotool({"mousemove", QString::number(start.x() + 10), QString::number(start.y())});
    QTest::qWait(200);
    xdotool({"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1"});
    xdotool({"mousemove", QString::number(end.x()), QString::number(end.y())});
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(waitFor([&] { return text->textCursor().hasSelection(); }));
    xdotool({"key", "ctrl+c"});
    EXPECT_TRUE(waitFor([&] {
        return QGuiApplication::clipboard()->text() == QStringLiteral("Copy these words");
    })) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(anchor->tooltipWindow()->isVisible());
}

} // namespace
} // namespace mivo
