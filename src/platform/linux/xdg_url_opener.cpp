#include "platform/linux/xdg_url_opener.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>

Q_LOGGING_CATEGORY(lcURLOpener, "mivo.platform.url-opener")

namespace mivo {

struct XdgURLOpener::Pending {
    QProcess process;
    std::function<void(bool)> completion;
    ClockTimer timeout;
};

XdgURLOpener::XdgURLOpener(Clock& clock, QStringList command, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_command(std::move(command)) {}

XdgURLOpener::~XdgURLOpener() {
    for (const std::unique_ptr<Pending>& pending : m_pending) {
        pending->process.disconnect(this);
        // Only the opener goes: a browser it started is a process of its own and stays.
        if (pending->process.state() != QProcess::NotRunning) {
            pending->process.kill();
            pending->process.waitForFinished(1000);
        }
    }
}

void XdgURLOpener::open(const QUrl& url, std::function<void(bool opened)> completion) {
    auto owned = std::make_unique<Pending>();
    Pending* pending = owned.get();
    m_pending.push_back(std::move(owned));
    pending->completion = std::move(completion);
    QProcess& process = pending->process;
    process.setProgram(m_command.value(0));
    process.setArguments(m_command.mid(1) << QString::fromUtf8(url.toEncoded()));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const QString scheme = url.scheme();
    connect(&process, &QProcess::finished, this,
            [this, pending, scheme](int exitCode, QProcess::ExitStatus status) {
                const bool opened = status == QProcess::NormalExit && exitCode == 0;
                if (!opened) {
                    // Names the scheme, never the link.
                    qCInfo(lcURLOpener).noquote()
                        << QStringLiteral("No program opened the %1 link (%2 ended with %3)")
                               .arg(scheme, m_command.value(0), QString::number(exitCode));
                }
                answer(*pending, opened);
                forget(pending);
            });
    connect(&process, &QProcess::errorOccurred, this, [this, pending, scheme](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return;
        }
        qCInfo(lcURLOpener).noquote()
            << QStringLiteral("No program opened the %1 link (%2 could not be started)")
                   .arg(scheme, m_command.value(0));
        answer(*pending, false);
        forget(pending);
    });
    pending->timeout = m_clock.startTimer(kAnswerTimeout, [this, pending] { answer(*pending, true); });
    process.start();
}

void XdgURLOpener::forget(Pending* pending) {
    pending->timeout = {};
    // Deleted on the next turn: its process is still sending the signal that ended it.
    QMetaObject::invokeMethod(
        this,
        [this, pending] {
            m_pending.remove_if(
                [pending](const std::unique_ptr<Pending>& entry) { return entry.get() == pending; });
        },
        Qt::QueuedConnection);
}

void XdgURLOpener::answer(Pending& pending, bool opened) {
    if (auto completion = std::exchange(pending.completion, nullptr)) {
        completion(opened);
    }
}

} // namespace mivo
