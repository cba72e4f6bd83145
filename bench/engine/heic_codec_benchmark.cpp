// HEIC of a 12-megapixel photograph-like image (4000 × 3000), each way through Mivo's reader and
// writer beside libheif's own tools on the same file: heif-convert decoding to Y4M (raw YUV, the
// cheapest output it writes) and heif-enc encoding from Y4M, so that neither figure holds a PNG
// codec. Mivo decodes and encodes in its HEIF helper, a process started for each image: its
// figures include that start and the hand-over of the pixels, as the tools' include their own
// start. Both sides use libheif's default threads. Wanted: Mivo within 1.1 × each tool.

#include "engine/images/heif_codec.h"
#include "engine/images/rule_image_source_resolution.h"
#include "photograph_like.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kQuality = 85;

QImage photographLike() { return bench::photographLike(kWidth, kHeight, 16); }

struct Files {
    QTemporaryDir dir;
    QImage image = photographLike();
    QString heic = dir.filePath(QStringLiteral("photo.heic"));
    QString y4m = dir.filePath(QStringLiteral("photo.y4m"));
    Files() {
        QFile out(heic);
        if (!out.open(QIODevice::WriteOnly) || out.write(encodeHeic(image, kQuality)) <= 0) {
            qFatal("cannot write the HEIC file");
        }
        out.close();
        run(QStringLiteral("heif-convert"), {heic, y4m});
    }
    static void run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qFatal("%s failed", qPrintable(program));
        }
    }
};

Files& files() {
    static Files made;
    return made;
}

void BM_DecodeMivo(benchmark::State& state) {
    const QString heic = files().heic; // made before the clock runs
    for (auto _ : state) {
        benchmark::DoNotOptimize(readImageFile(heic).image.constBits());
    }
}
BENCHMARK(BM_DecodeMivo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeHeifConvert(benchmark::State& state) {
    const QString out = files().dir.filePath(QStringLiteral("decoded.y4m"));
    for (auto _ : state) {
        Files::run(QStringLiteral("heif-convert"), {files().heic, out});
    }
}
BENCHMARK(BM_DecodeHeifConvert)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EncodeMivo(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeHeic(files().image, kQuality).size());
    }
}
BENCHMARK(BM_EncodeMivo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeHeifEnc(benchmark::State& state) {
    const QString out = files().dir.filePath(QStringLiteral("encoded.heic"));
    for (auto _ : state) {
        Files::run(QStringLiteral("heif-enc"),
                   {QStringLiteral("-q"), QString::number(kQuality), files().y4m, QStringLiteral("-o"), out});
    }
}
BENCHMARK(BM_EncodeHeifEnc)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace mivo
