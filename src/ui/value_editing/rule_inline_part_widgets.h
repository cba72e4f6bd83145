#pragma once

#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_component_value_editor.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <variant>

namespace mivo {

class RuleInlineTypedStringField;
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

/// The text field of the integer, number, string and string-list adapters: a typed string
/// field over the adapter's text. Only the user's typing and Return write. A number text the
/// field cannot take stays as typed, drawn in the danger colour with what the field takes as
/// its tooltip, until Return gives way to the stored value's text; `rebind` after a rebuild
/// shows the stored value's text and writes nothing.
class RuleInlineValueTextField final : public QWidget {
    Q_OBJECT
public:
    RuleInlineValueTextField(const RuleComponentValueEditor& editor, RuleValueEditorContent::Kind kind,
                             QWidget* parent = nullptr);
    ~RuleInlineValueTextField() override;

    void rebind(const RuleValueBinding& value);
    /// The text shown.
    QString text() const;
    RuleInlineTypedStringField* field() const { return m_field; }
    /// Whether the number text shown is refused.
    bool isRefused() const;

protected:
    bool event(QEvent* event) override;

private:
    /// The refusal's colour and tooltip, after every change of the text.
    void showRefusal();
    QString adapterText() const;
    void typed(const QString& text);
    void submitted();
    enum class Caret { kept, atEnd };
    /// Shows the adapter's text when it differs, the caret kept where it was (within the new
    /// text) or, for a text that replaces what the user typed, at its end.
    void showAdapterText(Caret caret = Caret::kept);

    RuleValueEditorContent::Kind m_kind;
    RuleValueSchema m_schema;
    RuleValueBinding m_value;
    std::unique_ptr<RuleIntegerEditingModel> m_integer;
    std::unique_ptr<RuleNumberEditingModel> m_number;
    /// A string list's text as typed; the stored list is its parse.
    QString m_listText;
    RuleInlineTypedStringField* m_field = nullptr;
};

/// The control of one sentence part. Composite parts get the editor `compositePartMaker` names;
/// parameters whose control is not built yet (or lacks a service) get an inert chip titled with
/// the parameter.
RuleInlinePartSlot makeInlinePartWidget(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineParameterEditorProvider& parameterEditor,
                                        const RuleInlineControlServices& services = {});

/// The widget of a generic value editor, or nullptr for a control not built yet.
RuleInlineValueTextField* makeValueEditorTextField(const RuleComponentValueEditor& editor);

/// The control the schema asks for (text and number fields, option and Boolean menus,
/// toggles); no widget for the controls not built yet.
RuleInlineValueEditorWidget makeValueEditorWidget(const RuleComponentValueEditor& editor,
                                                  const RuleInlineControlServices& services = {});

} // namespace mivo
