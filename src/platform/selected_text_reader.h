#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What one read of an application's focused element found.
struct FocusedSelection {
    /// The focused element's selected text (the empty text when it shows text but nothing is
    /// selected); none when the application has no focused element offering text, or did not
    /// answer.
    std::optional<QString> text;
    /// Why there is no text, for the log (never the text itself).
    QString reason;
    /// The application took too long to answer a question of the read (its text is then
    /// none): it is busy or stopped, not without a selection.
    bool unanswered = false;
};

/// The text selected in the focused element of one application, read through the desktop's
/// accessibility service. Lives on the main thread and never blocks it. A read may take as
/// long as the application takes to answer: callers bound it.
class SelectedTextReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The selection of the focused element of the application whose process is
    /// `processIdentifier`.
    virtual QCoro::Task<FocusedSelection> readFocusedSelection(qint64 processIdentifier) = 0;

    /// The name under which this backend's reads appear in the logs.
    virtual QString callName() const = 0;
};

} // namespace mivo
