// The text recognition helper: a process of its own that holds Tesseract and its libraries
// (images, archives, a network client and TLS), started by the recogniser on demand. It reads
// requests from its standard input, a socket shared with standard output, answers each, and ends
// when the recogniser closes the socket; whatever Tesseract loaded goes with it.

#include "platform/linux/tesseract_recognition_protocol.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unistd.h>
#include <vector>

namespace {

namespace protocol = mivo::tesseract_recognition;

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

/// The engine: its initialised API, kept between requests, and what it was initialised with.
struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString folder;
    QString languages;
};

/// The lines of one image of RGB pixels, or a failure's code.
std::int32_t recognize(Engine& engine, const protocol::RequestHeader& header,
                       const std::vector<unsigned char>& pixels, std::vector<QByteArray>& lines) {
    const QString folder = languageFolder();
    const QString languages = installedLanguages(folder);
    if (languages.isEmpty()) {
        return protocol::kNoLanguageInstalled;
    }
    if (!engine.api || engine.folder != folder || engine.languages != languages) {
        engine.api = std::make_unique<tesseract::TessBaseAPI>();
        engine.api->SetVariable("debug_file", "/dev/null");
        if (engine.api->Init(folder.toLocal8Bit().constData(), languages.toUtf8().constData(),
                             tesseract::OEM_LSTM_ONLY) != 0) {
            engine.api.reset();
            return protocol::kLanguagesNotLoaded;
        }
        engine.folder = folder;
        engine.languages = languages;
    }
    tesseract::TessBaseAPI& api = *engine.api;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(pixels.data(), int(header.width), int(header.height), 3, int(header.width) * 3);
    // Screens show about this many pixels per inch; without it the engine guesses and says so.
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return protocol::kNotRecognised;
    }
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator) {
        do {
            std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (text) {
                const QByteArray line = QByteArray(text.get()).trimmed();
                if (!line.isEmpty()) {
                    lines.push_back(line);
                }
            }
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return 0;
}

bool answer(std::int32_t failureCode, const std::vector<QByteArray>& lines) {
    const protocol::AnswerHeader header{failureCode, std::uint32_t(lines.size())};
    if (!protocol::sendAll(STDOUT_FILENO, &header, sizeof header)) {
        return false;
    }
    for (const QByteArray& line : lines) {
        const auto length = std::uint32_t(line.size());
        if (!protocol::sendAll(STDOUT_FILENO, &length, sizeof length) ||
            !protocol::sendAll(STDOUT_FILENO, line.constData(), line.size())) {
            return false;
        }
    }
    return true;
}

} // namespace

int main() {
    Engine engine;
    std::vector<unsigned char> pixels;
    for (;;) {
        protocol::RequestHeader header;
        // The end of the stream is the recogniser's word to end: it is idle, or gone.
        if (!protocol::receiveAll(STDIN_FILENO, &header, sizeof header)) {
            return 0;
        }
        if (header.width == 0 || header.height == 0 || header.width > protocol::kLongestSide ||
            header.height > protocol::kLongestSide) {
            return 2;
        }
        pixels.resize(std::size_t(header.width) * header.height * 3);
        if (!protocol::receiveAll(STDIN_FILENO, pixels.data(), pixels.size())) {
            return 0;
        }
        std::vector<QByteArray> lines;
        const std::int32_t failureCode = recognize(engine, header, pixels, lines);
        if (!answer(failureCode, lines)) {
            return 0;
        }
        // The image is done with: what it took goes back before the helper waits again.
        pixels = {};
    }
}
