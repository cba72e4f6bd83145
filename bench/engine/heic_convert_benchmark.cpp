// Convert Image from a 12-megapixel JPEG photograph (4000 × 3000) to HEIC at quality 85, the
// action's own path (the file read and decoded, encoded, written into the cache folder) beside
// `heif-enc -q 85 photo.jpg -o out.heic` on the same file, run alternately in the same rounds
// (the tool's figure includes its start). With MIVO_BASELINE_BENCHMARK naming this benchmark of
// another build (an earlier commit's), that build converts the same file in the same rounds, in a
// process of its own that times its conversion as this one times Mivo's. Reported: the medians in
// ms (wall and CPU), the ratios to heif-enc (of the medians, and the median of each round's own
// ratio), each output's size and its PSNR (luma, dB) against
// the decoded JPEG, so that every side is seen doing the same work.

#include "engine/images/heif_codec.h"
#include "engine/images/rule_image_output.h"
#include "engine/images/rule_image_source_resolution.h"
#include "photograph_like.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace mivo {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRounds = 9;

QImage photographLike() { return bench::photographLike(kWidth, kHeight, 4); }

/// The luma PSNR of `encoded` (a HEIC file) against `reference`, in dB.
double lumaPsnr(const QImage& reference, const QString& encoded) {
    const QImage decoded = readImageFile(encoded).image.convertToFormat(QImage::Format_RGB888);
    const QImage original = reference.convertToFormat(QImage::Format_RGB888);
    if (decoded.size() != original.size()) {
        return 0;
    }
    double squared = 0;
    for (int y = 0; y < original.height(); ++y) {
        const uchar* a = original.constScanLine(y);
        const uchar* b = decoded.constScanLine(y);
        for (int x = 0; x < original.width(); ++x) {
            const auto luma = [](const uchar* p) {
                return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            };
            const double d = luma(a + x * 3) - luma(b + x * 3);
            squared += d * d;
        }
    }
    const double mse = squared / double(qint64(original.width()) * original.height());
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Converted {
    QString path;
    double wallMs = 0;
    double cpuMs = 0;
};

/// This process's CPU time and that of its ended children: the HEIF helper that encodes
/// Mivo's image has been reaped by the time its conversion returns.
double ownAndHelpersCpuMs() { return cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN); }

/// Convert Image's path: the JPEG file read and decoded, the image written as HEIC into `cache`.
Converted convert(const QString& jpeg, const QString& cache) {
    const double cpuBefore = ownAndHelpersCpuMs();
    QElapsedTimer timer;
    timer.start();
    const RuleResolvedImage source = readImageFile(jpeg);
    const QString path =
        writeImageToScreenshotCache(source.image, QStringLiteral("public.heic"), QStringLiteral("heic"),
                                    QStringLiteral("Converted-Image"), {{QStringLiteral("quality"), 85}},
                                    cache, QDateTime::currentDateTimeUtc());
    return {path, double(timer.nsecsElapsed()) / 1e6, ownAndHelpersCpuMs() - cpuBefore};
}

constexpr char kConvertOnce[] = "MIVO_HEIC_CONVERT_ONCE";

struct Contender {
    std::string name;
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    QString output;
};

void BM_ConvertJpegToHeic(benchmark::State& state) {
    // A baseline's run: one conversion of the file named, its path and times on standard output.
    if (const QStringList once = qEnvironmentVariable(kConvertOnce).split(u'|'); once.size() == 2) {
        const Converted converted = convert(once[0], once[1]);
        std::printf("%s|%f|%f\n", qPrintable(converted.path), converted.wallMs, converted.cpuMs);
        std::fflush(stdout);
        std::_Exit(0);
    }
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    if (!photographLike().save(jpeg, "JPEG", 92)) {
        state.SkipWithError("cannot write the JPEG file");
        return;
    }
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const QString baselineCache = dir.filePath(QStringLiteral("baseline-cache"));
    const QString toolOutput = dir.filePath(QStringLiteral("tool.heic"));
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BENCHMARK");
    Contender mivo{"mivo", {}, {}, {}};
    Contender tool{"heif_enc", {}, {}, toolOutput};
    Contender earlier{"baseline", {}, {}, {}};
    const auto runChild = [&](const QString& program, const QStringList& arguments, const QString& onceValue,
                              QByteArray& output) {
        QProcess child;
        if (!onceValue.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kConvertOnce), onceValue);
            child.setProcessEnvironment(environment);
        }
        child.start(program, arguments);
        const bool ran = child.waitForFinished(300'000) && child.exitStatus() == QProcess::NormalExit &&
                         child.exitCode() == 0;
        output = child.readAllStandardOutput();
        return ran;
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // The order turns from round to round: none is always first after a pause.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                case 0: {
                    if (!mivo.output.isEmpty()) {
                        QFile::remove(mivo.output);
                    }
                    const Converted converted = convert(jpeg, cache);
                    mivo.output = converted.path;
                    mivo.wallMs.push_back(converted.wallMs);
                    mivo.cpuMs.push_back(converted.cpuMs);
                    break;
                }
                case 1: {
                    QFile::remove(toolOutput);
                    const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
                    QElapsedTimer timer;
                    timer.start();
                    QByteArray ignored;
                    if (!runChild(QStringLiteral("heif-enc"),
                                  {QStringLiteral("-q"), QStringLiteral("85"), jpeg, QStringLiteral("-o"),
                                   toolOutput},
                                  {}, ignored)) {
                        state.SkipWithError("heif-enc failed");
                        return;
                    }
                    tool.wallMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                    tool.cpuMs.push_back(cpuMs(RUSAGE_CHILDREN) - cpuBefore);
                    break;
                }
                case 2: {
                    if (baseline.isEmpty()) {
                        break;
                    }
                    if (!earlier.output.isEmpty()) {
                        QFile::remove(earlier.output);
                    }
                    QByteArray answer;
                    if (!runChild(baseline, {QStringLiteral("--benchmark_filter=BM_ConvertJpegToHeic")},
                                  jpeg + u'|' + baselineCache, answer)) {
                        state.SkipWithError("the baseline benchmark failed");
                        return;
                    }
                    const QList<QByteArray> fields = answer.trimmed().split('|');
                    if (fields.size() != 3) {
                        state.SkipWithError("the baseline benchmark gave no times");
                        return;
                    }
                    earlier.output = QString::fromLocal8Bit(fields[0]);
                    earlier.wallMs.push_back(fields[1].toDouble());
                    earlier.cpuMs.push_back(fields[2].toDouble());
                    break;
                }
                }
            }
        }
    }
    const QImage reference = readImageFile(jpeg).image;
    const double toolMedian = median(tool.wallMs);
    for (const Contender* contender : {&mivo, &tool, &earlier}) {
        if (contender->wallMs.empty()) {
            continue;
        }
        const std::string& name = contender->name;
        state.counters[name + "_ms"] = median(contender->wallMs);
        state.counters[name + "_cpu_ms"] = median(contender->cpuMs);
        state.counters[name + "_bytes"] = double(QFileInfo(contender->output).size());
        state.counters[name + "_psnr_db"] = lumaPsnr(reference, contender->output);
        if (contender != &tool) {
            state.counters[name + "_over_heif_enc"] = median(contender->wallMs) / toolMedian;
            // Each round's own ratio: the two ran back to back, under the same load.
            std::vector<double> paired;
            for (std::size_t i = 0; i < contender->wallMs.size() && i < tool.wallMs.size(); ++i) {
                paired.push_back(contender->wallMs[i] / tool.wallMs[i]);
            }
            state.counters[name + "_over_heif_enc_paired"] = median(paired);
        }
    }
}
BENCHMARK(BM_ConvertJpegToHeic)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
