#include "platform/linux/textcat_language_recognizer.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <textcat.h>

namespace mivo {

namespace {

/// The languages text translation offers, which win over others among the candidates.
const QStringList kPreferredLanguages{
    QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja"),
    QStringLiteral("ko"), QStringLiteral("es"),      QStringLiteral("fr"),      QStringLiteral("de"),
    QStringLiteral("it"), QStringLiteral("pt"),      QStringLiteral("ru"),      QStringLiteral("th"),
    QStringLiteral("tr"), QStringLiteral("uk"),      QStringLiteral("vi"),
};

/// Fewer bytes than this are too few for the fingerprints to tell anything.
constexpr int kMinimumDocumentSize = 25;

QString languageOfCandidate(const QString& name) {
    if (name.startsWith(QLatin1String("zh-CN"))) {
        return QStringLiteral("zh-Hans");
    }
    if (name.startsWith(QLatin1String("zh-TW"))) {
        return QStringLiteral("zh-Hant");
    }
    return name.section(u'-', 0, 0);
}

} // namespace

struct TextcatLanguageRecognizer::Classifier {
    QString dataFolder;
    QMutex mutex;
    bool loaded = false;
    void* handle = nullptr;

    ~Classifier() {
        if (handle != nullptr) {
            textcat_Done(handle);
        }
    }

    /// textcat's answer for `bytes`: "[a][b]…", "SHORT" or "UNKNOWN"; empty when the data
    /// cannot be loaded. Blocking.
    QString classify(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        if (!loaded) {
            loaded = true;
            const QByteArray folder = QFile::encodeName(dataFolder) + '/';
            handle = special_textcat_Init((folder + "fpdb.conf").constData(), folder.constData());
            if (handle != nullptr) {
                textcat_SetProperty(handle, TCPROP_MINIMUM_DOCUMENT_SIZE, kMinimumDocumentSize);
            }
        }
        if (handle == nullptr) {
            return {};
        }
        return QString::fromUtf8(
            textcat_Classify(handle, bytes.constData(), static_cast<size_t>(bytes.size())));
    }
};

TextcatLanguageRecognizer::TextcatLanguageRecognizer(QString dataFolder)
    : m_classifier(std::make_shared<Classifier>()) {
    m_classifier->dataFolder = std::move(dataFolder);
}

TextcatLanguageRecognizer::~TextcatLanguageRecognizer() = default;

QString TextcatLanguageRecognizer::defaultDataFolder() { return QStringLiteral(MIVO_TEXTCAT_DATA_FOLDER); }

QCoro::Task<std::optional<QString>> TextcatLanguageRecognizer::dominantLanguage(QString text) {
    // The classifier lives on in the job should the recogniser go first.
    QFuture<std::optional<QString>> recognising =
        QtConcurrent::run([classifier = m_classifier, text]() -> std::optional<QString> {
            const QString answer = classifier->classify(text.toUtf8());
            static const QRegularExpression candidate(QStringLiteral("\\[([^\\]]+)\\]"));
            QStringList candidates;
            for (auto match = candidate.globalMatch(answer); match.hasNext();) {
                candidates.append(match.next().captured(1));
            }
            if (!candidates.isEmpty()) {
                return languageOfCandidates(candidates);
            }
            return languageOfScript(text);
        });
    co_return co_await recognising;
}

std::optional<QString> TextcatLanguageRecognizer::languageOfCandidates(const QStringList& candidates) {
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    for (const QString& name : candidates) {
        const QString language = languageOfCandidate(name);
        if (kPreferredLanguages.contains(language)) {
            return language;
        }
    }
    return languageOfCandidate(candidates.first());
}

std::optional<QString> TextcatLanguageRecognizer::languageOfScript(const QString& text) {
    bool kana = false;
    bool hangul = false;
    bool han = false;
    bool thai = false;
    bool cyrillic = false;
    bool ukrainian = false;
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            kana = true;
            break;
        case QChar::Script_Hangul:
            hangul = true;
            break;
        case QChar::Script_Han:
            han = true;
            break;
        case QChar::Script_Thai:
            thai = true;
            break;
        case QChar::Script_Cyrillic:
            cyrillic = true;
            // ґ, є, і and ї, either case: letters Russian does not have.
            ukrainian = ukrainian || c == U'ґ' || c == U'Ґ' || c == U'є' || c == U'Є' || c == U'і' ||
                        c == U'І' || c == U'ї' || c == U'Ї';
            break;
        default:
            break;
        }
    }
    // Japanese writes Han too: kana decide it.
    if (kana) {
        return QStringLiteral("ja");
    }
    if (hangul) {
        return QStringLiteral("ko");
    }
    if (han) {
        return QStringLiteral("zh-Hans");
    }
    if (thai) {
        return QStringLiteral("th");
    }
    if (cyrillic) {
        return ukrainian ? QStringLiteral("uk") : QStringLiteral("ru");
    }
    return std::nullopt;
}

} // namespace mivo
