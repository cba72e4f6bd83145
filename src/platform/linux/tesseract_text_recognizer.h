#pragma once

#include "platform/clock.h"
#include "platform/text_recognizer.h"

#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>

namespace mivo {

struct TesseractHelperProcess;

/// Tesseract's LSTM engine with every installed language but the script detector's ("osd"), in
/// a helper process of its own that the first recognition starts: Mivo itself never loads
/// Tesseract and the thirty-odd libraries it pulls in. The helper keeps its initialised engine
/// while recognitions follow one another and initialises it again when the installed languages
/// change; `kIdleRelease` after the last recognition ends, the recogniser ends the helper, and
/// with it everything the engine loaded (tens of megabytes of languages, dictionaries and library
/// code). The next recognition starts one again. An image that an earlier helper does not
/// answer (it ended while idle, say) goes to a new one; a helper that cannot start, or that was
/// started for the image and crashes or stops answering, fails that recognition, and the next
/// starts a new helper; one that is not installed fails it with HelperMissingError.
///
/// The recogniser talks to the helper on one worker thread of its own (writing the image,
/// waiting for the lines, ending the helper), never on the caller's.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    static constexpr std::chrono::seconds kIdleRelease{30};

    explicit TesseractTextRecognizer(Clock& clock);
    ~TesseractTextRecognizer() override;

    QCoro::Task<QStringList> recognize(QImage image, CancellationToken token = {}) override;
    QString callName() const override { return QStringLiteral("TessBaseAPI::Recognize"); }

    /// Whether a helper runs, holding an engine. Any thread.
    bool holdsEngine() const { return m_holdsEngine->load(); }

private:
    Clock& m_clock;
    /// Shared with the worker's jobs, which may end after the recogniser.
    std::shared_ptr<std::atomic<bool>> m_holdsEngine = std::make_shared<std::atomic<bool>>(false);
    /// The helper, touched by the worker's jobs alone.
    std::shared_ptr<TesseractHelperProcess> m_helper;
    /// Held by the recogniser alone: a recognition that ends after it sees it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    /// Recognitions started and not yet ended: no release while one runs.
    int m_running = 0;
    ClockTimer m_release;
    QThreadPool m_worker;
};

} // namespace mivo
