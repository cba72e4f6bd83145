#pragma once

#include "platform/clock.h"
#include "platform/text_recognizer.h"

#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>

namespace mivo {

struct TesseractWorkerEngine;

/// Tesseract's LSTM engine with every installed language but the script detector's ("osd").
/// Recognition runs on one worker thread of its own, which keeps its initialised engine while
/// recognitions follow one another and initialises it again when the installed languages
/// change. `kIdleRelease` after the last recognition ends, the worker frees the engine (tens of
/// megabytes of languages and dictionaries) and gives the freed memory back to the system; the
/// next recognition loads them again.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    static constexpr std::chrono::seconds kIdleRelease{30};

    explicit TesseractTextRecognizer(Clock& clock);
    ~TesseractTextRecognizer() override;

    QCoro::Task<QStringList> recognize(QImage image) override;
    QString callName() const override { return QStringLiteral("TessBaseAPI::Recognize"); }

    /// Whether the worker holds a loaded engine. Any thread.
    bool holdsEngine() const { return m_holdsEngine->load(); }

private:
    Clock& m_clock;
    /// Shared with the worker's jobs, which may end after the recogniser.
    std::shared_ptr<std::atomic<bool>> m_holdsEngine = std::make_shared<std::atomic<bool>>(false);
    /// The worker's engine, touched by the worker's jobs alone.
    std::shared_ptr<TesseractWorkerEngine> m_loaded;
    /// Held by the recogniser alone: a recognition that ends after it sees it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    /// Recognitions started and not yet ended: no release while one runs.
    int m_running = 0;
    ClockTimer m_release;
    QThreadPool m_worker;
};

} // namespace mivo
