// The main of a benchmark that lays out and paints widgets: an offscreen QApplication with the
// font the interface tests pin (so figures do not depend on the machine's fonts), then every
// registered benchmark.

#include <QApplication>
#include <QFont>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
