#include "engine/files/rule_resolved_file_resource.h"

#include "shared/user_path.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

using Case = RuleFileResourceResolutionError::Case;
using Kind = RuleResolvedFileResource::Kind;

/// What stands at an absolute path: nothing, a folder, or anything else (a file). Follows links.
enum class Found { nothing, folder, file };

Found lookUp(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return Found::nothing;
    }
    return info.isDir() ? Found::folder : Found::file;
}

QCoro::Task<RuleResolvedFileResource> checkPath(QString text, std::optional<Kind> expected, QString source,
                                                CancellationToken token) {
    token.throwIfCancelled();
    const std::optional<QString> path = absoluteUserPath(text);
    if (!path) {
        const QString given = text.trimmed();
        throw RuleFileResourceResolutionError(Case::resourceUnavailable,
                                              given.isEmpty() ? std::nullopt : std::optional(given));
    }
    QFuture<Found> lookup = QtConcurrent::run(&lookUp, *path);
    const Found found = co_await lookup;
    if (found == Found::nothing) {
        throw RuleFileResourceResolutionError(Case::resourceUnavailable, *path);
    }
    const Kind kind = found == Found::folder ? Kind::folder : Kind::file;
    if (expected && *expected != kind) {
        throw RuleFileResourceResolutionError(Case::resourceTypeMismatch, *path);
    }
    QString urlPath = *path;
    if (kind == Kind::folder && !urlPath.endsWith(u'/')) {
        urlPath.append(u'/');
    }
    co_return RuleResolvedFileResource{QUrl::fromLocalFile(urlPath), kind, source};
}

RuleFileResourceRequirement requirementOf(std::optional<Kind> expected) {
    if (!expected) {
        return RuleFileResourceRequirement::fileOrFolder;
    }
    return *expected == Kind::file ? RuleFileResourceRequirement::file : RuleFileResourceRequirement::folder;
}

} // namespace

const char* RuleFileResourceResolutionError::what() const noexcept {
    switch (m_kind) {
    case Case::resourceUnavailable:
        return "resourceUnavailable";
    case Case::resourceTypeMismatch:
        return "resourceTypeMismatch";
    case Case::variableUnavailable:
        return "variableUnavailable";
    }
    return "";
}

QString sentenceNamingPath(const QString& sentence, const std::optional<QString>& path) {
    if (!path) {
        return sentence;
    }
    QString named = sentence;
    if (named.endsWith(u'.')) {
        named.chop(1);
    }
    return named + QStringLiteral(": ") + *path;
}

QString RuleResolvedFileResource::path() const {
    QString local = url.toLocalFile();
    while (local.size() > 1 && local.endsWith(u'/')) {
        local.chop(1);
    }
    return local;
}

QString rawValue(RuleResolvedFileResource::Kind kind) {
    return kind == Kind::folder ? QStringLiteral("folder") : QStringLiteral("file");
}

QCoro::Task<RuleResolvedFileResource>
RuleResolvedFileResource::resolve(RuleFileResourceConfiguration configuration,
                                  std::optional<RuleActionVariableResolver> resolver,
                                  std::optional<Kind> expected, CancellationToken token) {
    if (configuration.source == RuleFileResourceSource::selected) {
        co_return co_await checkPath(configuration.path, expected, QStringLiteral("selected"), token);
    }
    if (!configuration.variable || !resolver) {
        throw RuleFileResourceResolutionError(Case::variableUnavailable);
    }
    const std::optional<RuleAvailableVariable> variable =
        resolver->availableVariable(*configuration.variable);
    if (!variable) {
        throw RuleFileResourceResolutionError(Case::variableUnavailable);
    }
    if (!RuleFileResourceConfiguration::acceptsVariableSchema(variable->schema, requirementOf(expected))) {
        throw RuleFileResourceResolutionError(Case::resourceTypeMismatch);
    }
    const std::optional<RuleComponentValue> value = co_await resolver->value(*configuration.variable);
    const QString* text = value ? value->asString() : nullptr;
    if (!text) {
        throw RuleFileResourceResolutionError(Case::resourceTypeMismatch);
    }
    co_return co_await checkPath(*text, expected, QStringLiteral("variable"), token);
}

} // namespace mivo
