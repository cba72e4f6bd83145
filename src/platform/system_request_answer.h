#pragma once

#include <QString>

namespace mivo {

/// How the system answered one request.
struct SystemRequestAnswer {
    enum class Status {
        /// The system took the request.
        accepted,
        /// The system answered with an error (a refusal included): `errorName` says which.
        refused,
        /// Nothing was sent: the service that would carry the request is not there.
        unavailable,
        /// Nothing was sent: this backend never makes the request here.
        unsupported,
    };
    Status status = Status::accepted;
    /// The system's name for the error ("org.freedesktop.DBus.Error.AccessDenied"); empty unless
    /// refused or unavailable.
    QString errorName;
    /// The system's sentence for the error.
    QString errorMessage;

    bool isAccepted() const { return status == Status::accepted; }
    friend bool operator==(const SystemRequestAnswer&, const SystemRequestAnswer&) = default;
};

} // namespace mivo
