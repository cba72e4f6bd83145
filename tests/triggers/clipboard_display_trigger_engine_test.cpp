#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_screens.h"
#include "triggers/clipboard_changed_trigger_provider.h"
#include "triggers/display_layout_changed_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

RuleComponentValue valueOf(const RuleTriggerEvent& event, const QString& key, const QString& name) {
    return event.payload.values.at(key + u'.' + name);
}

class ClipboardProviderTest : public ::testing::Test {
protected:
    static RuleTriggerSubscriptionKey keyFor(const QString& types) {
        return {ClipboardChangedTriggerProvider::key(),
                types.isEmpty() ? QString() : u"contentTypes=sl:"_s + types};
    }
    std::vector<RuleTriggerEvent> events() { return takeEvents(*provider.eventStream()); }
    /// The image file is written on the thread pool: waits for `count` events.
    std::vector<RuleTriggerEvent> eventsAfterWrite(std::size_t count) {
        EXPECT_TRUE(
            detail::spinUntil([&] { return provider.eventStream()->pendingCount() >= count; }, 5000ms));
        return events();
    }
    QString text(const RuleTriggerEvent& event, const QString& name) {
        return *valueOf(event, ClipboardChangedTriggerProvider::key().rawValue(), name).asString();
    }
    QStringList list(const RuleTriggerEvent& event, const QString& name) {
        return *valueOf(event, ClipboardChangedTriggerProvider::key().rawValue(), name).asStringList();
    }
    static ClipboardContents image(const QByteArray& data, const QString& text = {}) {
        ClipboardContents contents;
        contents.hasImage = true;
        contents.imageData = data;
        contents.imageExtension = u"png"_s;
        if (!text.isEmpty()) {
            contents.text = text;
        }
        return contents;
    }
    QStringList imageFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString folder = dir.path() + u"/private"_s;
    SimulatedClock clock;
    SimulatedClipboard clipboard;
    ClipboardChangedTriggerProvider provider{clipboard, clock, folder};
};

TEST_F(ClipboardProviderTest, ClassifiesWhatWasCopied) {
    struct Case {
        ClipboardContents contents;
        QString type;
        QString text;
    };
    ClipboardContents links;
    links.uris = {u"file:///home/me/a%20b.txt"_s, u"https://example.org/x?y=1"_s};
    links.text = u"both"_s;
    ClipboardContents web;
    web.uris = {u"https://example.org/"_s};
    ClipboardContents blanks;
    blanks.text = u" \n\t "_s;
    ClipboardContents spaced;
    spaced.text = u"  hello\n"_s;
    ClipboardContents unreadableImage;
    unreadableImage.hasImage = true;
    const std::vector<Case> cases{{links, u"file"_s, u"both"_s},
                                  {web, u"url"_s, {}},
                                  {blanks, u"other"_s, {}},
                                  {spaced, u"text"_s, u"hello"_s},
                                  {image("png", u"caption"_s), u"image"_s, u"caption"_s},
                                  {unreadableImage, u"image"_s, {}}};
    for (const Case& c : cases) {
        const auto snapshot = ClipboardChangedTriggerSupport::makeSnapshot(c.contents);
        EXPECT_EQ(snapshot.contentType, c.type);
        EXPECT_EQ(snapshot.text.value_or(QString()), c.text);
    }
    const auto both = ClipboardChangedTriggerSupport::makeSnapshot(links);
    EXPECT_EQ(both.filePaths, QStringList{u"/home/me/a b.txt"_s});
    EXPECT_EQ(both.urls, QStringList{u"https://example.org/x?y=1"_s});
}

TEST_F(ClipboardProviderTest, FiltersByTypeAndSharesOneImageFileBetweenKeys) {
    const auto images = keyFor(u"image"_s);
    const auto all = keyFor({});
    const auto alsoAll = keyFor(u"image,text,file,url,other"_s);
    runTask(provider.update({images, all, alsoAll}));

    clipboard.copy(u"  plain text\n"_s);
    auto seen = events();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& event : seen) {
        EXPECT_NE(event.subscriptionKey, images);
        EXPECT_EQ(text(event, u"contentType"_s), u"text");
        EXPECT_EQ(text(event, u"text"_s), u"plain text");
        EXPECT_EQ(text(event, u"imagePath"_s), u"");
    }
    EXPECT_TRUE(imageFiles().isEmpty());

    clipboard.copyContents(image("first", u"caption"_s));
    seen = eventsAfterWrite(3);
    ASSERT_EQ(seen.size(), 3u);
    const QString first = text(seen[0], u"imagePath"_s);
    for (const auto& event : seen) {
        EXPECT_EQ(text(event, u"imagePath"_s), first);
        EXPECT_EQ(text(event, u"text"_s), u"caption");
    }
    const QFileInfo file(first);
    EXPECT_EQ(file.absolutePath(), folder);
    EXPECT_TRUE(QRegularExpression(u"^mivo-clipboard-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"_s)
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    EXPECT_EQ(file.permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    QFile read(first);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "first");

    // A second image replaces the first file; text afterwards leaves it.
    clipboard.copyContents(image("second"));
    seen = eventsAfterWrite(3);
    ASSERT_FALSE(seen.empty());
    const QString second = text(seen[0], u"imagePath"_s);
    EXPECT_FALSE(QFile::exists(first));
    clipboard.copy(u"later"_s);
    events();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(imageFiles().size(), 1);

    runTask(provider.shutdown());
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(ClipboardProviderTest, AClipboardThatCannotBeReadReportsNothing) {
    runTask(provider.update({keyFor({})}));
    clipboard.setUnavailable(true);
    clipboard.copy(u"unseen"_s);
    EXPECT_TRUE(events().empty());
    runTask(provider.update({}));
    clipboard.setUnavailable(false);
    clipboard.copy(u"nobody listens"_s);
    EXPECT_TRUE(events().empty());
}

class DisplayProviderTest : public ::testing::Test {
protected:
    static ScreenInfo screen(const QString& id, bool primary = false, int width = 1600) {
        return ScreenInfo{id, QRect(0, 0, width, 900), primary};
    }
    std::vector<RuleTriggerEvent> settle() {
        clock.advance(249ms);
        EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());
        clock.advance(1ms);
        return takeEvents(*provider.eventStream());
    }
    qint64 count(const RuleTriggerEvent& event) {
        return *valueOf(event, DisplayLayoutChangedTriggerProvider::key().rawValue(), u"displayCount"_s)
                    .integerValue();
    }
    QString primary(const RuleTriggerEvent& event) {
        return *valueOf(event, DisplayLayoutChangedTriggerProvider::key().rawValue(), u"primaryDisplayID"_s)
                    .asString();
    }

    SimulatedClock clock;
    SimulatedScreens screens;
    DisplayLayoutChangedTriggerProvider provider{screens, clock};
    RuleTriggerSubscriptionKey key{DisplayLayoutChangedTriggerProvider::key(), {}};
};

TEST_F(DisplayProviderTest, ReportsChangesOfTheDisplayListAndThePrimary) {
    screens.setScreens({screen(u"HDMI-1"_s, true)});
    runTask(provider.update({key}));

    screens.setScreens({screen(u"HDMI-1"_s, true), screen(u"DP-1"_s)});
    auto seen = settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(count(seen[0]), 2);
    EXPECT_EQ(primary(seen[0]), u"HDMI-1");

    // A size change alone: nothing.
    screens.setScreens({screen(u"HDMI-1"_s, true, 1920), screen(u"DP-1"_s)});
    EXPECT_TRUE(settle().empty());
    // A new primary, then a new order: one event each.
    screens.setScreens({screen(u"HDMI-1"_s, false, 1920), screen(u"DP-1"_s, true)});
    seen = settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(primary(seen[0]), u"DP-1");
    screens.setScreens({screen(u"DP-1"_s, true), screen(u"HDMI-1"_s)});
    EXPECT_EQ(settle().size(), 1u);

    // Two changes 0.1 s apart that undo each other: nothing.
    screens.setScreens({screen(u"DP-1"_s, true)});
    clock.advance(100ms);
    screens.setScreens({screen(u"DP-1"_s, true), screen(u"HDMI-1"_s)});
    EXPECT_TRUE(settle().empty());

    // Every output off.
    screens.setScreens({});
    seen = settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(count(seen[0]), 0);
    EXPECT_EQ(primary(seen[0]), u"");
}

TEST_F(DisplayProviderTest, AnEmptySetDuringTheWaitCancelsItAndLaterRulesStartFromNow) {
    screens.setScreens({screen(u"HDMI-1"_s, true)});
    runTask(provider.update({key}));
    screens.setScreens({screen(u"HDMI-1"_s, true), screen(u"DP-1"_s)});
    clock.advance(100ms);
    runTask(provider.update({}));
    clock.advance(1s);
    EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());

    // The change while nobody listened is not reported later.
    runTask(provider.update({key}));
    screens.setScreens({screen(u"HDMI-1"_s, true, 1280), screen(u"DP-1"_s)});
    EXPECT_TRUE(settle().empty());
}

} // namespace
} // namespace mivo::test
