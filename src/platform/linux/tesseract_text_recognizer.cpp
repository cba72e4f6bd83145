#include "platform/linux/tesseract_text_recognizer.h"

#include "platform/child_ending_with_parent.h"
#include "platform/child_spawn_attributes.h"
#include "platform/freed_memory.h"
#include "platform/helper_files.h"
#include "platform/linux/tesseract_recognition_protocol.h"

#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QtConcurrent>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace mivo {

namespace protocol = tesseract_recognition;

/// The running helper: its pid and the recogniser's end of its socket, which the worker's jobs
/// alone start, use and end. Another thread may only kill it, through `abandon`: `mutex` is held
/// wherever `pid`, `working` or `closing` change, so a kill never reaches a pid reaped meanwhile.
struct TesseractHelperProcess {
    pid_t pid = -1;
    int socket = -1;
    std::mutex mutex;
    /// The abandonment flag of the recognition the helper works on now, if any.
    const std::atomic<bool>* working = nullptr;
    /// The recogniser is going: no job starts a helper or waits on one any more.
    bool closing = false;
};

namespace {

using namespace std::chrono_literals;

using Result = std::variant<QStringList, TextRecognitionFailure, HelperMissingError>;

const QString kDomain = QStringLiteral("Tesseract");

/// The longest the helper may stay silent while it works on an image (it loads its languages
/// first when it has just started) before it counts as hung.
constexpr std::chrono::minutes kAnswerSilence{5};

constexpr int kEngineNotStarted = -4;
constexpr int kEngineEnded = -5;

TextRecognitionFailure failure(int code) {
    switch (code) {
    case protocol::kNoLanguageInstalled:
        return TextRecognitionFailure(kDomain, code, QStringLiteral("No recognition language is installed."));
    case protocol::kLanguagesNotLoaded:
        return TextRecognitionFailure(kDomain, code,
                                      QStringLiteral("The recognition languages could not be loaded."));
    default:
        return TextRecognitionFailure(kDomain, protocol::kNotRecognised,
                                      QStringLiteral("The image could not be recognised."));
    }
}

/// Starts the helper with one end of a socket as its standard input and output, its standard
/// error shared with ours, every other descriptor closed, the default signal dispositions and
/// an empty signal mask. It stays in Mivo's process group, which the adopted-child reaper leaves
/// to those who started its members. Why it cannot start (the errno text); throws
/// HelperMissingError when the helper is not installed. Worker only.
std::optional<QString> start(TesseractHelperProcess& helper) {
    const QByteArray program =
        QFile::encodeName(helperFilePath(HelperKind::program, QStringLiteral(MIVO_TESSERACT_HELPER)));
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    ChildSpawnAttributes attributes;
    // Ended with Mivo, however Mivo ends: the parent-death signal comes when the worker's thread
    // ends, which lives as long as the recogniser (its threads never expire).
    const ChildCommand command = childEndingWithParent(QFile::decodeName(program), {});
    std::vector<QByteArray> texts{QFile::encodeName(command.program)};
    for (const QString& argument : command.arguments) {
        texts.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> argv;
    for (QByteArray& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return QString::fromLocal8Bit(std::strerror(spawned));
    }
    const std::lock_guard lock(helper.mutex);
    helper.pid = pid;
    helper.socket = ends[0];
    return std::nullopt;
}

/// Ends the helper: closing its socket tells it to end, `kill` ends it at once. Answers how it
/// ended ("exit status 2", "signal 11"). Blocks until it has; worker only.
QString end(TesseractHelperProcess& helper, bool kill) {
    if (helper.pid < 0) {
        return {};
    }
    if (kill) {
        ::kill(helper.pid, SIGKILL);
    }
    ::close(std::exchange(helper.socket, -1));
    // Waited for without reaping it, so that it keeps its pid until `pid` no longer names it.
    siginfo_t ended{};
    while (::waitid(P_PID, idtype_t(helper.pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    {
        const std::lock_guard lock(helper.mutex);
        while (::waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
        }
        helper.pid = -1;
    }
    return WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                               : QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

/// The helper's answer to one image, or nullopt when it did not give one.
std::optional<Result> exchange(TesseractHelperProcess& helper, const protocol::RequestHeader& header,
                               const QImage& flat) {
    if (!protocol::sendAll(helper.socket, &header, sizeof header)) {
        return std::nullopt;
    }
    const std::size_t rowBytes = std::size_t(header.width) * 3;
    for (int row = 0; row < flat.height(); ++row) {
        if (!protocol::sendAll(helper.socket, flat.constScanLine(row), rowBytes)) {
            return std::nullopt;
        }
    }
    protocol::AnswerHeader answer;
    if (!protocol::receiveAll(helper.socket, &answer, sizeof answer, kAnswerSilence)) {
        return std::nullopt;
    }
    if (answer.failureCode != 0) {
        return failure(answer.failureCode);
    }
    QStringList lines;
    for (std::uint32_t index = 0; index < answer.lineCount; ++index) {
        std::uint32_t length = 0;
        if (!protocol::receiveAll(helper.socket, &length, sizeof length, kAnswerSilence)) {
            return std::nullopt;
        }
        QByteArray text(qsizetype(length), Qt::Uninitialized);
        if (!protocol::receiveAll(helper.socket, text.data(), length, kAnswerSilence)) {
            return std::nullopt;
        }
        const QString line = QString::fromUtf8(text).trimmed();
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

/// Whether the job of `abandoned` is to stop (its recognition was abandoned, or the recogniser is
/// going); when not, marks it as the helper's work until `finishWork`.
bool startWork(TesseractHelperProcess& helper, const std::atomic<bool>& abandoned) {
    const std::lock_guard lock(helper.mutex);
    if (abandoned || helper.closing) {
        return false;
    }
    helper.working = &abandoned;
    return true;
}

/// Whether the job of `abandoned` is to stop now: its recognition was abandoned, or the recogniser
/// is going (which finds no helper to kill while one is still starting).
bool mustStop(TesseractHelperProcess& helper, const std::atomic<bool>& abandoned) {
    const std::lock_guard lock(helper.mutex);
    return abandoned || helper.closing;
}

void finishWork(TesseractHelperProcess& helper) {
    const std::lock_guard lock(helper.mutex);
    helper.working = nullptr;
}

/// Blocking; runs on the recogniser's one worker thread. An abandoned recognition answers
/// nothing of use: its caller no longer waits for the lines.
Result recognizeOnWorker(TesseractHelperProcess& helper, const QImage& image, std::atomic<bool>& holdsEngine,
                         const std::atomic<bool>& abandoned) {
    if (!startWork(helper, abandoned)) {
        return failure(protocol::kNotRecognised);
    }
    const auto finished = qScopeGuard([&helper] { finishWork(helper); });
    if (image.isNull() || image.width() > int(protocol::kLongestSide) ||
        image.height() > int(protocol::kLongestSide)) {
        return failure(protocol::kNotRecognised);
    }
    // Transparent parts read as white paper, as they show in most viewers.
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    const protocol::RequestHeader header{std::uint32_t(flat.width()), std::uint32_t(flat.height())};
    // A helper that ended while idle (killed, say) fails the exchange at once: a new one gets
    // the image. One started for this image is not tried again.
    for (bool fresh = helper.pid < 0;; fresh = true) {
        if (mustStop(helper, abandoned)) {
            return failure(protocol::kNotRecognised);
        }
        if (helper.pid < 0) {
            std::optional<QString> error;
            try {
                error = start(helper);
            } catch (const HelperMissingError& missing) {
                holdsEngine = false;
                return missing;
            }
            if (error) {
                holdsEngine = false;
                return TextRecognitionFailure(
                    kDomain, kEngineNotStarted,
                    QStringLiteral("The recognition engine could not be started: %1").arg(*error));
            }
            holdsEngine = true;
            // Abandoned, or the recogniser going, while it started: `abandon` found no helper to
            // kill.
            if (mustStop(helper, abandoned)) {
                end(helper, true);
                holdsEngine = false;
                return failure(protocol::kNotRecognised);
            }
        }
        if (std::optional<Result> answered = exchange(helper, header, flat)) {
            return std::move(*answered);
        }
        // Crashed, hung, or killed for an abandoned recognition: either way it is ended.
        const QString ending = end(helper, true);
        holdsEngine = false;
        if (fresh || abandoned) {
            return TextRecognitionFailure(
                kDomain, kEngineEnded,
                QStringLiteral("The recognition engine ended without answering (%1).").arg(ending));
        }
    }
}

/// Ends the helper (`kill`: at once, without its own clean-up), and gives back what the images
/// sent to it left in the allocator. Blocking; runs on the worker.
void releaseOnWorker(TesseractHelperProcess& helper, std::atomic<bool>& holdsEngine, bool kill) {
    if (helper.pid >= 0) {
        end(helper, kill);
        returnFreedMemory();
    }
    holdsEngine = false;
}

/// Gives up the recognition of `abandoned` (none: every recognition, as the recogniser goes):
/// a helper working on it is killed, which ends the worker's wait for its answer at once, and a
/// job that has not begun does nothing. Any thread; never waits.
void abandon(TesseractHelperProcess& helper, std::atomic<bool>* abandoned) {
    const std::lock_guard lock(helper.mutex);
    if (abandoned != nullptr) {
        *abandoned = true;
    } else {
        helper.closing = true;
    }
    if (helper.pid >= 0 && helper.working != nullptr &&
        (abandoned == nullptr || helper.working == abandoned)) {
        ::kill(helper.pid, SIGKILL);
    }
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(Clock& clock)
    : m_clock(clock)
    , m_helper(std::make_shared<TesseractHelperProcess>()) {
    m_worker.setMaxThreadCount(1);
    // The helper's socket and pid belong to the worker's jobs, run one at a time.
    m_worker.setExpiryTimeout(-1);
}

TesseractTextRecognizer::~TesseractTextRecognizer() {
    // The recogniser's owner is waiting: the helper has nothing to keep, and ends at once, even
    // in the middle of an image (the recognitions still waiting are gone with the recogniser).
    abandon(*m_helper, nullptr);
    static_cast<void>(QtConcurrent::run(
        &m_worker, [helper = m_helper, holds = m_holdsEngine] { releaseOnWorker(*helper, *holds, true); }));
    m_worker.waitForDone();
}

QCoro::Task<QStringList> TesseractTextRecognizer::recognize(QImage image, CancellationToken token) {
    token.throwIfCancelled();
    m_release.stop();
    ++m_running;
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<std::atomic<bool>> holds = m_holdsEngine;
    const std::shared_ptr<TesseractHelperProcess> helper = m_helper;
    const auto abandoned = std::make_shared<std::atomic<bool>>(false);
    // Named, never a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<Result> running =
        QtConcurrent::run(&m_worker, [helper, holds, abandoned, image = std::move(image)] {
            return recognizeOnWorker(*helper, image, *holds, *abandoned);
        });
    // A cancellation kills the helper in the middle of the image: the worker's answer then
    // comes at once, and a helper starts again for the next image.
    CancellationRegistration cancelling =
        token.onCancel([helper, abandoned] { abandon(*helper, abandoned.get()); });
    const Result result = co_await running;
    cancelling.reset();
    if (!alive.expired() && --m_running == 0) {
        // The timer ends with the recogniser. The release queues behind any recognition that
        // starts meanwhile: the worker runs one job at a time, in order, and a recognition
        // after the release starts a helper again.
        m_release = m_clock.startTimer(kIdleRelease, [this, helper, holds] {
            static_cast<void>(
                QtConcurrent::run(&m_worker, [helper, holds] { releaseOnWorker(*helper, *holds, false); }));
        });
    }
    if (*abandoned) {
        throw CancellationError();
    }
    if (const auto* failed = std::get_if<TextRecognitionFailure>(&result)) {
        throw *failed;
    }
    if (const auto* missing = std::get_if<HelperMissingError>(&result)) {
        throw *missing;
    }
    co_return std::get<QStringList>(result);
}

} // namespace mivo
