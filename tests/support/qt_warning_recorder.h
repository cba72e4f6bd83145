#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>

namespace mivo::test {

/// Every message of Qt's own written while the recorder lives, from any thread: warnings and
/// worse of any category but Mivo's own, and anything of Qt's "qt." categories. Messages still
/// reach the handler that was there before. One recorder at a time.
class QtWarningRecorder final {
public:
    QtWarningRecorder() {
        s_current = this;
        m_previous = qInstallMessageHandler(&QtWarningRecorder::handle);
    }
    ~QtWarningRecorder() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtWarningRecorder* self = s_current;
        if (!self) {
            return;
        }
        const QString category = QString::fromLatin1(context.category ? context.category : "default");
        const bool mivo = category.startsWith(QLatin1String("mivo"));
        const bool qtCategory = category.startsWith(QLatin1String("qt."));
        if (qtCategory || (!mivo && type != QtDebugMsg && type != QtInfoMsg)) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(category + QStringLiteral(": ") + message);
        }
        if (self->m_previous) {
            self->m_previous(type, context, message);
        }
    }

    static inline std::atomic<QtWarningRecorder*> s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace mivo::test
