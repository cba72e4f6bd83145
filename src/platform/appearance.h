#pragma once

#include "platform/cancellation_token.h"
#include "platform/system_request_answer.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The desktop's light or dark appearance. Lives on the main thread; `usesDarkAppearance`
/// may be called from any thread.
class Appearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool usesDarkAppearance() const = 0;

    /// The request for the dark (or light) appearance, as logs name it.
    virtual QString requestName(bool dark) const = 0;
    /// Asks the desktop for the dark (or light) appearance and answers whether it took the
    /// request; the change itself is announced by `darkAppearanceChanged` once the desktop shows
    /// it. A stop through `token` ends a request still under way (its answer no longer matters).
    virtual QCoro::Task<SystemRequestAnswer> requestDarkAppearance(bool dark, CancellationToken token) = 0;

signals:
    /// Emitted on the main thread when the appearance changed.
    void darkAppearanceChanged(bool dark);
};

} // namespace mivo
