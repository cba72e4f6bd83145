#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <optional>

namespace mivo::test {

/// The messages that `keep` turns into lines (it answers none for the others), written while
/// the recorder lives, from any thread. Messages still reach the handler that was there before.
/// One recorder at a time.
class QtMessageRecorder {
public:
    using Filter =
        std::function<std::optional<QString>(QtMsgType, const QMessageLogContext&, const QString&)>;

    explicit QtMessageRecorder(Filter keep)
        : m_keep(std::move(keep)) {
        s_current = this;
        m_previous = qInstallMessageHandler(&QtMessageRecorder::handle);
    }
    ~QtMessageRecorder() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QtMessageRecorder(const QtMessageRecorder&) = delete;
    QtMessageRecorder& operator=(const QtMessageRecorder&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

    /// The messages of one logging category, as they were written.
    static Filter category(const char* name) {
        return [name](QtMsgType, const QMessageLogContext& context,
                      const QString& message) -> std::optional<QString> {
            if (context.category != nullptr && qstrcmp(context.category, name) == 0) {
                return message;
            }
            return std::nullopt;
        };
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageRecorder* self = s_current;
        if (!self) {
            return;
        }
        if (std::optional<QString> line = self->m_keep(type, context, message)) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(*line);
        }
        if (self->m_previous) {
            self->m_previous(type, context, message);
        }
    }

    static inline std::atomic<QtMessageRecorder*> s_current = nullptr;
    Filter m_keep;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

/// Every message of Qt's own: warnings and worse of any category but Mivo's own, and anything of
/// Qt's "qt." categories, each as "category: message". The offscreen platform's notes on what it
/// cannot do ("This plugin does not support …") are no fault of the code under test.
class QtWarningRecorder final : public QtMessageRecorder {
public:
    QtWarningRecorder()
        : QtMessageRecorder(&qtWarning) {}

private:
    static std::optional<QString> qtWarning(QtMsgType type, const QMessageLogContext& context,
                                            const QString& message) {
        const QString category = QString::fromLatin1(context.category ? context.category : "default");
        const bool mivo = category.startsWith(QLatin1String("mivo"));
        const bool qtCategory = category.startsWith(QLatin1String("qt."));
        const bool offscreenNote = message.startsWith(QLatin1String("This plugin does not support"));
        if (!offscreenNote && (qtCategory || (!mivo && type != QtDebugMsg && type != QtInfoMsg))) {
            return category + QStringLiteral(": ") + message;
        }
        return std::nullopt;
    }
};

} // namespace mivo::test
