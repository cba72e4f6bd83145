#include "platform/linux/tesseract_text_recognizer.h"

#include <QDir>
#include <QPainter>
#include <QtConcurrent>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <variant>

namespace mivo {

namespace {

using Result = std::variant<QStringList, TextRecognitionFailure>;

const QString kDomain = QStringLiteral("Tesseract");

/// Where the language files lie: TESSDATA_PREFIX (itself or its "tessdata" folder) when set,
/// else the system's folder.
QString languageFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        const QDir folder(prefix);
        return folder.exists(QStringLiteral("tessdata")) ? folder.filePath(QStringLiteral("tessdata"))
                                                         : prefix;
    }
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

/// The installed languages joined for Init ("chi_sim+eng"); the script detector is no language.
QString installedLanguages(const QString& folder) {
    QStringList languages;
    for (const QFileInfo& file :
         QDir(folder).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName() != u"osd") {
            languages.append(file.completeBaseName());
        }
    }
    return languages.join(u'+');
}

/// The engine of the worker thread, kept between recognitions.
struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString folder;
    QString languages;
};

/// Blocking; runs on the recogniser's one worker thread.
Result recognizeOnWorker(const QImage& image) {
    thread_local Engine engine;
    const QString folder = languageFolder();
    const QString languages = installedLanguages(folder);
    if (languages.isEmpty()) {
        return TextRecognitionFailure(kDomain, -1, QStringLiteral("No recognition language is installed."));
    }
    if (!engine.api || engine.folder != folder || engine.languages != languages) {
        engine.api = std::make_unique<tesseract::TessBaseAPI>();
        engine.api->SetVariable("debug_file", "/dev/null");
        if (engine.api->Init(folder.toLocal8Bit().constData(), languages.toUtf8().constData(),
                             tesseract::OEM_LSTM_ONLY) != 0) {
            engine.api.reset();
            return TextRecognitionFailure(kDomain, -2,
                                          QStringLiteral("The recognition languages could not be loaded."));
        }
        engine.folder = folder;
        engine.languages = languages;
    }
    tesseract::TessBaseAPI& api = *engine.api;
    api.SetPageSegMode(tesseract::PSM_AUTO);

    // Transparent parts read as white paper, as they show in most viewers.
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    api.SetImage(flat.constBits(), flat.width(), flat.height(), 3, static_cast<int>(flat.bytesPerLine()));
    // Screens show about this many pixels per inch; without it the engine guesses and says so.
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return TextRecognitionFailure(kDomain, -3, QStringLiteral("The image could not be recognised."));
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator) {
        do {
            std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (text) {
                const QString line = QString::fromUtf8(text.get()).trimmed();
                if (!line.isEmpty()) {
                    lines.append(line);
                }
            }
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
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
