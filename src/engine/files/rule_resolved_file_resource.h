#pragma once

#include "engine/actions/rule_action_variable_resolver.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "platform/cancellation_token.h"

#include <QUrl>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why a file or folder parameter names no usable item. Carries no code or sentence of its own:
/// each action turns it into its own coded error, naming `path` in its sentence.
class RuleFileResourceResolutionError final : public std::exception {
public:
    enum class Case { resourceUnavailable, resourceTypeMismatch, variableUnavailable };
    explicit RuleFileResourceResolutionError(Case kind, std::optional<QString> path = std::nullopt)
        : m_kind(kind)
        , m_path(std::move(path)) {}
    Case kind() const noexcept { return m_kind; }
    /// The path that could not be used: absolute once the text became one, else the text as
    /// given (trimmed); none for a blank text and a variable that gave no text.
    const std::optional<QString>& path() const noexcept { return m_path; }
    const char* what() const noexcept override;

private:
    Case m_kind;
    std::optional<QString> m_path;
};

/// `sentence` naming the path of the failure: "The file could not be found: /home/ann/a.txt"
/// (its final full stop before the path dropped); unchanged without a path. A path is shown
/// as it is, whatever it holds (the user's own text).
QString sentenceNamingPath(const QString& sentence, const std::optional<QString>& path);

/// The item a file or folder parameter names, checked to exist with the expected kind.
struct RuleResolvedFileResource {
    enum class Kind { file, folder };

    /// The item's local file URL; a folder's ends in "/".
    QUrl url;
    Kind kind = Kind::file;
    /// "selected" for a path the parameter holds, "variable" for a variable's value.
    QString source;

    /// The item's path (no trailing "/").
    QString path() const;

    /// Resolves `configuration`: a typed path, or the text value of the variable it names (read
    /// through `resolver`). The path is trimmed and a leading "~" expanded; a path that is
    /// still relative, empty, or names nothing is `resourceUnavailable`; an item of the other
    /// kind than `expected` (none: either) or a variable that cannot give one is
    /// `resourceTypeMismatch`; a missing reference, resolver or variable is
    /// `variableUnavailable`. The file system is asked off the calling thread. Throws
    /// RuleFileResourceResolutionError, or CancellationError when `token` fired before a check.
    static QCoro::Task<RuleResolvedFileResource> resolve(RuleFileResourceConfiguration configuration,
                                                         std::optional<RuleActionVariableResolver> resolver,
                                                         std::optional<Kind> expected,
                                                         CancellationToken token = {});

    friend bool operator==(const RuleResolvedFileResource&, const RuleResolvedFileResource&) = default;
};

/// "file" or "folder".
QString rawValue(RuleResolvedFileResource::Kind kind);

} // namespace mivo
