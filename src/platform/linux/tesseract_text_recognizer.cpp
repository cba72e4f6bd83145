#include "platform/linux/tesseract_text_recognizer.h"

#include "platform/linux/tesseract_engine.h"

#include <QtConcurrent>
#include <dlfcn.h>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

namespace {

using Result = std::variant<QStringList, TextRecognitionFailure>;

const QString kDomain = QStringLiteral("Tesseract");

struct LoadedEngine {
    TesseractEngineRecognize recognize = nullptr;
    QString error;
};

/// The engine module's entry point, loaded on the first recognition and kept for the process:
/// each worker's engine lives in the module until its thread ends.
const LoadedEngine& loadedEngine() {
    static const LoadedEngine loaded = [] {
        LoadedEngine engine;
        void* module = dlopen(MIVO_TESSERACT_ENGINE, RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) {
            engine.recognize =
                reinterpret_cast<TesseractEngineRecognize>(dlsym(module, kTesseractEngineEntryPoint));
        }
        if (engine.recognize == nullptr) {
            engine.error = QString::fromLocal8Bit(dlerror());
        }
        return engine;
    }();
    return loaded;
}

/// Blocking; runs on the recogniser's one worker thread.
Result recognizeOnWorker(const QImage& image) {
    const LoadedEngine& engine = loadedEngine();
    if (engine.recognize == nullptr) {
        return TextRecognitionFailure(
            kDomain, -4, QStringLiteral("The recognition engine could not be loaded: %1").arg(engine.error));
    }
    TesseractEngineAnswer answer;
    engine.recognize(image, answer);
    if (answer.failureCode != 0) {
        return TextRecognitionFailure(kDomain, answer.failureCode, answer.failureMessage);
    }
    return answer.lines;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer() {
    m_worker.setMaxThreadCount(1);
    // The worker keeps its engine: it must not end between recognitions.
    m_worker.setExpiryTimeout(-1);
}

TesseractTextRecognizer::~TesseractTextRecognizer() { m_worker.waitForDone(); }

QCoro::Task<QStringList> TesseractTextRecognizer::recognize(QImage image) {
    const Result result = co_await QtConcurrent::run(&m_worker, &recognizeOnWorker, std::move(image));
    if (const auto* failure = std::get_if<TextRecognitionFailure>(&result)) {
        throw *failure;
    }
    co_return std::get<QStringList>(result);
}

} // namespace mivo
