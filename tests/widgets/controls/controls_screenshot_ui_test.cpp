#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_appearance.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/controls/instant_tooltip_bubble.h"
#include "widgets/controls/text_field.h"
#include "widgets/controls/thin_scroller.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/theme_manager.h"
#include "widgets/widget_screenshots.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

/// A window of the controls that this folder paints, in one scheme.
class Gallery final : public QWidget {
public:
    explicit Gallery(const QColor& label) {
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto* empty = new AutomationTextField({.placeholder = "Search rules",
                                               .width = {},
                                               .leadingSystemName = "magnifyingglass",
                                               .accessorySystemName = {},
                                               .onSubmit = {}});
        auto* filled = new AutomationTextField({.placeholder = "Title",
                                                .width = {},
                                                .leadingSystemName = {},
                                                .accessorySystemName = "info.circle",
                                                .showsClearButton = true,
                                                .onSubmit = {}});
        filled->setText("Morning routine");
        layout->addWidget(empty);
        layout->addWidget(filled);

        auto* bubble = new FloatingOverlayPanelSurface(12);
        auto* text = new InstantTooltipTextView;
        InstantTooltipContent content{.title = "Run now",
                                      .text = "Starts the rule **at once**, whatever its trigger.",
                                      .highlightedPrefix = {},
                                      .highlightColor = {}};
        text->setContent(content, label);
        const InstantTooltipLayout size = tooltipLayout(content, label);
        auto* holder = new QWidget;
        holder->setFixedSize(size.bubbleSize.toSize());
        text->setParent(holder);
        text->setGeometry(QRect(QPoint(10, 9), size.textSize.toSize()));
        bubble->setContent(holder);
        bubble->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(bubble, 0, Qt::AlignHCenter);

        m_glass = new FloatingGlassSurface(14);
        auto* message = new QLabel("A floating glass card");
        message->setTextFormat(Qt::PlainText);
        message->setContentsMargins(16, 12, 16, 12);
        m_glass->setContent(message);
        m_glass->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(m_glass, 0, Qt::AlignHCenter);
        layout->addSpacing(24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), appPaletteOf(this).editorBackground);
        FloatingGlassSurface::paintShadows(painter, QRectF(m_glass->geometry()), m_glass->cornerRadius());
    }

private:
    FloatingGlassSurface* m_glass;
};

TEST(ControlsScreenshotTest, TextFieldTooltipBubbleAndGlassInBothSchemes) {
    SimulatedAppearance appearance;
    MemorySettings settings;
    NotificationHub hub;
    ThemeManager manager(appearance, settings, hub);
    for (const char* theme : {"light", "dark"}) {
        settings.setValue("appTheme", theme);
        const AppPalette palette =
            AppPalette::make(*appThemeFromRawValue(QString::fromLatin1(theme)), &manager);
        Gallery gallery(palette.label());
        new AppThemeRoot(gallery, &manager, settings);
        gallery.resize(520, 400);
        gallery.show();
        QCoreApplication::processEvents();
        const QString path = test::saveWidgetScreenshot(gallery, QStringLiteral("controls-%1").arg(theme));
        EXPECT_FALSE(QImage(path).isNull());
    }
}

} // namespace
} // namespace mivo
