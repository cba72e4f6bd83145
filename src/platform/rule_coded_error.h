#pragma once

#include <QJsonObject>
#include <QString>
#include <exception>

namespace mivo {

/// The error contract of the runtime, the actions and the repository: a stable snake_case
/// code, a details map (empty unless the type gives one) and one English sentence.
/// Coded errors travel through coroutines as exceptions and are caught at every task boundary;
/// they never reach the Qt event loop.
class RuleCodedError : public std::exception {
public:
    RuleCodedError(QString code, QString message, QJsonObject details = {});

    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    const QJsonObject& details() const noexcept { return m_details; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QJsonObject m_details;
    QByteArray m_what;
};

/// Ends every sleep, wait, process and download whose cancellation token fired.
class CancellationError final : public RuleCodedError {
public:
    CancellationError();
};

/// Ends a bounded wait whose time ran out.
class TimeoutError final : public RuleCodedError {
public:
    TimeoutError();
};

} // namespace mivo
