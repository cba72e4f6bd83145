#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/value_renderers.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace mivo {

/// The layout of a date-and-time schedule sentence: words and parameter fields, one list per
/// repeat mode. The sentence and the inline editor are laid out from the same fragments, so a
/// translation that reorders the words reorders the editor's fields too.
struct RuleScheduleDateTimeLayout {
    struct Fragment {
        struct Parameter {
            QString id;
            /// The field's preferred width; none for a field that sizes itself.
            std::optional<double> width;
            friend bool operator==(const Parameter&, const Parameter&) = default;
        };
        std::variant<QString, Parameter> kind;

        static Fragment text(QString words) { return {std::move(words)}; }
        static Fragment parameter(QString id, std::optional<double> width) {
            return {Parameter{std::move(id), width}};
        }
        const QString* asText() const { return std::get_if<QString>(&kind); }
        const Parameter* asParameter() const { return std::get_if<Parameter>(&kind); }
        /// "text:" + words, or "parameter:" + id + ":" + width ("58.0") or "automatic".
        QString identity() const;
        friend bool operator==(const Fragment&, const Fragment&) = default;
    };

    QString mode;
    QList<Fragment> fragments;

    /// The repeat parameter's id and its field's preferred width.
    static inline const QString kFrequencyParameterID = QStringLiteral("scheduleFrequency");
    static constexpr double kFrequencyFieldWidth = 88;

    /// The default layout of "once", "daily", "weekly", "monthly" or "yearly" (compared
    /// exactly); any other key gives the "once" layout.
    static RuleScheduleDateTimeLayout forRepeat(const QString& repeat);
    /// "{scheduleFrequency}" and the fragments, joined with single spaces.
    static QString defaultTemplate(const QList<Fragment>& fragments);
    /// The fragments a template describes, with the widths of the defaults; none when it does
    /// not parse or names a field the defaults lack.
    static std::optional<QList<Fragment>> templateFragments(const QString& text,
                                                            const QList<Fragment>& defaults);
    /// The fragments in the current language, falling back to the English template and then to
    /// the defaults.
    static QList<Fragment> localizedFragments(const QString& mode, const QList<Fragment>& defaults);

    friend bool operator==(const RuleScheduleDateTimeLayout&, const RuleScheduleDateTimeLayout&) = default;
};

/// Whether a parameter's stored value in the instance counts as configured.
using RuleParameterConfiguredCheck = std::function<bool(const RuleParameterDefinition&)>;

/// The schedule parameter as a sentence: the words of its layout, and a tag per field with the
/// field's value (or default).
RuleRenderedParameter scheduleDateTimeDescription(const RuleParameterDefinition& parameter,
                                                  const RuleComponentValue& value,
                                                  const RuleComponentInstance& instance,
                                                  const QList<RuleParameterDefinition>& parameters,
                                                  const RuleParameterConfiguredCheck& hasConfiguredValue,
                                                  bool redactsText);

} // namespace mivo
