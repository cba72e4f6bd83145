#include "platform/linux/tesseract_text_recognizer.h"

#include "platform/freed_memory.h"
#include "platform/linux/tesseract_engine.h"

#include <QtConcurrent>
#include <dlfcn.h>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

/// The worker's engine, made in the module on the first recognition after a release. Worker
/// thread only.
struct TesseractWorkerEngine {
    void* engine = nullptr;
};

namespace {

using Result = std::variant<QStringList, TextRecognitionFailure>;

const QString kDomain = QStringLiteral("Tesseract");

struct LoadedModule {
    TesseractEngineCreate create = nullptr;
    TesseractEngineRecognize recognize = nullptr;
    TesseractEngineDestroy destroy = nullptr;
    QString error;
};

/// The engine module's entry points, loaded on the first recognition and kept for the process:
/// Tesseract's library cannot be unloaded (it holds unique symbols), so only its engines go.
const LoadedModule& loadedModule() {
    static const LoadedModule loaded = [] {
        LoadedModule module;
        if (void* handle = dlopen(MIVO_TESSERACT_ENGINE, RTLD_NOW | RTLD_LOCAL)) {
            module.create =
                reinterpret_cast<TesseractEngineCreate>(dlsym(handle, kTesseractEngineCreateEntryPoint));
            module.recognize = reinterpret_cast<TesseractEngineRecognize>(
                dlsym(handle, kTesseractEngineRecognizeEntryPoint));
            module.destroy =
                reinterpret_cast<TesseractEngineDestroy>(dlsym(handle, kTesseractEngineDestroyEntryPoint));
        }
        if (module.create == nullptr || module.recognize == nullptr || module.destroy == nullptr) {
            module = LoadedModule();
            module.error = QString::fromLocal8Bit(dlerror());
        }
        return module;
    }();
    return loaded;
}

/// Blocking; runs on the recogniser's one worker thread.
Result recognizeOnWorker(TesseractWorkerEngine& worker, const QImage& image, std::atomic<bool>& holdsEngine) {
    const LoadedModule& module = loadedModule();
    if (module.create == nullptr) {
        return TextRecognitionFailure(
            kDomain, -4, QStringLiteral("The recognition engine could not be loaded: %1").arg(module.error));
    }
    if (worker.engine == nullptr) {
        worker.engine = module.create();
        holdsEngine = true;
    }
    TesseractEngineAnswer answer;
    module.recognize(worker.engine, image, answer);
    if (answer.failureCode != 0) {
        return TextRecognitionFailure(kDomain, answer.failureCode, answer.failureMessage);
    }
    return answer.lines;
}

/// Frees the worker's engine with what Tesseract cached for it, and gives the freed memory
/// back. Blocking; runs on the worker.
void releaseOnWorker(TesseractWorkerEngine& worker, std::atomic<bool>& holdsEngine) {
    if (worker.engine != nullptr) {
        loadedModule().destroy(std::exchange(worker.engine, nullptr));
        returnFreedMemory();
    }
    holdsEngine = false;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(Clock& clock)
    : m_clock(clock)
    , m_loaded(std::make_shared<TesseractWorkerEngine>()) {
    m_worker.setMaxThreadCount(1);
    // The worker keeps its engine: it must not end between recognitions.
    m_worker.setExpiryTimeout(-1);
}

TesseractTextRecognizer::~TesseractTextRecognizer() {
    static_cast<void>(QtConcurrent::run(
        &m_worker, [loaded = m_loaded, holds = m_holdsEngine] { releaseOnWorker(*loaded, *holds); }));
    m_worker.waitForDone();
}

QCoro::Task<QStringList> TesseractTextRecognizer::recognize(QImage image) {
    m_release.stop();
    ++m_running;
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<std::atomic<bool>> holds = m_holdsEngine;
    const std::shared_ptr<TesseractWorkerEngine> loaded = m_loaded;
    // Named, never a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<Result> running = QtConcurrent::run(&m_worker, [loaded, holds, image = std::move(image)] {
        return recognizeOnWorker(*loaded, image, *holds);
    });
    const Result result = co_await running;
    if (!alive.expired() && --m_running == 0) {
        // The timer ends with the recogniser. The release queues behind any recognition that
        // starts meanwhile: the worker runs one job at a time, in order, and a recognition
        // after the release loads the engine again.
        m_release = m_clock.startTimer(kIdleRelease, [this, loaded, holds] {
            static_cast<void>(
                QtConcurrent::run(&m_worker, [loaded, holds] { releaseOnWorker(*loaded, *holds); }));
        });
    }
    if (const auto* failure = std::get_if<TextRecognitionFailure>(&result)) {
        throw *failure;
    }
    co_return std::get<QStringList>(result);
}

} // namespace mivo
