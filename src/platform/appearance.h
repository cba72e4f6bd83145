#pragma once

#include <QObject>

namespace mivo {

/// The desktop's light or dark appearance. Lives on the main thread; `usesDarkAppearance`
/// may be called from any thread.
class Appearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool usesDarkAppearance() const = 0;

signals:
    /// Emitted on the main thread when the appearance changed.
    void darkAppearanceChanged(bool dark);
};

} // namespace mivo
