#include "platform/sim/simulated_clock.h"
#include "themed_window.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/controls/floating_context_menu.h"
#include "widgets/controls/floating_overlay_secondary_button.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ThemedWindow;

/// Paints the shadows of the toast it holds into its margin, as a toast's host does.
class ToastHost final : public QWidget {
public:
    AppToastView* toast = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), appPaletteOf(this).editorBackground);
        if (toast) {
            AppToastView::paintShadows(painter, QRectF(toast->geometry()));
        }
    }
};

QImage save(QWidget& widget, const QString& name) {
    const QImage image(test::saveWidgetScreenshot(widget, name));
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    return image;
}

class ScreenshotTest : public ::testing::TestWithParam<const char*> {
protected:
    SimulatedClock clock;
    ThemedWindow window{QString::fromLatin1(GetParam())};
    QString scheme = QString::fromLatin1(GetParam());
};

TEST_P(ScreenshotTest, Toast) {
    auto* host = new ToastHost;
    host->setParent(window.root.get());
    AppToastConfiguration configuration;
    configuration.message = "Rule “Morning routine” deleted";
    configuration.actionTitle = "Undo";
    configuration.action = [] {
    };
    configuration.isClosable = true;
    configuration.onClose = [] {
    };
    configuration.duration = 4;
    host->toast = new AppToastView(clock, configuration, host);
    host->toast->setGeometry(40, 30, 360, host->toast->sizeHint().height());
    host->resize(440, host->toast->height() + 90);
    window.root->resize(host->size());
    window.root->show();
    QApplication::processEvents();
    clock.advance(std::chrono::seconds(1));
    const QImage image = save(*host, "toast-" + scheme);
    EXPECT_EQ(image.pixelColor(50, 30 + host->toast->height() / 2).alpha(), 255);
}

TEST_P(ScreenshotTest, OverlayButtons) {
    window.root->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(window.root.get());
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new FloatingOverlaySecondaryButton("Cancel", [] {}));
    AutomationPrimaryButtonConfiguration run;
    run.title = "Run";
    run.systemName = "play.square";
    run.geometry.horizontalPadding = 12;
    run.geometry.height = 22;
    run.fontSize = 12;
    row->addWidget(new AutomationPrimaryButton(run));
    FeedbackIconButtonConfiguration round;
    round.tooltipText = "Send feedback";
    row->addWidget(new FeedbackIconButton(clock, round, {}));
    FeedbackIconButtonConfiguration titled = round;
    titled.title = "Feedback";
    titled.iconSize = 13;
    row->addWidget(new FeedbackIconButton(clock, titled, {}));
    window.root->show();
    QApplication::processEvents();
    save(*window.root, "overlay-buttons-" + scheme);
}

TEST_P(ScreenshotTest, Menu) {
    FloatingContextMenuMenuController controller;
    FloatingContextMenuItem enabled;
    enabled.title = "Enabled";
    enabled.isSelected = true;
    FloatingContextMenuItem duplicate;
    duplicate.title = "Duplicate";
    duplicate.systemImage = "play.square";
    FloatingContextMenuItem note;
    note.title = "Runs only while Mivo is open and the trigger stays available";
    note.role = FloatingContextMenuItem::Role::informational;
    note.customMaximumWidth = 220;
    FloatingContextMenuItem unavailable;
    unavailable.title = "Pinned";
    unavailable.role = FloatingContextMenuItem::Role::unavailable;
    unavailable.isSelected = true;
    FloatingContextMenuItem link;
    link.title = "Learn more";
    link.role = FloatingContextMenuItem::Role::link;
    link.action = [] {
    };
    link.customMaximumWidth = 220;
    link.customFontSize = 12;
    FloatingContextMenuItem remove;
    remove.title = "Delete";
    remove.systemImage = "trash";
    remove.role = FloatingContextMenuItem::Role::destructive;
    FloatingContextMenuItem removeAll = remove;
    removeAll.id = QUuid::createUuid();
    removeAll.title = "Delete R&D Rules";
    const auto& separator = FloatingContextMenuItem::sharedSeparator();
    window.root->show();
    QMenu* menu = controller.makeMenu(
        {enabled, duplicate, separator, note, unavailable, link, separator, remove, removeAll},
        window.root.get());
    menu->popup(QPoint(20, 20));
    menu->setActiveAction(menu->actions()[7]);
    QApplication::processEvents();
    save(*menu, "menu-" + scheme);
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Schemes, ScreenshotTest, ::testing::Values("light", "dark"));

} // namespace
} // namespace mivo
