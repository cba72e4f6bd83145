// HEIC of a 12-megapixel photograph-like image (4000 × 3000), each way through Mivo's reader and
// writer beside libheif's own tools on the same file: heif-convert decoding to Y4M (raw YUV, the
// cheapest output it writes) and heif-enc encoding from Y4M, so that neither figure holds a PNG
// codec. Mivo decodes and encodes in its HEIF helper, a process started for each image: its
// figures include that start and the hand-over of the pixels, as the tools' include their own
// start. Both sides use libheif's default threads. Wanted: Mivo within 1.1 × each tool, in rounds
// run back to back.

#include "engine/images/heif_codec.h"
#include "engine/images/rule_image_source_resolution.h"
#include "photograph_like.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

/// `rounds` rounds of Mivo's side and the tool's, back to back in turning order (neither always
/// first after a pause); reported: each side's median in ms, and the ratios of Mivo to the tool:
/// of the medians, and the median of each round's own ratio (the two ran under the same load).
void compare(benchmark::State& state, int rounds, const std::function<void()>& mivo,
             const std::function<void()>& tool) {
    std::vector<double> mivoMs;
    std::vector<double> toolMs;
    std::vector<double> paired;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            double mivoTime = 0;
            double toolTime = 0;
            if (round % 2 == 0) {
                mivoTime = elapsedMs(mivo);
                toolTime = elapsedMs(tool);
            } else {
                toolTime = elapsedMs(tool);
                mivoTime = elapsedMs(mivo);
            }
            mivoMs.push_back(mivoTime);
            toolMs.push_back(toolTime);
            paired.push_back(mivoTime / toolTime);
        }
    }
    state.counters["mivo_ms"] = median(mivoMs);
    state.counters["tool_ms"] = median(toolMs);
    state.counters["mivo_over_tool"] = median(mivoMs) / median(toolMs);
    state.counters["mivo_over_tool_paired"] = median(paired);
}

void BM_DecodeMivoBesideHeifConvert(benchmark::State& state) {
    const QString heic = files().heic; // made before the clock runs
    const QString out = files().dir.filePath(QStringLiteral("decoded.y4m"));
    compare(
        state, 9, [&] { benchmark::DoNotOptimize(readImageFile(heic).image.constBits()); },
        [&] {
            Files::run(QStringLiteral("heif-convert"), {heic, out});
        });
}
BENCHMARK(BM_DecodeMivoBesideHeifConvert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EncodeMivoBesideHeifEnc(benchmark::State& state) {
    const QImage& image = files().image;
    const QString y4m = files().y4m;
    const QString out = files().dir.filePath(QStringLiteral("encoded.heic"));
    compare(
        state, 5, [&] { benchmark::DoNotOptimize(encodeHeic(image, kQuality).size()); },
        [&] {
            Files::run(QStringLiteral("heif-enc"),
                       {QStringLiteral("-q"), QString::number(kQuality), y4m, QStringLiteral("-o"), out});
        });
}
BENCHMARK(BM_EncodeMivoBesideHeifEnc)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mivo
