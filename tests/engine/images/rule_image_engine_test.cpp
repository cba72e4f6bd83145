#include "../actions/action_test_fixture.h"
#include "engine/images/rule_image_output.h"
#include "engine/images/rule_image_source_resolution.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;
using Case = RuleImageActionError::Case;

/// Writes an 8-bit RGBA PNG of the given size, all transparent black, or with a pixel chunk that
/// cannot be inflated when `withPixels` is false (a reader that tried to decode it would fail).
void writePng(const QString& path, quint32 width, quint32 height, bool withPixels) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        file.write(bigEndian(quint32(data.size())) + body +
                   bigEndian(quint32(
                       crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())))));
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5));
    if (withPixels) {
        // Row by row, so the test never holds the raw pixels at once.
        z_stream stream{};
        ASSERT_EQ(deflateInit(&stream, 1), Z_OK);
        const QByteArray row(qsizetype(width) * 4 + 1, '\0');
        QByteArray compressed;
        QByteArray buffer(1 << 16, '\0');
        for (quint32 y = 0; y < height; ++y) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
            stream.avail_in = uInt(row.size());
            const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_out = uInt(buffer.size());
                deflate(&stream, flush);
                compressed.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
            } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
        }
        deflateEnd(&stream);
        chunk("IDAT", compressed);
    } else {
        chunk("IDAT", "not deflated");
    }
    chunk("IEND", {});
}

QImage sampleImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256, 255));
        }
    }
    return image;
}

Case failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuleImageActionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no image error";
    return Case::invalidConfiguration;
}

class ImageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ActionRuleFixture fixture;

    QString file(const QString& name) const { return dir.filePath(name); }

    void touch(const QString& name, const QDateTime& modified = {}) {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        out.close();
        if (modified.isValid()) {
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            ASSERT_TRUE(out.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }

    RuleResolvedImagePath chooseIn(const QString& folder, RuleImageFolderSelection selection,
                                   RuleImageFolderType type = RuleImageFolderType::any,
                                   std::optional<QString> nameFilter = std::nullopt) {
        RuleImageSourceConfiguration configuration;
        configuration.source = RuleImageSourceKind::folder;
        configuration.folderPath = folder;
        configuration.selection = selection;
        configuration.type = type;
        if (nameFilter) {
            configuration.nameFilter = {RuleImageFolderFilterSource::customText, *nameFilter, std::nullopt,
                                        true};
        }
        return runTask(resolveImageSourceURLs(configuration, fixture.context()));
    }
    QString chosenName(const QString& folder, RuleImageFolderSelection selection,
                       RuleImageFolderType type = RuleImageFolderType::any,
                       std::optional<QString> nameFilter = std::nullopt) {
        return QFileInfo(chooseIn(folder, selection, type, nameFilter).path).fileName();
    }
};

TEST_F(ImageTest, SizeLimitsAreCheckedFromTheHeaderBeforeDecoding) {
    struct Case_ {
        qint64 width, height;
        bool within;
    };
    const Case_ limits[] = {{32768, 3051, true}, {32768, 3052, false}, {0, 10, false},
                            {40000, 1, false},   {1, 1, true},         {10000, 10000, true}};
    for (const Case_& c : limits) {
        EXPECT_EQ(imageSizeIsWithinLimits(c.width, c.height), c.within) << c.width << "x" << c.height;
    }
    // Only a header: decoding would fail as unreadable, so "too large" proves nothing was decoded.
    writePng(file("huge.png"), 32768, 3052, false);
    EXPECT_EQ(failureOf([&] { readImageFile(file("huge.png")); }), Case::imageTooLarge);
    writePng(file("wide.png"), 40000, 1, false);
    EXPECT_EQ(failureOf([&] { readImageFile(file("wide.png")); }), Case::imageTooLarge);

    // The largest image the limits allow decodes, beyond Qt's default allocation limit.
    writePng(file("largest.png"), 32768, 3051, true);
    const RuleResolvedImage largest = readImageFile(file("largest.png"));
    EXPECT_EQ(largest.image.size(), QSize(32768, 3051));
    EXPECT_EQ(largest.typeIdentifier, QStringLiteral("public.png"));
}

TEST_F(ImageTest, ResizingRoundsHalvesAwayFromZeroAndStaysWithinLimits) {
    struct Resize {
        RuleImageResizeMode mode;
        qint64 maximumWidth, maximumHeight, scale;
        QSize source;
        std::optional<QSize> result; // none: too large
    };
    using M = RuleImageResizeMode;
    const Resize cases[] = {
        {M::fitWithin, 1920, 1080, 0, {4000, 3000}, QSize(1440, 1080)},
        {M::fitWithin, 1920, 1080, 0, {800, 600}, QSize(800, 600)}, // never enlarged
        {M::percentage, 0, 0, 50, {1001, 3}, QSize(501, 2)},
        {M::percentage, 0, 0, 0, {40, 30}, QSize(1, 1)},
        {M::percentage, 0, 0, 1000, {4000, 3000}, std::nullopt},
        {M::percentage, 0, 0, 200, {20000, 10}, std::nullopt}, // a side past 32,768
    };
    for (const Resize& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source.width() << "x" << c.source.height() << " scale " << c.scale);
        const QImage source(c.source, QImage::Format_ARGB32);
        if (!c.result) {
            EXPECT_EQ(failureOf([&] {
                          resizeImageBitmap(source, c.mode, c.maximumWidth, c.maximumHeight, c.scale);
                      }),
                      Case::imageTooLarge);
            continue;
        }
        const QImage resized = resizeImageBitmap(source, c.mode, c.maximumWidth, c.maximumHeight, c.scale);
        EXPECT_EQ(resized.size(), *c.result);
        if (*c.result == c.source) {
            EXPECT_EQ(resized.cacheKey(), source.cacheKey()); // the same image, not a copy
        } else {
            EXPECT_EQ(resized.format(), QImage::Format_ARGB32_Premultiplied);
        }
    }
}

TEST_F(ImageTest, AFolderSourceFiltersAndOrdersItsImages) {
    for (const char* name : {"img2.png", "img10.png", "IMG1.png", "notes.txt", ".hidden.png"}) {
        touch(QString::fromLatin1(name));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub.png")));
    EXPECT_EQ(chosenName(dir.path(), RuleImageFolderSelection::first), QStringLiteral("IMG1.png"));
    EXPECT_EQ(chosenName(dir.path(), RuleImageFolderSelection::last), QStringLiteral("img10.png"));

    const RuleResolvedImagePath chosen = chooseIn(dir.path() + u'/', RuleImageFolderSelection::first);
    const RuleLoggerLoggedValue::Object& details = *chosen.sourceDetails.asObject();
    EXPECT_EQ(details.at(QStringLiteral("kind")), RuleLoggerLoggedValue::string(QStringLiteral("folder")));
    EXPECT_EQ(details.at(QStringLiteral("folder")),
              RuleLoggerLoggedValue::string(QFileInfo(dir.path()).fileName()));
    EXPECT_EQ(details.at(QStringLiteral("nameFilter")), RuleLoggerLoggedValue::boolean(false));
    EXPECT_EQ(details.at(QStringLiteral("selection")),
              RuleLoggerLoggedValue::string(QStringLiteral("first")));

    QTemporaryDir types;
    const auto typed = [&](const char* name) {
        QFile out(types.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    };
    for (const char* name : {"photo.JPG", "photo.jpeg", "scan.tif", "monthly report.png"}) {
        typed(name);
    }
    ASSERT_TRUE(QDir(types.path()).mkpath(QStringLiteral("Report")));
    QFile inside(types.filePath(QStringLiteral("Report/image.png")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    EXPECT_EQ(chosenName(types.path(), RuleImageFolderSelection::first, RuleImageFolderType::jpeg),
              QStringLiteral("photo.jpeg"));
    EXPECT_EQ(chosenName(types.path(), RuleImageFolderSelection::last, RuleImageFolderType::jpeg),
              QStringLiteral("photo.JPG"));
    EXPECT_EQ(chosenName(types.path(), RuleImageFolderSelection::first, RuleImageFolderType::any,
                         QStringLiteral(" report ")),
              QStringLiteral("monthly report.png"));

    const auto failure = [&](const QString& folder, RuleImageFolderType type, std::optional<QString> filter) {
        return failureOf([&] { chooseIn(folder, RuleImageFolderSelection::first, type, filter); });
    };
    EXPECT_EQ(failure(types.path(), RuleImageFolderType::tiff, std::nullopt), Case::noMatchingImage);
    EXPECT_EQ(failure(types.path(), RuleImageFolderType::any, QStringLiteral("image")),
              Case::noMatchingImage);
    EXPECT_EQ(failure(types.filePath(QStringLiteral("missing")), RuleImageFolderType::any, std::nullopt),
              Case::folderUnavailable);
    EXPECT_EQ(failure(QStringLiteral("relative/folder"), RuleImageFolderType::any, std::nullopt),
              Case::folderUnavailable);
}

TEST_F(ImageTest, DatesOrderNewestAndOldestWithNamesBreakingTiesAndUnknownDatesLast) {
    const QDateTime early = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    const QDateTime late = early.addSecs(60);
    const auto order = [](QList<RuleImageFolderEntry> entries, RuleImageFolderSelection selection) {
        orderImageFolderEntries(entries, selection);
        QStringList names;
        for (const RuleImageFolderEntry& entry : entries) {
            names.append(entry.name);
        }
        return names.join(u',');
    };
    const QList<RuleImageFolderEntry> entries{{QStringLiteral("b.png"), late},
                                              {QStringLiteral("a.png"), late},
                                              {QStringLiteral("undated.png"), std::nullopt},
                                              {QStringLiteral("c.png"), early}};
    EXPECT_EQ(order(entries, RuleImageFolderSelection::newest),
              QStringLiteral("a.png,b.png,c.png,undated.png"));
    EXPECT_EQ(order(entries, RuleImageFolderSelection::oldest),
              QStringLiteral("undated.png,c.png,a.png,b.png"));

    touch(QStringLiteral("old.png"), early);
    touch(QStringLiteral("new.png"), late);
    EXPECT_EQ(chosenName(dir.path(), RuleImageFolderSelection::newest), QStringLiteral("new.png"));
    EXPECT_EQ(chosenName(dir.path(), RuleImageFolderSelection::oldest), QStringLiteral("old.png"));
}

TEST_F(ImageTest, NumberedNames) {
    struct Numbered {
        const char* name;
        const char* base;
        std::optional<qint64> number;
    };
    const Numbered cases[] = {
        {"Report (2)", "Report", 2},
        {"Report (2) (3)", "Report (2)", 3},
        {"Report (+4)", "Report", 4},
        {"Report (0)", "Report (0)", {}},
        {"Report ()", "Report ()", {}},
        {"Report(2)", "Report(2)", {}},
        {" (2)", " (2)", {}},
        {"Report (x)", "Report (x)", {}},
        {"Report (-1)", "Report (-1)", {}},
        {"Report ( 2)", "Report ( 2)", {}},
        {"Report", "Report", {}},
    };
    for (const Numbered& c : cases) {
        EXPECT_EQ(parseNumberedName(QString::fromUtf8(c.name)),
                  (RuleNumberedName{QString::fromUtf8(c.base), c.number}))
            << c.name;
    }
}

TEST_F(ImageTest, CacheFilesAreNamedUniquelyAndRoundTripThroughTheWriters) {
    const QString cache = dir.filePath(QStringLiteral("Mivo/Screenshots"));
    const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
    static const QRegularExpression name(
        QStringLiteral("^Screenshot-2024-03-05T14-07-09\\.123Z-[0-9A-F]{8}\\.png$"));
    const QImage image = sampleImage(7, 5);
    const QString first =
        writeImageToScreenshotCache(image, QStringLiteral("public.png"), QStringLiteral("png"),
                                    QStringLiteral("Screenshot"), {}, cache, now);
    const QString second =
        writeImageToScreenshotCache(image, QStringLiteral("public.png"), QStringLiteral("png"),
                                    QStringLiteral("Screenshot"), {}, cache, now);
    EXPECT_TRUE(name.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(cache).absolutePath());

    struct RoundTrip {
        const char* type;
        const char* extension;
        bool exact;
    };
    for (const RoundTrip& c :
         {RoundTrip{"public.tiff", "tiff", true}, RoundTrip{"org.webmproject.webp", "webp", false},
          RoundTrip{"public.jpeg", "jpg", false}}) {
        SCOPED_TRACE(c.type);
        const QString written = writeImageToScreenshotCache(
            image, QString::fromLatin1(c.type), QString::fromLatin1(c.extension),
            QStringLiteral("Converted-Image"), {{QStringLiteral("quality"), 100}}, cache, now);
        EXPECT_TRUE(written.endsWith(QString::fromLatin1(c.extension)));
        const RuleResolvedImage read = readImageFile(written);
        EXPECT_EQ(read.typeIdentifier, QString::fromLatin1(c.type));
        EXPECT_EQ(read.image.size(), image.size());
        if (c.exact) {
            EXPECT_EQ(read.image.convertToFormat(QImage::Format_ARGB32), image);
        }
    }

    // No GIF writer exists here: refused, and nothing is left behind.
    const qsizetype before = QDir(cache).entryList(QDir::Files).size();
    EXPECT_EQ(failureOf([&] {
                  writeImageToScreenshotCache(image, QStringLiteral("com.compuserve.gif"),
                                              QStringLiteral("gif"), QStringLiteral("Converted-Image"), {},
                                              cache, now);
              }),
              Case::unsupportedFormat);
    EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), before);

    // A cache folder that cannot be made fails the write.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(failureOf([&] {
                  writeImageToScreenshotCache(image, QStringLiteral("public.png"), QStringLiteral("png"),
                                              QStringLiteral("Screenshot"), {}, blocker.fileName() + "/cache",
                                              now);
              }),
              Case::fileWriteFailed);
}

/// What happened in the cache folder and the records folder, in order, as inotify tells it: "<what>
/// <event>", the image's own name as "image", a ".mivo-write-" temporary as "temporary", a record
/// as "note".
QStringList cacheEvents(int watcher, int cacheWatch, const QString& imageName) {
    QStringList events;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t length = 0; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QString name = QString::fromLocal8Bit(event->name);
            const QString what = event->wd != cacheWatch ? QStringLiteral("note")
                                 : name == imageName     ? QStringLiteral("image")
                                 : name.startsWith(QLatin1String(".mivo-write-"))
                                     ? QStringLiteral("temporary")
                                     : name;
            for (const auto& [mask, text] :
                 {std::pair{IN_CREATE, "created"}, std::pair{IN_CLOSE_WRITE, "written"},
                  std::pair{IN_MOVED_FROM, "moved away"}, std::pair{IN_MOVED_TO, "moved in"},
                  std::pair{IN_DELETE, "removed"}}) {
                if ((event->mask & mask) != 0) {
                    events.append(what + u' ' + QLatin1String(text));
                }
            }
        }
    }
    return events;
}

// A write killed halfway must not leave a partial image under a name of the cache: the image is
// written whole under a hidden temporary, noted for the clean-up after a crash, and renamed.
TEST_F(ImageTest, CacheFilesAreWrittenUnderANotedHiddenTemporaryAndRenamedWhole) {
    const QString cache = dir.filePath(QStringLiteral("Mivo/Screenshots"));
    const QString records = dir.filePath(QStringLiteral("Mivo/Temporaries"));
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(QDir().mkpath(records));
    const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const auto closing = qScopeGuard([watcher] { ::close(watcher); });
    constexpr uint32_t kWatched = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;
    const int cacheWatch = ::inotify_add_watch(watcher, QFile::encodeName(cache).constData(), kWatched);
    ASSERT_GE(cacheWatch, 0);
    ASSERT_GE(::inotify_add_watch(watcher, QFile::encodeName(records).constData(), IN_CREATE | IN_DELETE), 0);

    const QImage image = sampleImage(7, 5);
    const QString written =
        writeImageToScreenshotCache(image, QStringLiteral("public.png"), QStringLiteral("png"),
                                    QStringLiteral("Screenshot"), {}, cache, now, records);
    EXPECT_EQ(cacheEvents(watcher, cacheWatch, QFileInfo(written).fileName()),
              (QStringList{"note created", "temporary created", "temporary written", "temporary moved away",
                           "image moved in", "note removed"}));
    EXPECT_EQ(readImageFile(written).image.size(), image.size());
    EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(written).fileName()});

    // A write that fails halfway (the file size limit, its signal ignored) leaves neither the
    // temporary nor its note. A megabyte of BMP: Qt's PNG writer leaks a row when libpng gives up.
    QImage big(512, 512, QImage::Format_RGB32);
    big.fill(Qt::gray);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64 << 10, limit.rlim_max};
    Case failure = Case::invalidConfiguration;
    {
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        const auto restoring = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, previous);
        });
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        failure = failureOf([&] {
            writeImageToScreenshotCache(big, QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp"),
                                        QStringLiteral("Screenshot"), {}, cache, now, records);
        });
    }
    EXPECT_EQ(failure, Case::fileWriteFailed);
    EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(written).fileName()});
    EXPECT_TRUE(QDir(records).isEmpty());
}

TEST_F(ImageTest, OutputTypesKeepPngJpegHeicAndTiffOnly) {
    using Pair = std::pair<QString, QString>;
    EXPECT_EQ(imageOutputType(QStringLiteral("public.jpeg")), Pair("public.jpeg", "jpg"));
    EXPECT_EQ(imageOutputType(QStringLiteral("public.png")), Pair("public.png", "png"));
    EXPECT_EQ(imageOutputType(QStringLiteral("public.tiff")), Pair("public.tiff", "tiff"));
    EXPECT_EQ(imageOutputType(QStringLiteral("public.heic")), Pair("public.heic", "heic"));
    for (const char* other : {"com.compuserve.gif", "org.webmproject.webp", "no.such.type"}) {
        EXPECT_EQ(failureOf([&] { imageOutputType(QString::fromLatin1(other)); }), Case::unsupportedFormat)
            << other;
    }
}

TEST_F(ImageTest, ErrorsCarryTheirCodesSentencesAndDetails) {
    const RuleImageActionError crop = RuleImageActionError::cropOutsideSource(10, 20, 300, 400, 200, 100);
    EXPECT_EQ(crop.code(), QStringLiteral("image_crop_outside_source"));
    EXPECT_EQ(crop.message(),
              QStringLiteral("Crop area X 10, Y 20, width 300 px, height 400 px is outside the "
                             "200 \u00d7 100 px source image. Reduce the crop size or move the "
                             "starting coordinates inside the image."));
    EXPECT_EQ(crop.details().value(QStringLiteral("sourceHeight")).toInteger(), 100);
    EXPECT_EQ(crop.details().value(QStringLiteral("verification")).toString(),
              QStringLiteral("output_not_produced"));
    const RuleImageActionError permission = RuleImageActionError::permissionUnavailable(
        {RuleSystemPermissionRequirement::screenRecording, RuleSystemPermissionStatus::denied});
    EXPECT_EQ(permission.code(), QStringLiteral("image_source_permission_unavailable"));
    EXPECT_EQ(permission.message(), QStringLiteral("Allow Screen Recording access."));
    const RuleImageActionError tooLarge(Case::imageTooLarge);
    EXPECT_EQ(tooLarge.code(), QStringLiteral("image_dimensions_too_large"));
    EXPECT_EQ(tooLarge.details().value(QStringLiteral("errorCode")).toString(), tooLarge.code());
}

/// Image sources of the three kinds, read through the action context.
class ImageSourceTest : public ImageTest {
protected:
    QByteArray savedHome = qgetenv("HOME");
    RuleComponentValue::Dictionary values;
    RuleVariableScope scope;

    void SetUp() override {
        qputenv("HOME", dir.path().toUtf8());
        ASSERT_TRUE(sampleImage(6, 4).save(file("picture.png")));
        QFile broken(file("broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    RuleResolvedImage resolve(RuleImageSourceConfiguration configuration) {
        RuleActionContext context = fixture.context();
        context.configuration.values.insert_or_assign(QStringLiteral("sourceImage"),
                                                      configuration.componentValue());
        return runTask(resolveImageSource(context, QStringLiteral("sourceImage"),
                                          RuleComponentKey(QStringLiteral("action.image.resize"))));
    }
    static RuleImageSourceConfiguration imageAt(const QString& path) {
        RuleImageSourceConfiguration configuration;
        configuration.path = path;
        return configuration;
    }
};

TEST_F(ImageSourceTest, AnImageFileIsReadFromItsTrimmedExpandedPath) {
    const RuleResolvedImage image = resolve(imageAt(QStringLiteral(" ~/picture.png \n")));
    EXPECT_EQ(image.image.size(), QSize(6, 4));
    EXPECT_EQ(image.typeIdentifier, QStringLiteral("public.png"));
    EXPECT_EQ(image.sourceDetails,
              RuleLoggerLoggedValue::object(
                  {{QStringLiteral("kind"), RuleLoggerLoggedValue::string(QStringLiteral("image"))}}));

    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Failure {
        RuleImageSourceConfiguration configuration;
        Case error;
    };
    RuleImageSourceConfiguration variableWithoutReference;
    variableWithoutReference.source = RuleImageSourceKind::variable;
    const Failure failures[] = {
        {imageAt(QStringLiteral("picture.png")), Case::sourceUnavailable}, // relative, though it is there
        {imageAt(QStringLiteral("~/broken.png")), Case::unreadableSource},
        {imageAt(QStringLiteral("~/missing.png")), Case::unreadableSource},
        {imageAt(QStringLiteral("  ")), Case::missingSource},
        {variableWithoutReference, Case::missingSource},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(failureOf([&] { resolve(f.configuration); }), f.error)
            << f.configuration.path.toStdString();
    }
    QDir::setCurrent(saved);
    try {
        resolve(imageAt(QString()));
    } catch (const RuleImageActionError& error) {
        EXPECT_EQ(error.componentKey(), RuleComponentKey(QStringLiteral("action.image.resize")));
    }
}

TEST_F(ImageSourceTest, AVariableSourceReadsAnImagePathVariable) {
    // A text variable is no image path, even when it holds one.
    {
        RuleImageSourceConfiguration text;
        text.source = RuleImageSourceKind::variable;
        text.variable = fixture.actionReference(fixture.producer, fixture.actionNodeID);
        RuleActionContext context = fixture.context();
        context.actionOutputs->record(
            {{text.variable->key, RuleComponentValue::string(QStringLiteral("~/picture.png"))}},
            fixture.actionNodeID, fixture.producer.id);
        context.configuration.values.insert_or_assign(QStringLiteral("sourceImage"), text.componentValue());
        EXPECT_EQ(failureOf([&] {
                      runTask(resolveImageSource(context, QStringLiteral("sourceImage"), RuleComponentKey()));
                  }),
                  Case::sourceUnavailable);
    }
    // A capture before the running action: its output is an image path.
    fixture.producer = ActionRuleFixture::instance("action.image.capture-screen-or-window");
    fixture.rule = fixture.makeRule();
    const RuleVariableReference capture = fixture.actionReference(
        fixture.producer, fixture.actionNodeID, "action.capture-screen-or-window.file-path");
    RuleImageSourceConfiguration configuration;
    configuration.source = RuleImageSourceKind::variable;
    configuration.variable = capture;
    const auto resolveWith = [&](std::optional<RuleComponentValue> held) {
        RuleActionContext context = fixture.context();
        if (held) {
            context.actionOutputs->record({{capture.key, *held}}, fixture.actionNodeID, fixture.producer.id);
        }
        context.configuration.values.insert_or_assign(QStringLiteral("sourceImage"),
                                                      configuration.componentValue());
        return runTask(resolveImageSource(context, QStringLiteral("sourceImage"),
                                          RuleComponentKey(QStringLiteral("action.image.resize"))));
    };
    const RuleResolvedImage image = resolveWith(RuleComponentValue::string(QStringLiteral("~/picture.png")));
    EXPECT_EQ(image.image.size(), QSize(6, 4));
    const RuleLoggerLoggedValue::Object& details = *image.sourceDetails.asObject();
    EXPECT_EQ(details.at(QStringLiteral("variableSource")),
              RuleLoggerLoggedValue::string(QStringLiteral("action")));
    EXPECT_EQ(details.at(QStringLiteral("variableKey")), RuleLoggerLoggedValue::string(capture.key));
    EXPECT_EQ(details.at(QStringLiteral("producerInstanceID")),
              RuleLoggerLoggedValue::string(fixture.producer.id.toString(QUuid::WithoutBraces).toUpper()));

    EXPECT_EQ(failureOf([&] { resolveWith(std::nullopt); }), Case::sourceUnavailable);
    EXPECT_EQ(failureOf([&] { resolveWith(RuleComponentValue::number(3)); }), Case::sourceUnavailable);
    // An action the running one cannot see.
    configuration.variable = fixture.actionReference(fixture.below, fixture.belowNodeID);
    EXPECT_EQ(failureOf([&] { resolveWith(std::nullopt); }), Case::sourceUnavailable);
}

} // namespace
} // namespace mivo
