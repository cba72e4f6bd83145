#pragma once

#include "platform/sim/simulated_clock.h"
#include "sidebar_fixture.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/automations_sidebar_list_view.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {

/// Interface tests draw with DejaVu Sans, whatever the machine's default font.
inline void pinTestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);
}

/// A shown sidebar pane in a themed window, over a recorded model.
struct SidebarPaneFixture : SidebarModelFixture {
    explicit SidebarPaneFixture(const QString& theme = QStringLiteral("light"), QSize size = {260, 600}) {
        pinTestFont();
        windowSettings.setValue(QStringLiteral("appTheme"), theme);
        root = std::make_unique<QWidget>();
        new AppThemeRoot(*root, nullptr, windowSettings);
        SidebarLinks links;
        links.open = [this](const QUrl& url) {
            recorder.calls << "open " + url.toString();
        };
        pane = new AutomationsSidebar(*model, clock, links, root.get());
        root->resize(size);
        pane->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
        QCoreApplication::processEvents();
    }

    AutomationsSidebarListView& list() const { return pane->list(); }
    QWidget* viewport() const { return list().viewport(); }
    QPoint rowPoint(int n, qreal x = 40) const {
        const QRectF rect = list().rowRect(model->rowIndex(sidebarID(n)));
        return QPointF(rect.left() + x, rect.center().y()).toPoint();
    }
    /// Lets queued work (focus, dismissals) run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    MemorySettings windowSettings;
    SimulatedClock clock;
    std::unique_ptr<QWidget> root;
    AutomationsSidebar* pane = nullptr;
};

} // namespace mivo::test
