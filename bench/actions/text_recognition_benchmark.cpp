// How long text recognition takes with every installed language (English and Simplified Chinese
// after setup) on a warm engine: a 1920 × 1080 screen of 40 lines of 14-pixel text, and one
// line. Targets: 3 s and 0.3 s. Compare OpenMP's default threads with one:
//   QT_QPA_PLATFORM=offscreen build/release/bench/actions/recognition_benchmarks
//   OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen build/release/bench/actions/recognition_benchmarks

#include "platform/linux/system_clock.h"
#include "platform/linux/tesseract_text_recognizer.h"

#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace mivo {
namespace {

/// `lines` lines of 14-pixel text on a white screen.
QImage screenOfText(QSize size, int lines) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < lines; ++line) {
        painter.drawText(
            40, 30 + line * 25,
            QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, then rests %2 minutes.")
                .arg(line + 1)
                .arg(line * 3));
    }
    return image;
}

QStringList recognizeNow(TesseractTextRecognizer& recognizer, const QImage& image) {
    QStringList lines;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        lines = co_await recognizer.recognize(image);
        loop.quit();
    };
    auto task = run();
    loop.exec();
    return lines;
}

void recognise(benchmark::State& state, QSize size, int lines) {
    SystemClock clock;
    TesseractTextRecognizer recognizer(clock);
    const QImage image = screenOfText(size, lines);
    // The first recognition loads the languages.
    recognizeNow(recognizer, image);
    qsizetype found = 0;
    for (auto _ : state) {
        found = recognizeNow(recognizer, image).size();
    }
    state.counters["lines_found"] = double(found);
}

void BM_RecognizeFullScreen40Lines(benchmark::State& state) { recognise(state, QSize(1920, 1080), 40); }
void BM_RecognizeOneLine(benchmark::State& state) { recognise(state, QSize(900, 40), 1); }

BENCHMARK(BM_RecognizeFullScreen40Lines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeOneLine)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
