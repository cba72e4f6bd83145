#include "app/application_style.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <link.h>

namespace mivo {
namespace {

/// Whether the process has loaded any of Qt's image format plugins.
bool anImageFormatPluginIsLoaded() {
    bool loaded = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name &&
                std::string_view(info->dlpi_name).find("/imageformats/") != std::string_view::npos) {
                *static_cast<bool*>(found) = true;
            }
            return 0;
        },
        &loaded);
    return loaded;
}

// The base style's extension arrows are image files it searches for under several names, and
// the search loads every image format plugin while the window's menu bar is built.
TEST(ApplicationStyleTest, TheWindowsMenuBarLoadsNoImageFormatPluginAndKeepsItsArrows) {
    QApplication::setStyle(new ApplicationStyle);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Mivo"));
    EXPECT_FALSE(anImageFormatPluginIsLoaded());
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        EXPECT_FALSE(QApplication::style()->standardIcon(arrow).pixmap(16, 16).isNull()) << arrow;
    }
}

} // namespace
} // namespace mivo
