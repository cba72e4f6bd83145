#pragma once

#include "ui/value-editing/rule_component_inline_editor_part.h"
#include "ui/value-editing/rule_component_value_editor.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <variant>

namespace mivo {

class RuleIntegerEditingModel;
class RuleNumberEditingModel;

/// A word of a sentence: 13.5-point medium text in the secondary colour, 21 points high.
class RuleInlineWordLabel final : public QLabel {
    Q_OBJECT
public:
    explicit RuleInlineWordLabel(const QString& word, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void applyPalette();
};

/// A parameter whose control is not built yet: an inert capsule titled with the parameter.
class RuleInlineInertChip final : public QWidget {
    Q_OBJECT
public:
    explicit RuleInlineInertChip(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

/// The text field of the integer, number, string and string-list adapters. Only the user's
/// typing and Return write; `rebind` after a rebuild shows the stored value's text.
class RuleInlineValueTextField final : public QLineEdit {
    Q_OBJECT
public:
    RuleInlineValueTextField(const RuleComponentValueEditor& editor, RuleValueEditorContent::Kind kind,
                             QWidget* parent = nullptr);
    ~RuleInlineValueTextField() override;

    void rebind(const RuleValueBinding& value);
    QSize sizeHint() const override;

private:
    void userEdited(const QString& text);
    void submitted();
    void showText(const QString& text);

    RuleValueEditorContent::Kind m_kind;
    RuleValueBinding m_value;
    std::unique_ptr<RuleIntegerEditingModel> m_integer;
    std::unique_ptr<RuleNumberEditingModel> m_number;
    double m_minimumWidth = 58;
    double m_maximumWidth = 180;
};

/// One control of a sentence and how to hand it fresh bindings after a rebuild.
struct RuleInlinePartSlot {
    RuleComponentInlineEditorPart part;
    QWidget* widget = nullptr;
    std::function<void(const RuleComponentEditorPresentationContext&)> refresh;
};

/// Supplies the whole editor of a `component` part for some parameters, or nullptr.
using RuleInlineParameterEditorProvider = std::function<QWidget*(const RuleParameterDefinition&)>;

/// The control of one sentence part. Parameters whose controls are not built yet get an inert
/// chip titled with the parameter.
RuleInlinePartSlot makeInlinePartWidget(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineParameterEditorProvider& parameterEditor);

/// The widget of a generic value editor, or nullptr for a control not built yet.
RuleInlineValueTextField* makeValueEditorTextField(const RuleComponentValueEditor& editor);

/// A generic value editor's widget and how to hand it a fresh binding.
struct RuleInlineValueEditorWidget {
    QWidget* widget = nullptr;
    std::function<void(const RuleValueBinding&)> refresh;
};
/// The control the schema asks for (text and number fields, option and Boolean menus,
/// toggles); no widget for the controls not built yet.
RuleInlineValueEditorWidget makeValueEditorWidget(const RuleComponentValueEditor& editor);

} // namespace mivo
