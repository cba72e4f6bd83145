#include "platform/sim/memory_settings.h"
#include "support/task_helpers.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/content_panels/rule_content_panel_presenter.h"
#include "ui/ui_test_support.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

namespace placement = rule_content_panel_placement;

struct ContentPanelFixture : ::testing::Test {
    MemorySettings settings;
    AppWindowLifecycleCoordinator lifecycle;
    QList<int> counts;
    RuleContentPanelPresenter presenter{{settings, nullptr,
                                         [this](int count) {
                                             counts.append(count);
                                             lifecycle.setContentWindowCount(count);
                                         }},
                                        [] {
                                            return std::optional<QRect>(QRect(0, 25, 1440, 875));
                                        }};

    void TearDown() override {
        for (QWidget* panel : presenter.panels()) {
            panel->close();
        }
        test::runQueuedCalls();
    }

    bool waitForPanels(int count) {
        return test::detail::spinUntil([&] { return presenter.panels().size() == count; }, 5000ms);
    }
    static QString unavailableMessage(QWidget* panel) {
        QWidget* view = panel->findChild<QWidget*>(QStringLiteral("contentUnavailable"));
        return view ? view->accessibleName() : QString();
    }
};

} // namespace

TEST(RuleContentPanelPlacementTest, ImagesAreScaledDownToTheScreenNeverUp) {
    EXPECT_EQ(placement::contentSize(QSize(4000, 3000), QSize(1440, 875)), QSize(960, 720));
    EXPECT_EQ(placement::contentSize(QSize(300, 200), QSize(1440, 875)), QSize(300, 200));
    EXPECT_EQ(placement::contentSize(QSize(3000, 1000), QSize(800, 600)), QSize(720, 240));
    // No screen: an area of 1000 × 680.
    EXPECT_EQ(placement::contentSize(QSize(2000, 1000), std::nullopt), QSize(1000, 500));
    // Text, unavailable and unreadable images.
    EXPECT_EQ(placement::contentSize(std::nullopt, QSize(1440, 875)), QSize(700, 480));
    EXPECT_EQ(placement::contentSize(QSize(0, 10), QSize(1440, 875)), QSize(700, 480));
}

TEST_F(ContentPanelFixture, PanelsCascadeFromTheNewestOpenOneAndAreCounted) {
    presenter.show(RuleContentPanelText{QStringLiteral("first")}, false);
    ASSERT_TRUE(waitForPanels(1));
    QWidget* first = presenter.panels().at(0);
    EXPECT_EQ(first->geometry(), QRect(370, 222, 700, 480));
    EXPECT_EQ(first->windowTitle(), u"Mivo");
    EXPECT_EQ(first->minimumSize(), QSize(480, 360));
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(lifecycle.contentWindowCount(), 1);
    EXPECT_EQ(lifecycle.activationPolicy(), ActivationPolicy::regular);

    presenter.show(RuleContentPanelUnavailable{QStringLiteral("Content unavailable")}, true);
    ASSERT_TRUE(waitForPanels(2));
    QWidget* second = presenter.panels().at(1);
    EXPECT_EQ(second->geometry().topLeft(), QPoint(394, 246));
    EXPECT_TRUE(second->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(unavailableMessage(second), u"Content unavailable");

    second->close();
    test::runQueuedCalls();
    presenter.show(RuleContentPanelText{QStringLiteral("third")}, false);
    ASSERT_TRUE(waitForPanels(2));
    EXPECT_EQ(presenter.panels().at(1)->geometry().topLeft(), QPoint(394, 246));

    for (QWidget* panel : presenter.panels()) {
        panel->close();
    }
    test::runQueuedCalls();
    EXPECT_EQ(counts, (QList<int>{1, 2, 1, 2, 1, 0}));
    EXPECT_EQ(lifecycle.activationPolicy(), ActivationPolicy::accessory);
}

TEST_F(ContentPanelFixture, AThemeChangeReachesEveryOpenPanel) {
    presenter.show(RuleContentPanelText{QStringLiteral("one")}, false);
    presenter.show(RuleContentPanelText{QStringLiteral("two")}, false);
    ASSERT_TRUE(waitForPanels(2));
    settings.setValue(QString::fromLatin1(appThemeSettingKey), QStringLiteral("dark"));
    for (QWidget* panel : presenter.panels()) {
        EXPECT_EQ(appThemeOf(panel), AppTheme::Dark);
        EXPECT_EQ(appPaletteOf(panel).scheme, AppTheme::Dark);
    }
    settings.setValue(QString::fromLatin1(appThemeSettingKey), QStringLiteral("light"));
    for (QWidget* panel : presenter.panels()) {
        EXPECT_EQ(appPaletteOf(panel).scheme, AppTheme::Light);
    }
}

TEST_F(ContentPanelFixture, ImagesAreReadOffTheMainThreadAndPanelsOpenInCallOrder) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    QElapsedTimer calls;
    calls.start();
    presenter.show(RuleContentPanelImage{picture}, false);
    presenter.show(RuleContentPanelText{QStringLiteral("after the image")}, false);
    presenter.show(RuleContentPanelImage{fifo}, false);
    presenter.show(RuleContentPanelImage{QStringLiteral("/dev/zero")}, false);
    presenter.show(RuleContentPanelImage{folder.filePath(QStringLiteral("missing.png"))}, false);
    EXPECT_LT(calls.elapsed(), 1000);
    EXPECT_TRUE(presenter.panels().isEmpty());
    ASSERT_TRUE(waitForPanels(5));

    const QList<QWidget*> panels = presenter.panels();
    EXPECT_EQ(panels[0]->size(), QSize(300, 200));
    EXPECT_EQ(panels[0]->minimumSize(), QSize(240, 180));
    EXPECT_EQ(unavailableMessage(panels[0]), QString());
    EXPECT_EQ(unavailableMessage(panels[1]), QString());
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(panels[i]->size(), QSize(700, 480)) << i;
        EXPECT_EQ(unavailableMessage(panels[i]), u"Image unavailable") << i;
    }

    // A second panel of the same image comes from the cache, at once.
    ASSERT_TRUE(QFile::remove(picture));
    presenter.show(RuleContentPanelImage{picture}, false);
    EXPECT_EQ(presenter.panels().size(), 6);
    EXPECT_EQ(presenter.panels().last()->size(), QSize(300, 200));
}

TEST(RuleContentPanelImageCacheTest, KeepsTheMostRecentlyUsedWithinCountAndBytes) {
    RuleContentPanelImageCache cache(qint64(3) * 100 * 100 * 4);
    QImage image(100, 100, QImage::Format_ARGB32);
    for (int i = 0; i < 3; ++i) {
        cache.insert(QString::number(i), image);
    }
    EXPECT_TRUE(cache.find(QStringLiteral("0")));
    cache.insert(QStringLiteral("3"), image);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_FALSE(cache.find(QStringLiteral("1")));
    EXPECT_TRUE(cache.find(QStringLiteral("0")));

    RuleContentPanelImageCache counted;
    QImage small(1, 1, QImage::Format_ARGB32);
    for (int i = 0; i < 40; ++i) {
        counted.insert(QString::number(i), small);
    }
    EXPECT_EQ(counted.count(), RuleContentPanelImageCache::maximumCount);
    EXPECT_FALSE(counted.find(QStringLiteral("7")));
    EXPECT_TRUE(counted.find(QStringLiteral("8")));
}
