#pragma once

#include "platform/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What the user gave an input prompt: the text as typed, and whether they pressed "Continue".
struct RuleInputPromptResult {
    QString input;
    bool continued = false;

    friend bool operator==(const RuleInputPromptResult&, const RuleInputPromptResult&) = default;
};

/// The prompts through which a run asks the user to confirm or to type a value. Each prompt is
/// a window of its own, so two runs can ask at once; a prompt always answers: the cancel answer
/// when the user cancels, closes it, or `token` fires (which closes it at once). Titles and
/// messages are plain text. Implemented by the interface; main thread.
class RulePrompts {
public:
    virtual ~RulePrompts() = default;

    /// True for "Continue".
    virtual QCoro::Task<bool> presentConfirmation(QString title, QString content,
                                                  CancellationToken token) = 0;
    /// The text (at most 300 characters) and whether the user continued; the text typed so far
    /// is kept when they cancel.
    virtual QCoro::Task<RuleInputPromptResult> presentInput(QString title, QString content,
                                                            CancellationToken token) = 0;
};

} // namespace mivo
