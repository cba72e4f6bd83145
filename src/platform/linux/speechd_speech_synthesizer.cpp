#include "platform/linux/speechd_speech_synthesizer.h"

#include "platform/audio_system.h"
#include "platform/bounded_wait.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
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

/// Carries the engine thread's reports to the synthesizer while it exists: the thread may
/// outlive it when it is stuck in a call to the speech service as the application quits.
struct SpeechdSpeechSynthesizer::Relay {
    QMutex mutex;
    SpeechdSpeechSynthesizer* synthesizer = nullptr;

    /// Queues `call` on the synthesizer's thread; dropped once it is gone. Posted under the
    /// lock, so the synthesizer exists when the call is queued; its destruction removes the
    /// calls still queued.
    void post(std::function<void(SpeechdSpeechSynthesizer&)> call) {
        QMutexLocker lock(&mutex);
        if (synthesizer != nullptr) {
            SpeechdSpeechSynthesizer* target = synthesizer;
            QMetaObject::invokeMethod(
                target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
        }
    }
};

SpeechdSpeechSynthesizer::SpeechdSpeechSynthesizer(Clock& clock, AudioSystem* sound, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sound(sound)
    , m_relay(std::make_shared<Relay>())
    , m_thread(new QThread) {
    m_relay->synthesizer = this;
    m_thread->setObjectName(QStringLiteral("mivo-speech"));
    if (m_sound != nullptr) {
        m_soundServerSeen = m_sound->state().has_value();
        connect(m_sound, &AudioSystem::changed, this, [this] { soundChanged(); });
    }
}

SpeechdSpeechSynthesizer::~SpeechdSpeechSynthesizer() {
    {
        QMutexLocker lock(&m_relay->mutex);
        m_relay->synthesizer = nullptr;
    }
    if (m_engine == nullptr) {
        delete m_thread;
        return;
    }
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kQuitTimeout))) {
        delete m_thread;
        return;
    }
    // Stuck in a call to the speech service: quitting does not wait for it. The thread and its
    // engine are left to the end of the process; the engine deletes itself if the call returns.
    qCWarning(lcSpeech) << "the speech thread did not end within"
                        << std::chrono::duration_cast<std::chrono::milliseconds>(kQuitTimeout).count()
                        << "ms; left behind";
}

SpeechdEngine& SpeechdSpeechSynthesizer::engine() {
    if (m_engine == nullptr) {
        SpeechdEngine::Reports reports{
            [relay = m_relay](quint64 id) {
                relay->post([id](SpeechdSpeechSynthesizer& self) { self.utteranceSpeaking(id); });
            },
            [relay = m_relay](quint64 id, SpeechUtteranceEnd end) {
                relay->post(
                    [id, end = std::move(end)](SpeechdSpeechSynthesizer& self) { self.finish(id, end); });
            },
        };
        m_engine = new SpeechdEngine(std::move(reports));
        m_engine->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
        m_thread->start();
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
            [relay = m_relay, engine, loading] {
                QList<SpeechVoice> voices = engine->listVoices();
                relay->post([loading, voices = std::move(voices)](SpeechdSpeechSynthesizer& self) {
                    loading->voices = voices;
                    // An empty list is asked again next time: the service may come later.
                    if (!voices.isEmpty()) {
                        self.m_voices = voices;
                    }
                    if (self.m_loading == loading) {
                        self.m_loading.reset();
                    }
                    loading->done.set();
                });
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
    pending->length = text.size();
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
    boundNextUtterance();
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
    pending->bound.stop();
    pending->end = std::move(end);
    pending->done.set();
    boundNextUtterance();
}

void SpeechdSpeechSynthesizer::boundNextUtterance() {
    // The engine speaks the utterances in the order they were asked for: the first one
    // pending is its turn. Bounded here rather than when the engine takes it up, since an
    // engine stuck in a call to the speech service takes nothing up.
    if (m_pending.empty() || m_pending.begin()->second->bounded) {
        return;
    }
    const quint64 id = m_pending.begin()->first;
    m_pending.begin()->second->bounded = true;
    if (soundServerGone()) {
        failUtterance(id, QStringLiteral("No sound server is running."));
        return;
    }
    m_pending.begin()->second->bound = m_clock.startTimer(kStartTimeout, [this, id] {
        failUtterance(id, QStringLiteral("The speech service did not begin to speak within %1 seconds.")
                              .arg(kStartTimeout.count()));
    });
}

void SpeechdSpeechSynthesizer::utteranceSpeaking(quint64 id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
        return;
    }
    const std::chrono::seconds limit = speakingTimeout(found->second->length);
    found->second->bound = m_clock.startTimer(limit, [this, id, limit] {
        failUtterance(id, QStringLiteral("The speech service did not finish speaking within %1 seconds.")
                              .arg(limit.count()));
    });
}

void SpeechdSpeechSynthesizer::failUtterance(quint64 id, const QString& message) {
    qCWarning(lcSpeech) << "speech failed:" << message;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, id] { engine->cancel(id); }, Qt::QueuedConnection);
    finish(id, {SpeechUtteranceEnd::Status::failed, message});
}

bool SpeechdSpeechSynthesizer::soundServerGone() const {
    return m_sound != nullptr && m_soundServerSeen && !m_sound->state();
}

void SpeechdSpeechSynthesizer::soundChanged() {
    if (m_sound->state()) {
        m_soundServerSeen = true;
        return;
    }
    // The server went away: what is being spoken is not heard and may never end.
    if (soundServerGone() && !m_pending.empty() && m_pending.begin()->second->bounded) {
        failUtterance(m_pending.begin()->first, QStringLiteral("The sound server went away."));
    }
}

std::chrono::seconds SpeechdSpeechSynthesizer::speakingTimeout(qsizetype length) {
    return kSpeakingTimeoutBase + std::chrono::ceil<std::chrono::seconds>(kSpeakingTimeoutPerCharacter *
                                                                          std::max<qsizetype>(length, 0));
}

} // namespace mivo
