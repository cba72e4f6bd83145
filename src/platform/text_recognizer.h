#pragma once

#include "platform/cancellation_token.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <exception>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why the recogniser could not read an image, as the engine names it.
class TextRecognitionFailure final : public std::exception {
public:
    TextRecognitionFailure(QString domain, qint64 code, QString message);

    const QString& domain() const noexcept { return m_domain; }
    qint64 code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    qint64 m_code;
    QString m_message;
    QByteArray m_what;
};

/// Reads text out of images. Main thread; the recognition runs off it.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    /// The lines of text found in `image`, in reading order, each without line breaks of its
    /// own ending it; empty when there is none. Throws TextRecognitionFailure,
    /// HelperMissingError when a helper program it needs is not installed, or
    /// CancellationError once `token` fires: the recognition is then given up at once.
    virtual QCoro::Task<QStringList> recognize(QImage image, CancellationToken token = {}) = 0;

    /// The name of the recognition call in the logs.
    virtual QString callName() const = 0;
};

} // namespace mivo
