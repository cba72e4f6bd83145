#include "actions/images/capture_actions.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/linux/xtest_input_injector.h"
#include "platform/sim/simulated_clock.h"
#include "support/printed_text_image.h"
#include "support/rule_node_builder.h"
#include "support/task_helpers.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// A window of one colour on the display, managed by the window manager or placed by
/// itself (override-redirect).
class PaintedWindow {
public:
    PaintedWindow(QRect geometry, QRgb colour, bool managed) {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {colour & 0xffffffU, managed ? 0U : 1U};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root,
                          static_cast<int16_t>(geometry.x()), static_cast<int16_t>(geometry.y()),
                          static_cast<uint16_t>(geometry.width()), static_cast<uint16_t>(geometry.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~PaintedWindow() { xcb_disconnect(m_connection); }

    quint32 id() const { return m_window; }

    bool viewable() const {
        auto* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
        const bool result = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return result;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

class CaptureActionsSystemTest : public ::testing::Test {
protected:
    QTemporaryDir cache;
    SystemClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    XcbScreenCapture capture;
    RandrScreens screens;
    X11Desktop desktop;
    X11WindowSystem windows{desktop};
    SimulatedScreenRegionCaptureController regions;
    RuleScreenCaptureServices services{capture, screens, windows, regions};
    CaptureScreenOrWindowActionHandler handler{services,
                                               {cache.path(), &clock, cache.filePath("Temporaries")}};

    void SetUp() override {
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return screens.screens().has_value() && !screens.screens()->isEmpty(); }, 5000ms));
    }

    /// The context of a capture whose rule holds it as its one action; the focused window is `window`.
    RuleActionContext contextOf(const RuleCaptureTarget& target,
                                std::optional<quint32> window = std::nullopt) const {
        const RuleComponentValue::Dictionary values{
            {QStringLiteral("captureTarget"), target.componentValue()}};
        RuleComponentInstance instance{
            QUuid::createUuid(), RuleComponentKey(QStringLiteral("action.image.capture-screen-or-window")),
            RuleComponentConfiguration{values}};
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{values};
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        context.commonVariableResolver.valueProvider = [window](const QString&, const QDateTime&) {
            return std::optional(RuleComponentValue::dictionary(
                {{QStringLiteral("windowID"),
                  RuleComponentValue::string(QString::number(window.value_or(0)))}}));
        };
        return context;
    }

    static QImage written(const RuleActionExecutionResult& result) {
        const RuleComponentValue& path =
            result.outputs.at(QStringLiteral("action.capture-screen-or-window.file-path"));
        return QImage(*path.asString());
    }
};

TEST_F(CaptureActionsSystemTest, ScreenAreaAndWindowCapturesArePNGsOfWhatTheDesktopShows) {
    const ScreenInfo screen = screens.screens()->first();
    PaintedWindow orange(QRect(100, 100, 200, 150), qRgb(0xFF, 0x80, 0x00), false);
    PaintedWindow blue(QRect(600, 300, 320, 240), qRgb(0x00, 0x40, 0xFF), true);
    ASSERT_TRUE(test::detail::spinUntil([&] { return orange.viewable() && blue.viewable(); }, 5000ms));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            const auto shown = windows.onScreenWindows();
            return std::any_of(shown.begin(), shown.end(),
                               [&](const OnScreenWindow& window) { return window.number == blue.id(); });
        },
        5000ms));

    RuleCaptureTarget full;
    full.screenIdentifier = screen.id;
    const QImage whole = written(test::runTask(handler.execute(contextOf(full))));
    EXPECT_EQ(whole.size(), screen.geometry.size());
    EXPECT_EQ(whole.pixel(150, 150), qRgb(0xFF, 0x80, 0x00));

    RuleCaptureTarget area = full;
    area.screenMode = RuleCaptureScreenMode::specifiedArea;
    area.positionMode = RuleRegionPositionMode::coordinates;
    area.sizeMode = RuleRegionSizeMode::fixed;
    area.x = 120;
    area.y = 110;
    area.width = 50;
    area.height = 40;
    const RuleActionExecutionResult areaResult = test::runTask(handler.execute(contextOf(area)));
    const QImage part = written(areaResult);
    EXPECT_EQ(part.size(), QSize(50, 40));
    EXPECT_EQ(part.pixel(0, 0), qRgb(0xFF, 0x80, 0x00));
    EXPECT_EQ(part.pixel(49, 39), qRgb(0xFF, 0x80, 0x00));
    EXPECT_EQ(areaResult.logDetails.at(QStringLiteral("api")),
              RuleLoggerLoggedValue::string(QStringLiteral("GetImage")));

    RuleCaptureTarget window;
    window.kind = RuleSpatialTargetKind::window;
    const RuleActionExecutionResult windowResult =
        test::runTask(handler.execute(contextOf(window, blue.id())));
    const QImage framed = written(windowResult);
    QRect frame;
    for (const OnScreenWindow& shown : windows.onScreenWindows()) {
        if (shown.number == blue.id()) {
            frame = shown.bounds.toAlignedRect();
        }
    }
    // The frame holds the window manager's decoration around the painted window.
    EXPECT_EQ(framed.size(), frame.size());
    EXPECT_GE(framed.width(), 320);
    EXPECT_EQ(framed.pixel(framed.width() / 2, framed.height() / 2), qRgb(0x00, 0x40, 0xFF));
    EXPECT_EQ(windowResult.logDetails.at(QStringLiteral("target")),
              RuleLoggerLoggedValue::string(QStringLiteral("window:") + QString::number(blue.id())));
    EXPECT_EQ(
        QFile(
            *windowResult.outputs.at(QStringLiteral("action.capture-screen-or-window.file-path")).asString())
                .permissions() &
            (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
}

TEST_F(CaptureActionsSystemTest, TheColourUnderThePointerIsThePaintedOne) {
    PaintedWindow orange(QRect(400, 500, 100, 100), qRgb(0xFF, 0x80, 0x00), false);
    ASSERT_TRUE(test::detail::spinUntil([&] { return orange.viewable(); }, 5000ms));
    XTestInputInjector input;
    {
        auto session = test::runTask(input.openSession());
        test::runTask(session->post({{.type = InputEvent::Type::mouseMoved, .location = QPointF(450, 550)}}));
    }
    GetColorAtCursorActionHandler colour{input, screens, capture};
    RuleActionContext context{.catalog = catalog};
    context.configuration = RuleTypedConfiguration{
        {{QStringLiteral("format"), RuleComponentValue::string(QStringLiteral("hex"))}}};
    const RuleActionExecutionResult result = test::runTask(colour.execute(context));
    EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-color-at-cursor.value")),
              RuleComponentValue::string(QStringLiteral("#FF8000")));
}

TEST_F(CaptureActionsSystemTest, RecognisesPrintedTextAndFreesTheEngineOnceIdle) {
    const QImage image = test::printedTextImage(QStringLiteral("HELLO MIVO 42"));
    const QString path = cache.filePath(QStringLiteral("text.png"));
    ASSERT_TRUE(image.save(path));
    SimulatedClock idleClock;
    TesseractTextRecognizer recognizer(idleClock);
    OCRImageActionHandler ocr{recognizer};
    RuleImageSourceConfiguration source;
    source.path = path;
    RuleActionContext context{.catalog = catalog};
    context.configuration =
        RuleTypedConfiguration{{{QStringLiteral("sourceImage"), source.componentValue()}}};
    const auto recognise = [&] {
        const RuleActionExecutionResult result = test::runTask(ocr.execute(context), 60s);
        const QString text = *result.outputs.at(QStringLiteral("action.ocr-image.text")).asString();
        EXPECT_TRUE(text.contains(QStringLiteral("HELLO MIVO 42"))) << text.toStdString();
        EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
                  RuleLoggerLoggedValue::string(QStringLiteral("TessBaseAPI::Recognize")));
    };
    recognise();
    EXPECT_TRUE(recognizer.holdsEngine());
    // Each recognition starts the idle delay again.
    idleClock.advance(TesseractTextRecognizer::kIdleRelease - 1s);
    recognise();
    idleClock.advance(TesseractTextRecognizer::kIdleRelease - 1s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recognizer.holdsEngine());
    idleClock.advance(1s);
    EXPECT_TRUE(test::detail::spinUntil([&] { return !recognizer.holdsEngine(); }, 10000ms));
    // A recognition after the release loads the engine again.
    recognise();
    EXPECT_TRUE(recognizer.holdsEngine());
}

} // namespace
} // namespace mivo
