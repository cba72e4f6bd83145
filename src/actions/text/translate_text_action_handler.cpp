#include "actions/text/translate_text_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"
#include "model/json/json_writer.h"
#include "model/schema/rule_value_schema.h"
#include "platform/file_access.h"
#include "platform/language_recognizer.h"
#include "shared/translation_shortcut_check.h"
#include "storage/file_operations.h"

#include <QFile>
#include <QJsonObject>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kComponentKey = ActionKeys::textTranslate;
const QString kOutput = QStringLiteral("action.translate-text.translated-text");

bool hasAsciiLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

/// Writes the Shortcut's input owner-only from its creation; the error, if any. Blocking.
std::exception_ptr writeInputFile(const QString& folder, const QString& path, const QByteArray& bytes) {
    try {
        makeOwnerOnlyFolder(folder);
        writeFileAtomically(path, bytes, std::nullopt, FileAccess::ownerOnly);
        return {};
    } catch (...) {
        return std::current_exception();
    }
}

void writeToStandardOutput(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

TranslateTextActionError::TranslateTextActionError(Case kind, const QString& code, const QString& message)
    : RuleCodedError(code, message)
    , m_kind(kind) {}

TranslateTextActionError TranslateTextActionError::shortcutFailed(const QString& errorOutput) {
    return {Case::shortcutFailed, QStringLiteral("translation_shortcut_failed"),
            errorOutput.isEmpty() ? QStringLiteral("The Mivo translation Shortcut failed.") : errorOutput};
}

TranslateTextActionError TranslateTextActionError::shortcutNotInstalled() {
    return {Case::shortcutNotInstalled, QStringLiteral("translation_shortcut_not_installed"),
            QStringLiteral("Install the Mivo translation Shortcut before running this Action.")};
}

TranslateTextActionError TranslateTextActionError::emptySource() {
    return {Case::emptySource, QStringLiteral("translation_source_empty"),
            QStringLiteral("The text to translate is empty.")};
}

TranslateTextActionError TranslateTextActionError::emptyResult() {
    return {Case::emptyResult, QStringLiteral("translation_result_empty"),
            QStringLiteral("The translation Shortcut returned no text.")};
}

TranslateTextActionError TranslateTextActionError::resultTooLarge() {
    return {Case::resultTooLarge, QStringLiteral("translation_result_too_large"),
            QStringLiteral("The translation Shortcut returned more than 1 MB of text.")};
}

TranslateTextActionHandler::TranslateTextActionHandler(std::shared_ptr<RuleActionProcessRunner> runner,
                                                       TranslationShortcutCheck& check,
                                                       LanguageRecognizer& recognizer, QString folder,
                                                       LineWriter writeLine)
    : m_runner(std::move(runner))
    , m_check(check)
    , m_recognizer(recognizer)
    , m_folder(std::move(folder))
    , m_writeLine(writeLine ? std::move(writeLine) : LineWriter(&writeToStandardOutput)) {}

RuleComponentKey TranslateTextActionHandler::componentKey() const { return RuleComponentKey(kComponentKey); }

QString TranslateTextActionHandler::translationLocale(const QString& key) {
    static const QHash<QString, QString> kLocales{
        {QStringLiteral("en"), QStringLiteral("en_US")},
        {QStringLiteral("zh-Hans"), QStringLiteral("zh_CN")},
        {QStringLiteral("zh-Hant"), QStringLiteral("zh_TW")},
        {QStringLiteral("ja"), QStringLiteral("ja_JP")},
        {QStringLiteral("ko"), QStringLiteral("ko_KR")},
        {QStringLiteral("es"), QStringLiteral("es_ES")},
        {QStringLiteral("fr"), QStringLiteral("fr_FR")},
        {QStringLiteral("de"), QStringLiteral("de_DE")},
        {QStringLiteral("it"), QStringLiteral("it_IT")},
        {QStringLiteral("pt"), QStringLiteral("pt_BR")},
        {QStringLiteral("ru"), QStringLiteral("ru_RU")},
        {QStringLiteral("th"), QStringLiteral("th_TH")},
        {QStringLiteral("tr"), QStringLiteral("tr_TR")},
        {QStringLiteral("uk"), QStringLiteral("uk_UA")},
        {QStringLiteral("vi"), QStringLiteral("vi_VN")},
    };
    return kLocales.value(key, key);
}

bool TranslateTextActionHandler::isLanguageKey(const QString& key) {
    const QList<RuleValueOption>& options = RuleValueSchema::language().options;
    return std::any_of(options.begin(), options.end(),
                       [&](const RuleValueOption& option) { return option.key == key; });
}

QCoro::Task<RuleActionExecutionResult> TranslateTextActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* content = context.configuration.value(QStringLiteral("content"));
    if (content == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("content"));
    }
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(*content);
    if (composition.fragments.empty() ||
        !std::all_of(composition.fragments.begin(), composition.fragments.end(),
                     [](const RuleTextFragment& fragment) { return fragment.isConfigured(); })) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("content"));
    }
    const RuleComponentValue* storedTarget = context.configuration.value(QStringLiteral("targetLanguage"));
    const QString* targetText = storedTarget ? storedTarget->asString() : nullptr;
    const QString target = targetText ? targetText->trimmed() : QString();
    if (!isLanguageKey(target)) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                 QStringLiteral("targetLanguage"));
    }

    co_await m_check.refreshTranslationShortcutStatus();
    if (m_check.translationShortcutStatus() != RuleSystemPermissionStatus::allowed) {
        throw TranslateTextActionError::shortcutNotInstalled();
    }

    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveTextComposition(composition, std::move(context));
    const QString text = joinedText(co_await std::move(resolving));
    if (text.isEmpty()) {
        throw TranslateTextActionError::emptySource();
    }

    auto recognising = m_recognizer.dominantLanguage(text);
    const std::optional<QString> detected = co_await std::move(recognising);
    const QString source = detected && isLanguageKey(*detected) ? translationLocale(*detected)
                           : hasAsciiLetter(text)               ? QStringLiteral("en_US")
                                                                : QStringLiteral("auto");
    m_writeLine(QStringLiteral("[Translate Text] detected source language: ") +
                detected.value_or(QStringLiteral("nil")) + QStringLiteral(", resolved source language: ") +
                source);

    const QByteArray input =
        writeJson(QJsonObject{{QStringLiteral("sourceLanguage"), source},
                              {QStringLiteral("targetLanguage"), translationLocale(target)},
                              {QStringLiteral("sourceText"), text}},
                  JsonLayout::Compact);
    const QString path = m_folder + QStringLiteral("/mivo-translate-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".json");
    QFuture<std::exception_ptr> writing = QtConcurrent::run(&writeInputFile, m_folder, path, input);
    const std::exception_ptr unwritten = co_await writing;
    if (unwritten) {
        std::rethrow_exception(unwritten);
    }

    std::optional<RuleActionProcessResult> result;
    std::exception_ptr thrown;
    try {
        const ShortcutRunRequest request{
            TranslationShortcutCheck::kShortcutName, path, {}, ShortcutRunRequest::Operation::run};
        auto running = m_runner->runShortcut(request, kStandardOutputLimit, kTimeout, cancellation);
        result = co_await std::move(running);
    } catch (...) {
        thrown = std::current_exception();
    }
    QFuture<bool> removing = QtConcurrent::run([path] { return QFile::remove(path); });
    co_await removing;
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    if (result->terminationStatus != 0) {
        throw TranslateTextActionError::shortcutFailed(result->standardError);
    }
    if (result->standardOutputTruncated) {
        throw TranslateTextActionError::resultTooLarge();
    }
    const QString translation = result->standardOutput.trimmed();
    if (translation.isEmpty()) {
        throw TranslateTextActionError::emptyResult();
    }
    cancellation.throwIfCancelled();

    RuleActionExecutionResult done{
        {{kOutput, RuleComponentValue::string(translation)}},
        {
            {QStringLiteral("operation"), V::string(QStringLiteral("translate_text_shortcut"))},
            {QStringLiteral("shortcut"), V::string(TranslationShortcutCheck::kShortcutName)},
            {QStringLiteral("sourceLanguage"), V::string(source)},
            {QStringLiteral("targetLanguage"), V::string(target)},
            {QStringLiteral("sourceLength"), V::integer(characterCount(text))},
            {QStringLiteral("translatedLength"), V::integer(characterCount(translation))},
            {QStringLiteral("verification"), V::string(QStringLiteral("shortcut_returned_text"))},
        },
        RuleActionOutcome::succeeded({QStringLiteral("translation_completed"), {}}),
    };
    co_return done;
}

} // namespace mivo
