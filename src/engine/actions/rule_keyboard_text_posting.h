#pragma once

#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

namespace mivo {

class InputInjector;

/// Why typed text could not be sent.
class RuleKeyboardEventPostingError final : public std::exception {
public:
    enum class Case { eventSourceUnavailable, eventCreationFailed };
    explicit RuleKeyboardEventPostingError(Case kind)
        : m_kind(kind) {}
    Case kind() const noexcept { return m_kind; }
    const char* what() const noexcept override;

private:
    Case m_kind;
};

/// Types the whole `text` into the focused window through `injector`, in one piece.
/// A missing injector, a display without synthetic input or keys held past the injector's wait
/// throw `eventSourceUnavailable`; input the display refused throws `eventCreationFailed`.
QCoro::Task<void> postUnicodeText(QString text, InputInjector* injector);

} // namespace mivo
