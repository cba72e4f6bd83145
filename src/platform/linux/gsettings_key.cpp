#include "platform/linux/gsettings_key.h"

#include "platform/child_ending_with_parent.h"

#include <QProcess>
#include <QThread>

namespace mivo {

namespace {

/// Reads GVariant text: strings in single or double quotes with its escapes, and the marks
/// around them.
class VariantText {
public:
    explicit VariantText(QStringView text)
        : m_text(text) {}

    bool atEnd() {
        skipSpace();
        return m_at == m_text.size();
    }

    bool take(QChar mark) {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == mark) {
            ++m_at;
            return true;
        }
        return false;
    }

    /// A type annotation such as "@as ", as an empty array is printed with.
    void skipType() {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == u'@') {
            while (m_at < m_text.size() && !m_text[m_at].isSpace() && m_text[m_at] != u'[') {
                ++m_at;
            }
        }
    }

    std::optional<QString> string() {
        skipSpace();
        if (m_at == m_text.size() || (m_text[m_at] != u'\'' && m_text[m_at] != u'"')) {
            return std::nullopt;
        }
        const QChar quote = m_text[m_at++];
        QString value;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at++];
            if (c == quote) {
                return value;
            }
            if (c != u'\\') {
                value.append(c);
                continue;
            }
            if (m_at == m_text.size()) {
                break;
            }
            const QChar escaped = m_text[m_at++];
            switch (escaped.unicode()) {
            case 'a':
                value.append(u'\a');
                break;
            case 'b':
                value.append(u'\b');
                break;
            case 'f':
                value.append(u'\f');
                break;
            case 'n':
                value.append(u'\n');
                break;
            case 'r':
                value.append(u'\r');
                break;
            case 't':
                value.append(u'\t');
                break;
            case 'v':
                value.append(u'\v');
                break;
            case 'u':
            case 'U': {
                const qsizetype digits = escaped == u'u' ? 4 : 8;
                bool ok = false;
                const uint code = m_text.mid(m_at, digits).toUInt(&ok, 16);
                if (!ok || m_at + digits > m_text.size() || code > 0x10FFFF) {
                    return std::nullopt;
                }
                m_at += digits;
                const char32_t character = code;
                value.append(QString::fromUcs4(&character, 1));
                break;
            }
            default:
                value.append(escaped); // \\, \' and \" stand for themselves.
            }
        }
        return std::nullopt; // Not closed.
    }

private:
    void skipSpace() {
        while (m_at < m_text.size() && m_text[m_at].isSpace()) {
            ++m_at;
        }
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

GSettingsKey::GSettingsKey(const QString& schema, const QString& key, QObject* parent)
    : QObject(parent)
    , m_key(key) {
    m_monitor = child({QStringLiteral("monitor"), schema, key});
    m_read = child({QStringLiteral("get"), schema, key});
    connect(m_read, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // A missing schema or key is a complaint and status 1.
        if (!m_valueRead && (status != QProcess::NormalExit || exitCode != 0)) {
            emit unreadable();
        }
    });
    connect(m_read, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            emit unreadable();
        }
    });
    // From the event loop: a missing gsettings is said at once, and the owner is to hear it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_monitor->start();
            m_read->start();
        },
        Qt::QueuedConnection);
}

GSettingsKey::~GSettingsKey() {
    for (QProcess* process : {m_monitor, m_read}) {
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning) {
            delete process;
            continue;
        }
        process->kill();
        if (QThread::currentThread()->loopLevel() == 0) {
            // No event loop is left to hear it end (the application is going): reaped here,
            // a moment after the kill, rather than left behind.
            process->waitForFinished(1000);
            delete process;
            continue;
        }
        // Gone once it has ended (deleting it running would wait for it, and Qt would warn).
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
}

QProcess* GSettingsKey::child(const QStringList& arguments) {
    auto* process = new QProcess(this);
    // The monitor runs as long as this lives: it must not outlive Mivo when Mivo is killed.
    const ChildCommand command = childEndingWithParent(QStringLiteral("gsettings"), arguments);
    process->setProgram(command.program);
    process->setArguments(command.arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        while (process->canReadLine()) {
            onLine(process, process->readLine());
        }
    });
    // Its complaints (no schema) are not ours to print.
    connect(process, &QProcess::readyReadStandardError, process,
            [process] { process->readAllStandardError(); });
    return process;
}

void GSettingsKey::onLine(const QProcess* child, const QByteArray& line) {
    QString value = QString::fromUtf8(line).trimmed();
    if (child == m_monitor) {
        // "<key>: <value>"; the value itself may hold colons.
        const QString prefix = m_key + u':';
        if (!value.startsWith(prefix)) {
            return;
        }
        value = value.mid(prefix.size()).trimmed();
        m_changed = true;
    } else if (m_changed || m_valueRead) {
        return;
    }
    m_valueRead = true;
    emit valueChanged(value);
}

std::optional<QList<QStringList>> GSettingsKey::stringItems(QStringView text) {
    VariantText reader(text);
    reader.skipType();
    if (!reader.take(u'[')) {
        return std::nullopt;
    }
    QList<QStringList> items;
    if (!reader.take(u']')) {
        do {
            QStringList item;
            const bool tuple = reader.take(u'(');
            do {
                std::optional<QString> string = reader.string();
                if (!string) {
                    return std::nullopt;
                }
                item.append(std::move(*string));
            } while (tuple && reader.take(u','));
            if (tuple && !reader.take(u')')) {
                return std::nullopt;
            }
            items.append(std::move(item));
        } while (reader.take(u','));
        if (!reader.take(u']')) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return items;
}

} // namespace mivo
