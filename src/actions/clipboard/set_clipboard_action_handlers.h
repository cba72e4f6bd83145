#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "platform/rule_coded_error.h"

#include <functional>
#include <vector>

namespace mivo {

class Clipboard;

/// The log-relevant facts of one resolved fragment of a clipboard text.
struct SetClipboardRequestFragment {
    RuleTextFragmentSource source = RuleTextFragmentSource::customText;
    std::optional<RuleVariableReference> variableReference;
    QString resolvedValueType;

    friend bool operator==(const SetClipboardRequestFragment&, const SetClipboardRequestFragment&) = default;
};

/// The text to put on the clipboard and where its pieces came from.
struct SetClipboardRequest {
    QString text;
    std::vector<SetClipboardRequestFragment> fragments;

    friend bool operator==(const SetClipboardRequest&, const SetClipboardRequest&) = default;
};

/// The image to put on the clipboard.
struct SetClipboardImageRequest {
    QByteArray pngData;
    qint64 width = 0;
    qint64 height = 0;
    /// Where the image came from; never a path.
    RuleLoggerLoggedValue source;

    friend bool operator==(const SetClipboardImageRequest&, const SetClipboardImageRequest&) = default;
};

/// What a clipboard write reported; the handlers judge it.
struct SetClipboardOperationObservation {
    /// The clipboard already held the content: nothing was written.
    bool alreadySatisfied = false;
    bool apiCalled = false;
    bool apiSucceeded = false;
    /// The clipboard could be read back.
    bool verificationAvailable = false;
    /// What was read back equals the request.
    bool verificationMatched = false;
    /// The run's complete log details.
    RuleLoggerDetails logDetails;
};

/// Why a text was not put on the clipboard.
class SetClipboardActionError final : public RuleCodedError {
public:
    enum class Case {
        invalidContent,
        sourceUnavailable,
        permissionUnavailable,
        valueTypeMismatch,
        unsupportedValueType,
        requestFailed,
        verificationUnavailable,
        verificationMismatch,
    };

    /// Any case but the three that carry values.
    SetClipboardActionError(Case kind, RuleLoggerDetails details);
    static SetClipboardActionError permissionUnavailable(RuleSystemPermissionState state,
                                                         RuleLoggerDetails details);
    static SetClipboardActionError valueTypeMismatch(const QString& expected, const QString& received,
                                                     RuleLoggerDetails details);
    static SetClipboardActionError unsupportedValueType(const QString& valueType, RuleLoggerDetails details);

    Case kind() const noexcept { return m_kind; }

private:
    SetClipboardActionError(Case kind, QString message, RuleLoggerDetails details);
    Case m_kind;
};

/// Why an image was not put on the clipboard.
class SetClipboardImageActionError final : public RuleCodedError {
public:
    enum class Case { requestFailed, verificationUnavailable, verificationMismatch, encodingFailed };

    /// `details`: the observation's log details; ignored for `encodingFailed`.
    SetClipboardImageActionError(Case kind, RuleLoggerDetails details);

    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::clipboardSet: puts a text composed of literal fragments and variables on the
/// clipboard, unless it holds that text already, and reads it back.
class SetClipboardActionHandler final : public RuleActionHandler {
public:
    using Operation = std::function<QCoro::Task<SetClipboardOperationObservation>(SetClipboardRequest)>;

    /// `setClipboard` writes and reads back; `mechanism` names it in failure details;
    /// `unsatisfiedPermission` (empty: the run's own permission states) decides whether a
    /// variable may be read.
    SetClipboardActionHandler(Operation setClipboard, QString mechanism,
                              RuleUnsatisfiedPermission unsatisfiedPermission = {});

    /// Writes `clipboard`, which must outlive the operation.
    static Operation writeClipboardText(Clipboard& clipboard);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Operation m_setClipboard;
    QString m_mechanism;
    RuleUnsatisfiedPermission m_unsatisfiedPermission;
};

/// ActionKeys::clipboardSetImage: puts the PNG encoding of an image source on the clipboard,
/// unless it holds those bytes already, and reads it back.
class SetClipboardImageActionHandler final : public RuleActionHandler {
public:
    using Operation = std::function<QCoro::Task<SetClipboardOperationObservation>(SetClipboardImageRequest)>;

    explicit SetClipboardImageActionHandler(Operation setClipboard);

    /// Writes `clipboard`, which must outlive the operation.
    static Operation writeClipboardImage(Clipboard& clipboard);
    /// The PNG bytes of `image`. Throws SetClipboardImageActionError `encodingFailed`.
    static QByteArray encodePNGData(const QImage& image);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Operation m_setClipboard;
};

} // namespace mivo
