// The text recognition module: Tesseract and its libraries (images, archives, a network
// client and TLS) are loaded only by the process that recognises text, on first use.

#include "platform/linux/tesseract_engine.h"

#include <QDir>
#include <QPainter>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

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

/// One engine: its initialised API, kept between recognitions, and what it was initialised with.
struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString folder;
    QString languages;
};

void fail(mivo::TesseractEngineAnswer& answer, int code, QString message) {
    answer.failureCode = code;
    answer.failureMessage = std::move(message);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* mivo_tesseract_engine_create() { return new Engine; }

extern "C" __attribute__((visibility("default"))) void mivo_tesseract_engine_destroy(void* made) {
    delete static_cast<Engine*>(made);
    // The dictionaries Tesseract keeps for the whole library outlive its engines; those no
    // engine uses any longer go with the last one that did.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

extern "C" __attribute__((visibility("default"))) void
mivo_tesseract_engine_recognize(void* made, const QImage& image, mivo::TesseractEngineAnswer& answer) {
    Engine& engine = *static_cast<Engine*>(made);
    const QString folder = languageFolder();
    const QString languages = installedLanguages(folder);
    if (languages.isEmpty()) {
        fail(answer, -1, QStringLiteral("No recognition language is installed."));
        return;
    }
    if (!engine.api || engine.folder != folder || engine.languages != languages) {
        engine.api = std::make_unique<tesseract::TessBaseAPI>();
        engine.api->SetVariable("debug_file", "/dev/null");
        if (engine.api->Init(folder.toLocal8Bit().constData(), languages.toUtf8().constData(),
                             tesseract::OEM_LSTM_ONLY) != 0) {
            engine.api.reset();
            fail(answer, -2, QStringLiteral("The recognition languages could not be loaded."));
            return;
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
        fail(answer, -3, QStringLiteral("The image could not be recognised."));
        return;
    }
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator) {
        do {
            std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (text) {
                const QString line = QString::fromUtf8(text.get()).trimmed();
                if (!line.isEmpty()) {
                    answer.lines.append(line);
                }
            }
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
}
