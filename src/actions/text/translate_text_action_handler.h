#pragma once

#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

#include <chrono>
#include <functional>
#include <memory>

namespace mivo {

class LanguageRecognizer;
class RuleActionProcessRunner;
class TranslationShortcutCheck;

/// The failures of text translation; the sentence is the message, no details.
class TranslateTextActionError final : public RuleCodedError {
public:
    enum class Case { shortcutFailed, shortcutNotInstalled, emptySource, emptyResult, resultTooLarge };

    /// `errorOutput`: the Shortcut's error output, trimmed; empty gives a sentence of our own.
    static TranslateTextActionError shortcutFailed(const QString& errorOutput);
    static TranslateTextActionError shortcutNotInstalled();
    static TranslateTextActionError emptySource();
    static TranslateTextActionError emptyResult();
    static TranslateTextActionError resultTooLarge();

    Case kind() const noexcept { return m_kind; }

private:
    TranslateTextActionError(Case kind, const QString& code, const QString& message);
    Case m_kind;
};

/// ActionKeys::textTranslate: hands the resolved text, its recognised source language and the
/// target language to the user's Shortcut "Mivo.TranslateText" and offers what it prints as
/// "action.translate-text.translated-text".
///
/// The input goes as compact JSON {"sourceLanguage", "targetLanguage", "sourceText"} (locales
/// such as "ja_JP", or "auto") in "mivo-translate-<UUID>.json" in the private folder, written
/// owner-only before the run and removed after it, whatever happened. Every failure is thrown.
/// Neither text is logged, only their lengths.
class TranslateTextActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 kStandardOutputLimit = 1048576;
    static constexpr std::chrono::seconds kTimeout{300};

    /// Takes one diagnostic line.
    using LineWriter = std::function<void(const QString&)>;

    /// `folder`: where the input file goes (made 0700 before use). `writeLine` defaults to the
    /// process's standard output. Everything given must outlive the handler.
    TranslateTextActionHandler(std::shared_ptr<RuleActionProcessRunner> runner,
                               TranslationShortcutCheck& check, LanguageRecognizer& recognizer,
                               QString folder, LineWriter writeLine = {});

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The locale the Shortcut receives for a language key ("ja" gives "ja_JP"); any other
    /// text is given back as it is.
    static QString translationLocale(const QString& key);
    /// Whether `key` is one of the fifteen languages.
    static bool isLanguageKey(const QString& key);

private:
    std::shared_ptr<RuleActionProcessRunner> m_runner;
    TranslationShortcutCheck& m_check;
    LanguageRecognizer& m_recognizer;
    QString m_folder;
    LineWriter m_writeLine;
};

} // namespace mivo
