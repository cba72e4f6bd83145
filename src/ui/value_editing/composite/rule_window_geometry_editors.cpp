#include "ui/value_editing/composite/rule_window_geometry_editors.h"

#include "model/json/json_writer.h"
#include "shared/localization.h"

#include <charconv>
#include <cmath>

namespace mivo {

namespace {

RuleComponentValue::Dictionary entriesOf(const RuleComponentValue& value) {
    const RuleComponentValue::Dictionary* entries = value.asDictionary();
    return entries ? *entries : RuleComponentValue::Dictionary();
}

void writeEntry(const RuleValueBinding& value, const QString& key, RuleComponentValue entry) {
    RuleComponentValue::Dictionary entries = entriesOf(value.get());
    entries[key] = std::move(entry);
    value.set(RuleComponentValue::dictionary(std::move(entries)));
}

bool isDimensionSource(const QString& source) {
    return source == QStringLiteral("custom") || source == QStringLiteral("screen") ||
           source == QStringLiteral("halfScreen");
}

} // namespace

RuleWindowPositionPreset RuleWindowPositionInlineEditor::currentPreset() const {
    return ruleWindowPositionPresetFromComponentValue(entriesOf(value.get()))
        .value_or(RuleWindowPositionPreset::leftHalf);
}

QList<RuleValueMenuOption> RuleWindowPositionInlineEditor::presetOptions() const {
    QList<RuleValueMenuOption> options;
    for (const RuleValueField& field : schema.fields.value_or(QList<RuleValueField>())) {
        if (field.id != QStringLiteral("preset")) {
            continue;
        }
        for (const RuleValueOption& option : field.schema.options) {
            options.append({option.key, localizedAppString(QStringLiteral("option.") + option.key +
                                                               QStringLiteral(".title"),
                                                           option.title)});
        }
        break;
    }
    return options;
}

void RuleWindowPositionInlineEditor::setPreset(const QString& key) const {
    if (!fromRawValue<RuleWindowPositionPreset>(key)) {
        return;
    }
    writeEntry(value, QStringLiteral("preset"), RuleComponentValue::string(key));
}

RuleInlineEnumPickerConfiguration RuleWindowPositionInlineEditor::pickerConfiguration() const {
    return {.title = option(currentPreset()).localizedSentenceTitle(),
            .options = presetOptions(),
            .width = std::nullopt,
            .sizesControlToWidestOption = true,
            .dividerAfterOptionID = std::nullopt};
}

ValueBinding<QString> RuleWindowPositionInlineEditor::selection() const {
    const RuleWindowPositionInlineEditor editor = *this;
    return {[editor] { return rawValue(editor.currentPreset()); },
            [editor](const QString& key) {
                editor.setPreset(key);
            }};
}

std::optional<double> finiteDecimalNumber(const QString& text) {
    QByteArray bytes = text.toLatin1();
    if (text.isEmpty() || QString::fromLatin1(bytes) != text) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes[1] != '-' && bytes[1] != '+') {
        bytes.remove(0, 1);
    }
    double number = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, number, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

QString RuleWindowGeometryInlineEditor::dimensionText(const Dimension& dimension) const {
    const RuleComponentValue::Dictionary entries = entriesOf(value.get());
    const auto entry = entries.find(dimension.numberKey);
    if (entry == entries.end()) {
        return {};
    }
    if (const qint64* integer = entry->second.asInteger()) {
        return QString::number(*integer);
    }
    const double* number = entry->second.asNumber();
    if (!number || !std::isfinite(*number)) {
        return {};
    }
    if (const std::optional<qint64> whole = entry->second.integerValue()) {
        return QString::number(*whole);
    }
    return QString::fromLatin1(shortestDoubleText(*number));
}

void RuleWindowGeometryInlineEditor::setDimensionText(const Dimension& dimension, const QString& text) const {
    if (const std::optional<double> number = finiteDecimalNumber(text)) {
        writeEntry(value, dimension.numberKey, RuleComponentValue::number(*number));
    }
}

QString RuleWindowGeometryInlineEditor::dimensionSource(const Dimension& dimension) const {
    const RuleComponentValue::Dictionary entries = entriesOf(value.get());
    const auto entry = entries.find(dimension.sourceKey);
    if (entry != entries.end()) {
        if (const QString* source = entry->second.asString(); source && isDimensionSource(*source)) {
            return *source;
        }
    }
    return QStringLiteral("custom");
}

void RuleWindowGeometryInlineEditor::setDimensionSource(const Dimension& dimension,
                                                        const QString& source) const {
    if (isDimensionSource(source)) {
        writeEntry(value, dimension.sourceKey, RuleComponentValue::string(source));
    }
}

RuleInlineVariantValueConfiguration
RuleWindowGeometryInlineEditor::dimensionVariants(const Dimension& dimension) const {
    const RuleWindowGeometryInlineEditor editor = *this;
    RuleInlineValueVariant::TextEditor text{
        .placeholder = dimension.title,
        .text = {[editor, dimension] { return editor.dimensionText(dimension); },
                 [editor, dimension](const QString& typed) {
                     editor.setDimensionText(dimension, typed);
                 }},
        .minimumWidth = 26,
        .maximumWidth = 180,
        .textAlignment = Qt::AlignRight,
        .onSubmit = {},
        .preservesWhitespace = false,
        // What is typed stays; a text that is no number is shown as refused.
        .refusal = [](const QString& typed) -> std::optional<QString> {
            if (typed.isEmpty() || finiteDecimalNumber(typed)) {
                return std::nullopt;
            }
            return QStringLiteral("Enter a number.");
        },
    };
    const QString fullScreen = QStringLiteral("Full Screen");
    const QString halfScreen = QStringLiteral("Half Screen");
    return {{{QStringLiteral("custom"), QStringLiteral("Enter ") + dimension.title, std::move(text)},
             {QStringLiteral("screen"), fullScreen, RuleInlineValueVariant::LabelEditor{fullScreen}},
             {QStringLiteral("halfScreen"), halfScreen, RuleInlineValueVariant::LabelEditor{halfScreen}}},
            {[editor, dimension] { return editor.dimensionSource(dimension); },
             [editor, dimension](const QString& source) {
                 editor.setDimensionSource(dimension, source);
             }}};
}

} // namespace mivo
