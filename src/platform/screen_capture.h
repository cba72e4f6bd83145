#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why the desktop's pixels could not be read, as the backend names it.
class ScreenCaptureError final : public std::exception {
public:
    ScreenCaptureError(QString domain, qint64 code, QString message);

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

/// The names under which a backend's calls appear in the logs.
struct ScreenCaptureCallNames {
    /// Reading one image of the desktop.
    QString capture;
    /// Finding the screens and windows that can be captured.
    QString content;
    /// The capture service as a whole, for its failures.
    QString framework;
};

/// Still images of what the desktop shows. Main thread; the reading happens off it.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    /// The desktop's pixels within `area` (desktop pixels, inside the desktop), sRGB, one
    /// pixel per point. What covers a window shows where no compositor keeps windows apart.
    /// Throws ScreenCaptureError.
    virtual QCoro::Task<QImage> capture(QRect area) = 0;

    virtual ScreenCaptureCallNames callNames() const = 0;
};

} // namespace mivo
