#include "platform/linux/speechd_speech_synthesizer.h"

#include "platform/bounded_wait.h"

#include <QHash>
#include <QLoggingCategory>
#include <QTextToSpeech>
#include <algorithm>
#include <deque>
#include <functional>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "mivo.platform.speech")

const QString kEngineName = QStringLiteral("speechd");
/// Starting speech-dispatcher and listing its voices takes a few seconds; a service that hangs
/// leaves the caller without voices instead of waiting for ever.
constexpr std::chrono::seconds kLoadTimeout{60};

} // namespace

QString speechVoiceLanguageTag(const QLocale& locale) {
    QString tag = QLocale::languageToCode(locale.language());
    if (locale.territory() != QLocale::AnyTerritory) {
        tag += u'-' + QLocale::territoryToCode(locale.territory());
    }
    return tag;
}

QList<QLocale> speechLocaleOrder(QList<QLocale> locales, const QLocale& user) {
    const QLocale own =
        user.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : user;
    locales.removeIf([](const QLocale& locale) { return locale.language() == QLocale::C; });
    const auto rank = [&own](const QLocale& locale) {
        if (locale.language() == own.language() && locale.territory() == own.territory()) {
            return 0;
        }
        return locale.language() == own.language() ? 1 : 2;
    };
    std::stable_sort(locales.begin(), locales.end(), [&rank](const QLocale& a, const QLocale& b) {
        const int rankA = rank(a);
        const int rankB = rank(b);
        return rankA != rankB ? rankA < rankB : a.name() < b.name();
    });
    return locales;
}

/// The speech engine and its queue of utterances, on the engine's thread. Reports go to the
/// synthesizer's thread through the functions given.
class SpeechdEngine final : public QObject {
public:
    struct Reports {
        std::function<void(quint64)> began;
        std::function<void(quint64)> speaking;
        std::function<void(quint64, SpeechUtteranceEnd)> ended;
    };

    explicit SpeechdEngine(Reports reports)
        : m_reports(std::move(reports)) {}

    QList<SpeechVoice> listVoices() {
        start();
        QList<SpeechVoice> voices;
        if (m_speech == nullptr) {
            return voices;
        }
        m_voices.clear();
        // The engine lists only the voices of its current locale.
        for (const QLocale& locale : speechLocaleOrder(m_speech->availableLocales(), QLocale::system())) {
            m_speech->setLocale(locale);
            for (const QVoice& voice : m_speech->availableVoices()) {
                if (!m_voices.contains(voice.name())) {
                    m_voices.insert(voice.name(), voice);
                    voices.append({voice.name(), speechVoiceLanguageTag(voice.locale())});
                }
            }
        }
        qCDebug(lcSpeech) << "speech engine" << kEngineName << "has" << voices.size() << "voices";
        return voices;
    }

    void enqueue(quint64 id, QString text, QString voice) {
        m_queue.push_back({id, std::move(text), std::move(voice)});
        next();
    }

    void cancel(quint64 id) {
        std::erase_if(m_queue, [id](const Queued& queued) { return queued.id == id; });
        if (m_current != id) {
            return;
        }
        m_speech->stop(QTextToSpeech::BoundaryHint::Immediate);
        if (!m_currentSpoke) {
            // Stopped before it began: the engine stays Ready and says nothing more of it.
            end(SpeechUtteranceEnd{SpeechUtteranceEnd::Status::stopped, {}});
        }
    }

private:
    struct Queued {
        quint64 id;
        QString text;
        QString voice;
    };

    void start() {
        if (m_speech != nullptr) {
            return;
        }
        if (!QTextToSpeech::availableEngines().contains(kEngineName)) {
            m_problem = QStringLiteral("The speech engine \"speechd\" is not installed.");
            qCWarning(lcSpeech) << "no speech:" << m_problem;
            return;
        }
        auto* speech = new QTextToSpeech(kEngineName, this);
        if (speech->state() == QTextToSpeech::Error) {
            m_problem = speech->errorString().isEmpty()
                            ? QStringLiteral("The speech service could not be started.")
                            : speech->errorString();
            qCWarning(lcSpeech) << "no speech:" << m_problem;
            delete speech;
            return;
        }
        m_problem.clear();
        m_speech = speech;
        connect(m_speech, &QTextToSpeech::stateChanged, this,
                [this](QTextToSpeech::State state) { stateChanged(state); });
        connect(m_speech, &QTextToSpeech::errorOccurred, this,
                [this](QTextToSpeech::ErrorReason, const QString& message) { failed(message); });
    }

    void next() {
        while (!m_current && !m_queue.empty()) {
            Queued queued = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_speech == nullptr) {
                start();
            }
            if (m_speech == nullptr) {
                m_reports.ended(queued.id, {SpeechUtteranceEnd::Status::failed, m_problem});
                continue;
            }
            const auto voice = m_voices.constFind(queued.voice);
            if (voice == m_voices.constEnd()) {
                m_reports.ended(queued.id,
                                {SpeechUtteranceEnd::Status::failed,
                                 QStringLiteral("The voice \"%1\" is not installed.").arg(queued.voice)});
                continue;
            }
            m_current = queued.id;
            m_currentSpoke = false;
            if (m_speech->voice().name() != voice->name()) {
                m_speech->setVoice(*voice);
            }
            m_reports.began(queued.id);
            m_speech->say(queued.text);
        }
    }

    void stateChanged(QTextToSpeech::State state) {
        if (!m_current) {
            return;
        }
        if (state == QTextToSpeech::Speaking && !m_currentSpoke) {
            m_currentSpoke = true;
            m_reports.speaking(*m_current);
        } else if (state == QTextToSpeech::Ready && m_currentSpoke) {
            // One utterance goes Speaking, then Ready: when it ended and when it was stopped.
            end(SpeechUtteranceEnd{});
        } else if (state == QTextToSpeech::Error) {
            failed(m_speech->errorString());
        }
    }

    void failed(const QString& message) {
        qCWarning(lcSpeech) << "speech failed:" << message;
        if (m_current) {
            end({SpeechUtteranceEnd::Status::failed,
                 message.isEmpty() ? QStringLiteral("The speech service failed.") : message});
        }
    }

    void end(SpeechUtteranceEnd how) {
        const quint64 id = *std::exchange(m_current, std::nullopt);
        m_reports.ended(id, std::move(how));
        next();
    }

    Reports m_reports;
    QTextToSpeech* m_speech = nullptr;
    QString m_problem;
    QHash<QString, QVoice> m_voices;
    std::deque<Queued> m_queue;
    std::optional<quint64> m_current;
    bool m_currentSpoke = false;
};

SpeechdSpeechSynthesizer::SpeechdSpeechSynthesizer(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_thread.setObjectName(QStringLiteral("mivo-speech"));
}

SpeechdSpeechSynthesizer::~SpeechdSpeechSynthesizer() {
    if (m_engine != nullptr) {
        m_thread.quit();
        m_thread.wait();
    }
}

SpeechdEngine& SpeechdSpeechSynthesizer::engine() {
    if (m_engine == nullptr) {
        // Reports cross to this thread as queued calls; none arrives after the destructor,
        // which joins the engine's thread first.
        SpeechdEngine::Reports reports{
            [this](quint64 id) {
                QMetaObject::invokeMethod(
                    this, [this, id] { utteranceBegan(id); }, Qt::QueuedConnection);
            },
            [this](quint64 id) {
                QMetaObject::invokeMethod(
                    this, [this, id] { utteranceSpeaking(id); }, Qt::QueuedConnection);
            },
            [this](quint64 id, SpeechUtteranceEnd end) {
                QMetaObject::invokeMethod(
                    this, [this, id, end = std::move(end)] { finish(id, end); }, Qt::QueuedConnection);
            },
        };
        m_engine = new SpeechdEngine(std::move(reports));
        m_engine->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
        m_thread.start();
    }
    return *m_engine;
}

QCoro::Task<QList<SpeechVoice>> SpeechdSpeechSynthesizer::voices() {
    if (m_voices) {
        // A copy: QCoro moves from an lvalue given to co_return.
        QList<SpeechVoice> voices = *m_voices;
        co_return voices;
    }
    if (!m_loading) {
        auto loading = std::make_shared<Loading>();
        m_loading = loading;
        SpeechdEngine* engine = &this->engine();
        QMetaObject::invokeMethod(
            engine,
            [this, engine, loading] {
                QList<SpeechVoice> voices = engine->listVoices();
                QMetaObject::invokeMethod(
                    this,
                    [this, loading, voices = std::move(voices)] {
                        loading->voices = voices;
                        // An empty list is asked again next time: the service may come later.
                        if (!voices.isEmpty()) {
                            m_voices = voices;
                        }
                        if (m_loading == loading) {
                            m_loading.reset();
                        }
                        loading->done.set();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    const std::shared_ptr<Loading> loading = m_loading;
    auto waiting = awaitBounded(loading->done.wait(), m_clock, kLoadTimeout);
    const BoundedResult<void> result = co_await std::move(waiting);
    if (result.end != WaitEnd::Completed) {
        qCWarning(lcSpeech) << "the speech service listed no voices within" << kLoadTimeout.count() << "s";
        co_return QList<SpeechVoice>{};
    }
    QList<SpeechVoice> voices = loading->voices;
    co_return voices;
}

QCoro::Task<SpeechUtteranceEnd> SpeechdSpeechSynthesizer::speak(QString text, QString voiceIdentifier,
                                                                CancellationToken stop) {
    if (stop.isCancelled()) {
        co_return SpeechUtteranceEnd{SpeechUtteranceEnd::Status::stopped, {}};
    }
    const quint64 id = ++m_nextID;
    const auto pending = std::make_shared<Pending>();
    m_pending.emplace(id, pending);
    SpeechdEngine* engine = &this->engine();
    QMetaObject::invokeMethod(
        engine,
        [engine, id, text = std::move(text), voice = std::move(voiceIdentifier)]() mutable {
            engine->enqueue(id, std::move(text), std::move(voice));
        },
        Qt::QueuedConnection);
    const CancellationRegistration registration = stop.onCancel([this, engine, id] {
        QMetaObject::invokeMethod(
            engine, [engine, id] { engine->cancel(id); }, Qt::QueuedConnection);
        finish(id, {SpeechUtteranceEnd::Status::stopped, {}});
    });
    co_await pending->done.wait();
    co_return pending->end;
}

void SpeechdSpeechSynthesizer::finish(quint64 id, SpeechUtteranceEnd end) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
        return;
    }
    const std::shared_ptr<Pending> pending = found->second;
    m_pending.erase(found);
    pending->startBound.stop();
    pending->end = std::move(end);
    pending->done.set();
}

void SpeechdSpeechSynthesizer::utteranceBegan(quint64 id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
        return;
    }
    found->second->startBound = m_clock.startTimer(kStartTimeout, [this, id] {
        QMetaObject::invokeMethod(
            m_engine, [engine = m_engine, id] { engine->cancel(id); }, Qt::QueuedConnection);
        finish(id, {SpeechUtteranceEnd::Status::failed,
                    QStringLiteral("The speech service did not begin to speak within %1 seconds.")
                        .arg(kStartTimeout.count())});
    });
}

void SpeechdSpeechSynthesizer::utteranceSpeaking(quint64 id) {
    const auto found = m_pending.find(id);
    if (found != m_pending.end()) {
        found->second->startBound.stop();
    }
}

} // namespace mivo
