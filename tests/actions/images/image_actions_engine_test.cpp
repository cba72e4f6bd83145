#include "../input/input_action_test_support.h"
#include "actions/action_handlers.h"
#include "actions/images/capture_actions.h"
#include "actions/images/image_editing_actions.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_registry.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "support/rule_node_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using test::codedErrorOf;
using test::runTask;

class ImageActionsTest : public ::testing::Test {
protected:
    SimulatedPlatform sim;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(sim.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        sim.clock};
    QTemporaryDir temporary;
    QString cacheFolder = temporary.filePath(QStringLiteral("Mivo/Screenshots"));
    SimulatedScreenRegionCaptureController regions;
    RuleScreenCaptureServices services{sim.screenCapture, sim.screens, sim.windowSystem, regions};
    RuleImageCacheLocation cache{cacheFolder, &sim.clock,
                                 temporary.filePath(QStringLiteral("Mivo/Temporaries"))};

    void SetUp() override {
        sim.screens.setScreens({{QStringLiteral("screen"), QRect(0, 0, 1512, 982), true}});
        QImage desktop(1512, 982, QImage::Format_RGB32);
        desktop.fill(Qt::white);
        for (int y = 100; y < 200; ++y) {
            for (int x = 100; x < 300; ++x) {
                desktop.setPixel(x, y, qRgb(0xFF, 0x80, 0x00));
            }
        }
        sim.screenCapture.setDesktop(desktop);
    }

    /// A context whose rule holds `key` as its one action; the focused window's value is `window`.
    RuleActionContext contextOf(const QString& key, RuleComponentValue::Dictionary values,
                                std::optional<RuleComponentValue> window = std::nullopt) const {
        RuleComponentInstance instance{QUuid::createUuid(), RuleComponentKey(key),
                                       RuleComponentConfiguration{values}};
        RuleActionContext context = test::inputActionContext(catalog, values);
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        context.commonVariableResolver.valueProvider = [window](const QString&, const QDateTime&) {
            return window;
        };
        return context;
    }

    RuleActionContext captureContext(const RuleCaptureTarget& target,
                                     std::optional<RuleComponentValue> window = std::nullopt) const {
        return contextOf(QStringLiteral("action.image.capture-screen-or-window"),
                         {{QStringLiteral("captureTarget"), target.componentValue()}}, std::move(window));
    }

    QString imageFile(const QString& name, QSize size) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        const QString path = temporary.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    static RuleComponentValue source(const QString& path) {
        RuleImageSourceConfiguration configuration;
        configuration.path = path;
        return configuration.componentValue();
    }

    static RuleCaptureTarget screenTarget(std::optional<QString> identifier) {
        RuleCaptureTarget target;
        target.screenIdentifier = std::move(identifier);
        return target;
    }

    QStringList cacheFiles() const { return QDir(cacheFolder).entryList(QDir::Files); }
};

TEST_F(ImageActionsTest, ScreensAreMatchedByTheirIdAndAGoneOrUnnamedOneIsUnavailable) {
    CaptureScreenOrWindowActionHandler capture{services, cache};
    const RuleActionExecutionResult result =
        test::runTask(capture.execute(captureContext(screenTarget(u"screen"_qs))));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("target")),
              V::string(QStringLiteral("screen:screen:full")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("pixelWidth")), V::integer(1512));

    struct Case {
        std::optional<QString> identifier;
        QString screenID;
    };
    // An empty id is incomplete before anything is captured.
    for (const Case& c : {Case{u"abc"_qs, u"abc"_qs}, Case{u"SIM-1"_qs, u"SIM-1"_qs}}) {
        const auto error = runTask(codedErrorOf(capture.execute(captureContext(screenTarget(c.identifier)))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QStringLiteral("capture_screen_unavailable"));
        EXPECT_EQ(error->details.at(QStringLiteral("screenID")), V::string(c.screenID));
        EXPECT_EQ(error->details.at(QStringLiteral("api")), V::string(QStringLiteral("SCShareableContent")));
    }
    const auto empty = runTask(codedErrorOf(capture.execute(captureContext(screenTarget(QString())))));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->code, QStringLiteral("action_missing_parameter"));
}

TEST_F(ImageActionsTest, AnAreaMustFitTheScreenAndIsNamedByItsRectangle) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CaptureScreenOrWindowActionHandler capture{services, cache};
    RuleCaptureTarget area = screenTarget(u"screen"_qs);
    area.screenMode = RuleCaptureScreenMode::specifiedArea;
    area.positionMode = RuleRegionPositionMode::coordinates;
    area.sizeMode = RuleRegionSizeMode::fixed;
    area.x = 100;
    area.y = 50;
    area.width = 2000;
    area.height = 300;
    const auto outside = runTask(codedErrorOf(capture.execute(captureContext(area))));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->code, QStringLiteral("capture_coordinates_outside_screen"));
    EXPECT_EQ(
        outside->message,
        QStringLiteral("The requested capture region X 100, Y 50, width 2,000 pt, height 300 pt does not fit "
                       "inside the selected screen (1,512 × 982 pt). Reduce the size or move the coordinates "
                       "inside the screen."));
    EXPECT_EQ(outside->details.at(QStringLiteral("requestedRect")),
              V::string(QStringLiteral("{{100, 50}, {2000, 300}}")));

    area.width = 200;
    area.height = 100;
    const RuleActionExecutionResult result = test::runTask(capture.execute(captureContext(area)));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("target")),
              V::string(QStringLiteral(
                  "screen:screen:rect:100.0,50.0,200.0,100.0:position:coordinates:size:fixed")));
    const QImage written(
        *result.outputs.at(QStringLiteral("action.capture-screen-or-window.file-path")).asString());
    EXPECT_EQ(written.size(), QSize(200, 100));
    EXPECT_EQ(written.pixel(0, 50), qRgb(0xFF, 0x80, 0x00));
    EXPECT_EQ(written.pixel(0, 49), qRgb(0xFF, 0xFF, 0xFF));
}

TEST_F(ImageActionsTest, WindowsAreTakenFromTheVariableAndMustBeOnScreen) {
    CaptureScreenOrWindowActionHandler capture{services, cache};
    RuleCaptureTarget window;
    window.kind = RuleSpatialTargetKind::window;
    const auto windowValue = [](RuleComponentValue id) {
        return RuleComponentValue::dictionary({{QStringLiteral("windowID"), std::move(id)}});
    };
    sim.windowSystem.setWindows({{.id = 42, .title = {}, .frame = QRect(100, 100, 200, 100)},
                                 {.id = 43, .title = {}, .frame = QRect(0, 0, 50, 50), .minimized = true}});
    const RuleActionExecutionResult result = test::runTask(
        capture.execute(captureContext(window, windowValue(RuleComponentValue::string(u"42"_qs)))));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("target")), V::string(QStringLiteral("window:42")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("pixelWidth")), V::integer(200));

    const auto minimised = runTask(codedErrorOf(
        capture.execute(captureContext(window, windowValue(RuleComponentValue::string(u"43"_qs))))));
    ASSERT_TRUE(minimised);
    EXPECT_EQ(minimised->code, QStringLiteral("capture_window_unavailable"));
    EXPECT_EQ(minimised->details.at(QStringLiteral("windowID")), V::string(QStringLiteral("43")));

    for (const std::optional<RuleComponentValue>& value :
         {std::optional(windowValue(RuleComponentValue::integer(42))),
          std::optional(RuleComponentValue::dictionary({})), std::optional<RuleComponentValue>()}) {
        const auto error = runTask(codedErrorOf(capture.execute(captureContext(window, value))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QStringLiteral("capture_window_variable_unavailable"));
        EXPECT_EQ(error->details.at(QStringLiteral("apiCalled")), V::boolean(false));
    }
}

TEST_F(ImageActionsTest, ARegionChosenOnRunCarriesItsPurposeAndACancelPassesUnchanged) {
    CaptureScreenOrWindowActionHandler capture{services, cache};
    OCRScreenActionHandler ocr{services, sim.textRecognizer};
    RuleCaptureTarget onRun;
    onRun.kind = RuleSpatialTargetKind::window;
    onRun.screenMode = RuleCaptureScreenMode::captureOnRun;
    const auto cancelled = runTask(codedErrorOf(capture.execute(captureContext(onRun))));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->code, CancellationError().code());

    regions.setSelection(RuleScreenRegionSelection{u"screen"_qs, 0, 0, 1, 1, std::nullopt});
    const auto imageless = runTask(codedErrorOf(capture.execute(captureContext(onRun))));
    ASSERT_TRUE(imageless);
    EXPECT_EQ(imageless->message,
              QStringLiteral("ScreenCaptureKit failed: The frozen capture image was unavailable."));
    EXPECT_EQ(imageless->details.at(QStringLiteral("underlyingErrorDomain")),
              V::string(QStringLiteral("Mivo.Capture")));
    EXPECT_EQ(imageless->details.at(QStringLiteral("underlyingErrorCode")), V::integer(-1));

    QImage frozen(30, 20, QImage::Format_RGB32);
    frozen.fill(Qt::black);
    regions.setSelection(RuleScreenRegionSelection{u"screen"_qs, 0, 0, 30, 20, frozen});
    sim.textRecognizer.setLines({u"A"_qs, u"B"_qs, u"C"_qs});
    const RuleActionExecutionResult read =
        test::runTask(ocr.execute(contextOf(QStringLiteral("action.image.recognize-text-on-screen"),
                                            {{QStringLiteral("captureTarget"), onRun.componentValue()}})));
    EXPECT_EQ(read.outputs.at(QStringLiteral("action.ocr-screen.text")),
              RuleComponentValue::string(u"A\nB\nC"_qs));
    EXPECT_EQ(read.logDetails.at(QStringLiteral("source")),
              V::string(QStringLiteral("screen:screen:captured-area")));
    EXPECT_EQ(read.logDetails.at(QStringLiteral("recognizedLineCount")), V::integer(3));
    EXPECT_EQ(regions.purposes(),
              (QList<RuleScreenRegionCapturePurpose>{RuleScreenRegionCapturePurpose::screenshot,
                                                     RuleScreenRegionCapturePurpose::screenshot,
                                                     RuleScreenRegionCapturePurpose::ocr}));
    EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(ImageActionsTest, RecognitionCountsLinesAndBytesAndReportsTheEngineFailure) {
    OCRImageActionHandler ocr{sim.textRecognizer};
    const RuleActionContext context =
        contextOf(QStringLiteral("action.image.recognize-text-in-image"),
                  {{QStringLiteral("sourceImage"), source(imageFile(u"a.png"_qs, {8, 8}))}});
    struct Case {
        QStringList lines;
        qint64 lineCount;
        qint64 bytes;
    };
    for (const Case& c :
         {Case{{}, 0, 0}, Case{{u"two\nlines"_qs, u"x"_qs}, 3, 11}, Case{{u"中文é"_qs}, 1, 8}}) {
        sim.textRecognizer.setLines(c.lines);
        const RuleActionExecutionResult result = test::runTask(ocr.execute(context));
        EXPECT_EQ(result.outputs.at(QStringLiteral("action.ocr-image.text")),
                  RuleComponentValue::string(c.lines.join(u'\n')));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("recognizedLineCount")), V::integer(c.lineCount));
        EXPECT_EQ(result.logDetails.at(QStringLiteral("recognizedUTF8ByteLength")), V::integer(c.bytes));
        EXPECT_EQ(result.outcome.reason().code, QStringLiteral("ocr_completed"));
    }
    sim.textRecognizer.setFailure(
        TextRecognitionFailure(u"Tesseract"_qs, -3, u"The image could not be recognised."_qs));
    const auto failed = runTask(codedErrorOf(ocr.execute(context)));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, QStringLiteral("ocr_failed"));
    EXPECT_EQ(failed->message, QStringLiteral("OCR could not process the selected image."));
    EXPECT_EQ(failed->details.at(QStringLiteral("errorDomain")), V::string(QStringLiteral("Tesseract")));
    EXPECT_EQ(failed->details.at(QStringLiteral("errorNumber")), V::integer(-3));
}

TEST_F(ImageActionsTest, TheColourUnderThePointerIsFormattedAndItsFailuresNamed) {
    GetColorAtCursorActionHandler colour{sim.input, sim.screens, sim.screenCapture};
    const auto run = [&](const char* format) {
        return colour.execute(
            contextOf(QStringLiteral("action.image.get-color-under-pointer"),
                      {{QStringLiteral("format"), RuleComponentValue::string(QString::fromUtf8(format))}}));
    };
    sim.input.setPointer(QPointF(100.7, 150.2));
    const RuleActionExecutionResult hex = test::runTask(run("hex"));
    EXPECT_EQ(hex.outputs.at(QStringLiteral("action.get-color-at-cursor.value")),
              RuleComponentValue::string(u"#FF8000"_qs));
    EXPECT_EQ(hex.logDetails.at(QStringLiteral("request")),
              V::object({{QStringLiteral("format"), V::string(QStringLiteral("hex"))},
                         {QStringLiteral("location"), V::string(QStringLiteral("100,150"))}}));
    sim.input.setPointer(QPointF(5, 5));
    EXPECT_EQ(test::runTask(run("rgb")).outputs.at(QStringLiteral("action.get-color-at-cursor.value")),
              RuleComponentValue::string(u"rgb(255, 255, 255)"_qs));
    EXPECT_EQ(formatCursorColor(0.5, 0.498, 0, true), QStringLiteral("#807F00"));

    const auto codeOf = [&](const char* format) {
        const auto error = runTask(codedErrorOf(run(format)));
        return error ? error->code : QString();
    };
    EXPECT_EQ(codeOf("HEX"), QStringLiteral("action_missing_parameter"));
    sim.input.setPointer(QPointF(5000, 5));
    EXPECT_EQ(codeOf("hex"), QStringLiteral("cursor_display_unavailable"));
    sim.input.setPointer(std::nullopt);
    EXPECT_EQ(codeOf("hex"), QStringLiteral("cursor_location_unavailable"));
    sim.input.setPointer(QPointF(5, 5));
    sim.screenCapture.setFailure(
        ScreenCaptureError(u"X11"_qs, 8, u"The display refused to give its pixels."_qs));
    const auto failed = runTask(codedErrorOf(run("hex")));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message,
              QStringLiteral("ScreenCaptureKit failed: The display refused to give its pixels."));
    EXPECT_EQ(failed->details.at(QStringLiteral("underlyingErrorCode")), V::integer(8));
    EXPECT_EQ(failed->details.at(QStringLiteral("apiCalled")), V::boolean(false));
}

TEST_F(ImageActionsTest, CropAndResizeFollowTheirRoundingAndBounds) {
    CropImageActionHandler crop{cache};
    ResizeImageActionHandler resize{cache};
    const auto cropOf = [&](const QString& path, RuleRegionPositionConfiguration position,
                            RuleRegionSizeConfiguration size) {
        return crop.execute(contextOf(QStringLiteral("action.image.crop"),
                                      {{QStringLiteral("sourceImage"), source(path)},
                                       {QStringLiteral("cropPosition"), position.componentValue()},
                                       {QStringLiteral("cropSize"), size.componentValue()}}));
    };
    const QString wide = imageFile(u"wide.png"_qs, {101, 100});
    const RuleActionExecutionResult centred =
        test::runTask(cropOf(wide, {}, {RuleRegionSizeMode::percentage, 50.0, 50.0, std::nullopt}));
    EXPECT_EQ(centred.logDetails.at(QStringLiteral("cropX")), V::integer(25));
    EXPECT_EQ(centred.logDetails.at(QStringLiteral("outputWidth")), V::integer(51));
    EXPECT_EQ(centred.logDetails.at(QStringLiteral("outputHeight")), V::integer(50));

    const QString square = imageFile(u"square.png"_qs, {100, 100});
    const auto outside = runTask(
        codedErrorOf(cropOf(square, {}, {RuleRegionSizeMode::percentage, 150.0, 150.0, std::nullopt})));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->message,
              QStringLiteral("Crop area X -25, Y -25, width 150 px, height 150 px is outside the "
                             "100 × 100 px source image. Reduce the crop size or move the starting "
                             "coordinates inside the image."));
    const RuleActionExecutionResult fraction =
        test::runTask(cropOf(square, {RuleRegionPositionMode::coordinates, 10.7, 0.0, std::nullopt},
                             {RuleRegionSizeMode::fixed, 20.5, 10.0, std::nullopt}));
    EXPECT_EQ(fraction.logDetails.at(QStringLiteral("cropX")), V::integer(10));
    EXPECT_EQ(fraction.logDetails.at(QStringLiteral("configuredX")), V::number(10.7));
    EXPECT_EQ(fraction.logDetails.at(QStringLiteral("outputWidth")), V::integer(21));
    const auto noSize = runTask(codedErrorOf(crop.execute(
        contextOf(QStringLiteral("action.image.crop"), {{QStringLiteral("sourceImage"), source(square)}}))));
    ASSERT_TRUE(noSize);
    EXPECT_EQ(noSize->code, QStringLiteral("image_configuration_invalid"));

    const auto resizeOf = [&](const QString& path, RuleComponentValue::Dictionary settings) {
        return resize.execute(
            contextOf(QStringLiteral("action.image.resize"),
                      {{QStringLiteral("sourceImage"), source(path)},
                       {QStringLiteral("resize"), RuleComponentValue::dictionary(std::move(settings))}}));
    };
    const QString large = imageFile(u"large.jpg"_qs, {4000, 3000});
    const RuleActionExecutionResult fitted = test::runTask(resizeOf(large, {}), std::chrono::seconds(20));
    EXPECT_EQ(fitted.logDetails.at(QStringLiteral("outputWidth")), V::integer(1440));
    EXPECT_EQ(fitted.logDetails.at(QStringLiteral("outputHeight")), V::integer(1080));
    EXPECT_EQ(fitted.logDetails.at(QStringLiteral("outputFormat")), V::string(QStringLiteral("jpg")));
    const QString small = imageFile(u"small.png"_qs, {50, 50});
    const RuleActionExecutionResult tiny = test::runTask(
        resizeOf(small, {{QStringLiteral("resizeMode"), RuleComponentValue::string(u"percentage"_qs)},
                         {QStringLiteral("scale"), RuleComponentValue::integer(1)}}));
    EXPECT_EQ(tiny.logDetails.at(QStringLiteral("outputWidth")), V::integer(1));
    const auto zero = runTask(codedErrorOf(
        resizeOf(small, {{QStringLiteral("resizeMode"), RuleComponentValue::string(u"percentage"_qs)},
                         {QStringLiteral("scale"), RuleComponentValue::integer(0)}})));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->code, QStringLiteral("image_configuration_invalid"));
    EXPECT_THROW(
        test::runTask(resizeOf(small, {{QStringLiteral("maximumWidth"), RuleComponentValue::number(12.5)}})),
        RuleNumericValueResolutionError);
    // No writer makes GIFs here: the smallest one, written out.
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                                         0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                         0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    const QString gif = temporary.filePath(u"still.gif"_qs);
    QFile gifFile(gif);
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
    gifFile.write(reinterpret_cast<const char*>(kGif), sizeof(kGif));
    gifFile.close();
    const auto unsupported = runTask(codedErrorOf(resizeOf(gif, {})));
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported->code, QStringLiteral("image_format_unsupported"));
}

TEST_F(ImageActionsTest, ConversionsChooseTheirFormatAndTheCacheIsPrivate) {
    ConvertImageActionHandler convert{cache};
    const QString path = imageFile(u"picture.png"_qs, {12, 8});
    const auto convertTo = [&](std::optional<const char*> format) {
        RuleComponentValue::Dictionary values{{QStringLiteral("sourceImage"), source(path)}};
        if (format) {
            values.emplace(
                QStringLiteral("conversion"),
                RuleComponentValue::dictionary(
                    {{QStringLiteral("format"), RuleComponentValue::string(QString::fromUtf8(*format))}}));
        }
        return convert.execute(contextOf(QStringLiteral("action.image.convert"), values));
    };
    const mode_t previous = ::umask(022);
    const RuleActionExecutionResult png = test::runTask(convertTo(std::nullopt));
    ::umask(previous);
    const QString written = *png.outputs.at(QStringLiteral("action.convert-image.file-path")).asString();
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("Converted-Image-")));
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(cacheFolder), 0700U);
    EXPECT_EQ(modeOf(written), 0600U);

    const RuleActionExecutionResult jpeg = test::runTask(convertTo("jpeg"));
    EXPECT_TRUE(
        jpeg.outputs.at(QStringLiteral("action.convert-image.file-path")).asString()->endsWith(u".jpg"));
    EXPECT_EQ(jpeg.logDetails.at(QStringLiteral("outputFormat")), V::string(QStringLiteral("jpeg")));
    // HEIC through libheif: a real HEIC file of the same size.
    const RuleActionExecutionResult heic = test::runTask(convertTo("heic"));
    const QString heicPath = *heic.outputs.at(QStringLiteral("action.convert-image.file-path")).asString();
    EXPECT_TRUE(heicPath.endsWith(u".heic"));
    EXPECT_EQ(heic.logDetails.at(QStringLiteral("outputFormat")), V::string(QStringLiteral("heic")));
    const RuleResolvedImage heicRead = readImageFile(heicPath);
    EXPECT_EQ(heicRead.typeIdentifier, QStringLiteral("public.heic"));
    EXPECT_EQ(heicRead.image.size(), QSize(12, 8));
    const auto gif = runTask(codedErrorOf(convertTo("gif")));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->code, QStringLiteral("image_configuration_invalid"));

    // A run cancelled while its file is written keeps nothing: the writer finds the
    // cancellation when the write is done.
    CancellationSource cancelling;
    cancelling.cancel();
    const qsizetype before = cacheFiles().size();
    EXPECT_THROW(test::runTask(writeImageToCache(
                     QImage(path), u"public.png"_qs, u"png"_qs, u"Converted-Image"_qs, {}, cacheFolder,
                     cache.temporaryRecords, sim.clock.now(), cancelling.token())),
                 CancellationError);
    EXPECT_EQ(cacheFiles().size(), before);
}

TEST_F(ImageActionsTest, ADamagedHeicFailsItsActionAsUnreadableAndMivoGoesOn) {
    // libheif 1.15 fails an assertion on this file (an abort of the process that decodes it):
    // Convert, Resize and Recognize Text each fail as unreadable, and the next HEIC still reads.
    const QString damaged = QStringLiteral(MIVO_TEST_FIXTURES "/images/grid-of-an-identity-of-metadata.heic");
    ASSERT_TRUE(QFileInfo(damaged).isFile());
    ConvertImageActionHandler convert{cache};
    ResizeImageActionHandler resize{cache};
    OCRImageActionHandler recognize{sim.textRecognizer};
    const auto sourceOnly = [&](const char* key) {
        return contextOf(QString::fromLatin1(key), {{QStringLiteral("sourceImage"), source(damaged)}});
    };
    const RuleComponentValue toHeic = RuleComponentValue::dictionary(
        {{QStringLiteral("format"), RuleComponentValue::string(QStringLiteral("heic"))}});
    std::vector<QCoro::Task<RuleActionExecutionResult>> runs;
    runs.push_back(convert.execute(
        contextOf(QStringLiteral("action.image.convert"), {{QStringLiteral("sourceImage"), source(damaged)},
                                                           {QStringLiteral("conversion"), toHeic}})));
    runs.push_back(resize.execute(sourceOnly("action.image.resize")));
    runs.push_back(recognize.execute(sourceOnly("action.image.recognize-text-in-image")));
    for (QCoro::Task<RuleActionExecutionResult>& run : runs) {
        const auto error = runTask(codedErrorOf(std::move(run)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QStringLiteral("image_source_unreadable"));
        EXPECT_EQ(error->message,
                  QStringLiteral("The selected source does not contain a readable image file."));
    }
    EXPECT_TRUE(cacheFiles().isEmpty());

    const RuleActionExecutionResult converted = runTask(
        convert.execute(contextOf(QStringLiteral("action.image.convert"),
                                  {{QStringLiteral("sourceImage"), source(imageFile(u"ok.png"_qs, {12, 8}))},
                                   {QStringLiteral("conversion"), toHeic}})));
    const QString heic = *converted.outputs.at(QStringLiteral("action.convert-image.file-path")).asString();
    const RuleActionExecutionResult resized = runTask(resize.execute(
        contextOf(QStringLiteral("action.image.resize"), {{QStringLiteral("sourceImage"), source(heic)}})));
    EXPECT_EQ(resized.logDetails.at(QStringLiteral("outputFormat")), V::string(QStringLiteral("heic")));
    EXPECT_EQ(readImageFile(heic).image.size(), QSize(12, 8));
}

TEST_F(ImageActionsTest, AConversionWithoutAFormatPassesTheChecksAndWritesAPng) {
    // Through the checks every action passes before it runs: an empty dictionary is PNG, not a
    // missing parameter.
    const RuleActionRegistry registry({std::make_shared<ConvertImageActionHandler>(cache)}, catalog, {}, {});
    const QString path = imageFile(u"picture.png"_qs, {12, 8});
    for (const auto& conversion :
         {RuleComponentValue::dictionary({}),
          RuleComponentValue::dictionary({{u"quality"_qs, RuleComponentValue::number(0.5)}})}) {
        const RuleComponentValue::Dictionary values{{u"sourceImage"_qs, source(path)},
                                                    {u"conversion"_qs, conversion}};
        RuleActionContext context = contextOf(u"action.image.convert"_qs, values);
        const RuleComponentInstance instance{context.action.id, RuleComponentKey(u"action.image.convert"_qs),
                                             RuleComponentConfiguration{values}};
        context.configuration = test::runTask(registry.prepareAction(instance, context.rule));
        const RuleActionExecutionResult result =
            test::runTask(registry.handler(instance.key)->execute(std::move(context)));
        const QString written = *result.outputs.at(u"action.convert-image.file-path"_qs).asString();
        EXPECT_TRUE(written.endsWith(u".png")) << written.toStdString();
        EXPECT_EQ(QImage(written).size(), QSize(12, 8));
        EXPECT_EQ(result.logDetails.at(u"outputFormat"_qs), V::string(u"png"_qs));
    }
}

TEST_F(ImageActionsTest, TheCompositionRegistersEveryImageAction) {
    const auto handlers = makeActionHandlers(sim.platform);
    QStringList keys;
    for (const auto& handler : handlers) {
        keys.append(handler->componentKey().rawValue());
    }
    for (const char* key : {"action.clipboard.set", "action.clipboard.set-image", "action.text.get-selected",
                            "action.image.get-color-under-pointer", "action.image.capture-screen-or-window",
                            "action.image.recognize-text-in-image", "action.image.recognize-text-on-screen",
                            "action.image.convert", "action.image.crop", "action.image.resize"}) {
        EXPECT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    }
}

} // namespace
} // namespace mivo
