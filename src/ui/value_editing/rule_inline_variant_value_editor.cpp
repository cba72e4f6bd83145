#include "ui/value_editing/rule_inline_variant_value_editor.h"

#include "shared/localization.h"
#include "ui/controls/rule_component_inline_flow.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_file_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/value_editing/rule_inline_control_widgets.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/controls/retire_later.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMimeDatabase>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcorotask.h>

namespace mivo {

namespace {

constexpr qreal kLabelMaximumWidth = 180;

using Variant = RuleInlineValueVariant;

QString addContentHelp() {
    return localizedAppString(QStringLiteral("value.add-content"), QStringLiteral("Add content"),
                              AppStringTable::RuleCopy);
}

/// The glob patterns of MIME types, for the open panel's name filters.
QStringList nameFilters(const QStringList& contentTypes) {
    QStringList filters;
    const QMimeDatabase database;
    for (const QString& name : contentTypes) {
        filters += database.mimeTypeForName(name).globPatterns();
    }
    filters.removeDuplicates();
    return filters;
}

RuleInlineFilePickerOptions fileSystemOptions(const Variant::FileSystemEditor& editor) {
    RuleInlineFilePickerOptions options;
    options.placeholder = editor.placeholder;
    options.panelMessage = editor.message;
    options.selectionMode = editor.selectionMode;
    options.nameFilters = nameFilters(editor.allowedContentTypes);
    return options;
}

QString chooseTitle(RuleInlineFileSelectionMode mode) {
    switch (mode) {
    case RuleInlineFileSelectionMode::folder:
        return QStringLiteral("Choose Folder");
    case RuleInlineFileSelectionMode::fileOrFolder:
        return QStringLiteral("Choose File or Folder");
    case RuleInlineFileSelectionMode::file:
        break;
    }
    return QStringLiteral("Choose File");
}

QWidget* trailingInset(QWidget* content, int inset) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, inset, 0);
    row->setSpacing(0);
    row->addWidget(content);
    return holder;
}

} // namespace

QString variantValueAddButtonText(const QString& title) {
    return appUIText(QStringLiteral("%1 +")).arg(title);
}

RuleInlineVariantValueAddButton::RuleInlineVariantValueAddButton(std::optional<QString> title,
                                                                 std::function<void()> action,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_action(std::make_shared<std::function<void()>>(std::move(action))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto run = [action = m_action] {
        if (*action) {
            (*action)();
        }
    };
    if (m_title) {
        auto* button = new RuleInlineSelectableButton(run, false);
        m_label = new RuleInlineTextLabel;
        m_label->setText(text());
        button->contentLayout()->addWidget(m_label);
        button->setToolTip(addContentHelp());
        layout->addWidget(button);
    } else {
        AutomationIconButtonConfiguration configuration;
        configuration.systemName = QStringLiteral("plus");
        configuration.help = addContentHelp();
        configuration.action = run;
        configuration.iconSize = 11;
        configuration.buttonSize = 21;
        layout->addWidget(new AutomationIconButton(configuration));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPalette();
}

bool RuleInlineVariantValueAddButton::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleInlineVariantValueAddButton::applyPalette() {
    if (m_label) {
        m_label->setColor(appPaletteOf(this).activeForeground);
    }
}

QString RuleInlineVariantValueAddButton::text() const {
    return m_title ? variantValueAddButtonText(*m_title) : QString();
}

void RuleInlineVariantValueAddButton::click() {
    if (*m_action) {
        (*m_action)();
    }
}

RuleInlineVariantValueItemEditor::RuleInlineVariantValueItemEditor(
    RuleInlineVariantValueConfiguration configuration, std::function<void()> remove,
    RuleInlineControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(configuration.variants), std::move(configuration.selection))
    , m_remove(std::move(remove))
    , m_services(std::move(services)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_shell = new RuleInlineControlShell(true);
    layout->addWidget(m_shell);
    m_dropdown = makeRuleInlineDropdownMenuButton({}, NativeMenuPresentationAnchor::controlLeading, false);
    m_shell->contentLayout()->addWidget(m_dropdown);
    if (m_remove) {
        m_removeButton = new RuleInlineAccessoryButton(
            QStringLiteral("xmark"),
            localizedAppString(QStringLiteral("value.remove-content"), QStringLiteral("Remove content"),
                               AppStringTable::RuleCopy),
            m_remove);
        m_shell->contentLayout()->addWidget(m_removeButton);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuildForm();
}

RuleInlineVariantValueItemEditor::~RuleInlineVariantValueItemEditor() {
    // The form goes with this editor as its child. Hiding it here would move the focus it may hold
    // to the next field of a view being torn down, whose focus handlers read models already gone.
    endRecordings();
}

bool RuleInlineVariantValueItemEditor::event(QEvent* event) {
    if ((event->type() == UiEnvironment::changeEventType() || event->type() == QEvent::ParentChange) &&
        m_titleLabel) {
        m_titleLabel->setColor(appPaletteOf(this).activeForeground);
    }
    return QWidget::event(event);
}

void RuleInlineVariantValueItemEditor::discardForm() {
    m_titleLabel = nullptr;
    if (!m_form) {
        return;
    }
    endRecordings();
    retireLater(std::exchange(m_form, nullptr));
}

void RuleInlineVariantValueItemEditor::endRecordings() {
    if (!m_form) {
        return;
    }
    // A keystroke content still recording would report the end of its recording from inside its
    // own destruction: it ends here first.
    for (auto* keystroke : m_form->findChildren<RuleInlineKeystrokeContent*>()) {
        keystroke->recorder().setRecording(false);
    }
    if (auto* keystroke = qobject_cast<RuleInlineKeystrokeContent*>(m_form)) {
        keystroke->recorder().setRecording(false);
    }
}

void RuleInlineVariantValueItemEditor::update(RuleInlineVariantValueConfiguration configuration) {
    m_model.update(std::move(configuration.variants), std::move(configuration.selection));
    rebuildForm();
}

void RuleInlineVariantValueItemEditor::chooseVariant(const QString& id) {
    m_model.chooseVariant(id);
    rebuildForm();
}

QList<FloatingContextMenuItem> RuleInlineVariantValueItemEditor::variantMenuItems() {
    QList<FloatingContextMenuItem> items;
    for (const Variant& variant : m_model.variants()) {
        FloatingContextMenuItem item;
        item.title = variant.title;
        if (m_model.isChecked(variant)) {
            item.systemImage = QStringLiteral("checkmark");
        }
        if (const auto* variable = std::get_if<Variant::VariableEditor>(&variant.editor)) {
            item.submenuItems = QList<FloatingContextMenuItem>{};
            if (m_services.settings) {
                item.submenuItems = RuleInlineVariableMenu::menuItems(
                    *m_services.settings, variable->scope, m_model.variableMenuSelection(variant.id),
                    variable->supportsVariable);
            }
        } else {
            item.action = [this, id = variant.id] {
                chooseVariant(id);
            };
        }
        items.append(std::move(item));
    }
    return items;
}

QString RuleInlineVariantValueItemEditor::shownLabelTitle() const { return m_shownLabelTitle; }

void RuleInlineVariantValueItemEditor::rebuildForm() {
    const Variant* selected = m_model.selectedVariant();
    if (!selected) {
        m_formKey.reset();
        m_refreshForm = {};
        discardForm();
        m_shell->hide();
        return;
    }
    m_shell->show();
    const auto key = std::make_pair(selected->id, selected->editor.index());
    if (m_formKey != key) {
        m_formKey = key;
        m_refreshForm = {};
        discardForm();
        m_shownLabelTitle.clear();
        m_form = makeForm(*selected);
        m_shell->contentLayout()->insertWidget(0, m_form);
        // Shown now, not on the layout's next turn: a keystroke form records once it is shown.
        m_form->show();
    } else if (m_refreshForm) {
        m_refreshForm();
    }
    refreshChrome();
}

void RuleInlineVariantValueItemEditor::refreshChrome() {
    m_shell->setActive(m_model.isControlActive());
    m_dropdown->setItems(variantMenuItems());
    if (auto* label = qobject_cast<NativeMenuButton*>(m_form)) {
        label->setItems(variantMenuItems());
    }
}

QWidget* RuleInlineVariantValueItemEditor::makeForm(const Variant& variant) {
    // Every form reads and writes through the variant as the caller last handed it, so a
    // rebuilt caller's bindings take over without a new widget.
    const QString id = variant.id;
    const auto current = [this, id]() -> const Variant* {
        for (const Variant& candidate : m_model.variants()) {
            if (candidate.id == id) {
                return &candidate;
            }
        }
        return m_model.selectedVariant();
    };
    const auto title = [this, current] {
        auto* label = new RuleInlineTextLabel;
        const QFont font = systemFont(12.5, QFont::DemiBold);
        label->setFont(font);
        label->setColor(appPaletteOf(this).activeForeground);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_titleLabel = label;
        const auto show = [this, label, font, current] {
            m_shownLabelTitle =
                QFontMetricsF(font).elidedText(current()->title, Qt::ElideRight, kLabelMaximumWidth);
            label->setText(m_shownLabelTitle);
        };
        show();
        m_refreshForm = show;
        return new NativeMenuButton(variantMenuItems(), NativeMenuPresentationAnchor::controlLeading,
                                    NativeMenuButtonHoverRegion::none(), trailingInset(label, 7));
    };
    if (std::holds_alternative<Variant::LabelEditor>(variant.editor)) {
        return title();
    }
    if (const auto* editor = std::get_if<Variant::FileSystemEditor>(&variant.editor)) {
        if (!m_services.clock) {
            return title();
        }
        auto* picker = new RuleInlineFilePicker(*m_services.clock, fileSystemOptions(*editor), true);
        picker->setPath(editor->path.get());
        connect(picker, &RuleInlineFilePicker::pathEdited, picker, [current](const QString& path) {
            if (const auto* fresh = std::get_if<Variant::FileSystemEditor>(&current()->editor)) {
                fresh->path.set(path);
            }
        });
        connect(picker, &RuleInlineFilePicker::focusChanged, this, [this](bool focused) {
            m_model.isFileSystemFocused = focused;
            m_shell->setActive(m_model.isControlActive());
        });
        m_refreshForm = [picker, current] {
            if (const auto* fresh = std::get_if<Variant::FileSystemEditor>(&current()->editor)) {
                picker->setPath(fresh->path.get());
            }
        };
        return picker;
    }
    if (const auto* editor = std::get_if<Variant::ApplicationEditor>(&variant.editor)) {
        RuleApplicationPickerSettings settings;
        settings.pickerID = editor->pickerID;
        settings.selectionTitle = editor->selectionTitle;
        settings.pickerParameterID = {
            [current] {
                const auto* fresh = std::get_if<Variant::ApplicationEditor>(&current()->editor);
                return fresh ? fresh->pickerParameterID.get() : std::nullopt;
            },
            [current](const std::optional<QString>& next) {
                if (const auto* fresh = std::get_if<Variant::ApplicationEditor>(&current()->editor)) {
                    fresh->pickerParameterID.set(next);
                }
            }};
        settings.selection = {
            [current] {
                const auto* fresh = std::get_if<Variant::ApplicationEditor>(&current()->editor);
                return fresh ? fresh->selection.get() : std::nullopt;
            },
            [current](const std::optional<RuleApplicationReference>& next) {
                if (const auto* fresh = std::get_if<Variant::ApplicationEditor>(&current()->editor)) {
                    fresh->selection.set(next);
                }
            }};
        settings.showsRecents = editor->showsRecents;
        settings.mode = editor->mode;
        settings.showsChevron = false;
        RuleInlineApplicationPicker* picker = makeApplicationPicker(settings, m_services, true);
        if (!picker) {
            return title();
        }
        m_refreshForm = [this, picker, current] {
            if (const auto* fresh = std::get_if<Variant::ApplicationEditor>(&current()->editor)) {
                picker->setSelectionTitle(fresh->selectionTitle);
            }
            picker->sync();
            m_shell->setActive(m_model.isControlActive());
        };
        return picker;
    }
    if (const auto* editor = std::get_if<Variant::KeystrokeEditor>(&variant.editor)) {
        if (!m_services.keyboardGrab) {
            return title();
        }
        auto* content = new RuleInlineKeystrokeContent(*m_services.keyboardGrab);
        content->setKeystroke(editor->keystroke.get());
        connect(content, &RuleInlineKeystrokeContent::keystrokeEdited, content,
                [current](const RuleKeystroke& key) {
                    if (const auto* fresh = std::get_if<Variant::KeystrokeEditor>(&current()->editor)) {
                        fresh->keystroke.set(key);
                    }
                });
        connect(&content->recorder(), &KeystrokeRecorder::recordingChanged, this, [this](bool recording) {
            m_model.isKeystrokeRecording = recording;
            m_shell->setActive(m_model.isControlActive());
        });
        m_refreshForm = [this, content, current] {
            if (const auto* fresh = std::get_if<Variant::KeystrokeEditor>(&current()->editor)) {
                content->setKeystroke(fresh->keystroke.get());
            }
            if (m_model.isKeystrokeRecording != content->recorder().isRecording()) {
                content->recorder().setRecording(m_model.isKeystrokeRecording);
            }
        };
        // Chosen from the menu: recording starts once the recorder is shown.
        QMetaObject::invokeMethod(
            content,
            [this, content] {
                if (m_model.isKeystrokeRecording && !content->recorder().isRecording()) {
                    content->recorder().setRecording(true);
                }
            },
            Qt::QueuedConnection);
        return trailingInset(content, 7);
    }
    if (const auto* editor = std::get_if<Variant::TextEditor>(&variant.editor)) {
        RuleInlineTypedStringSizing sizing{editor->placeholder, std::nullopt, editor->minimumWidth,
                                           editor->maximumWidth, editor->preservesWhitespace};
        // The bound text as the field's own last write left it: while the field is focused and
        // nothing else changed the value since, the text stays as typed ("2." on its way to
        // "2.5" stays, though the value reads back as "2").
        auto echo = std::make_shared<std::optional<QString>>();
        // Typing goes through the environment's undo grouping under a key of this form, so that
        // a run of typing in the field is one undo step.
        const QString groupingKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto* content = new RuleInlineTypedStringContent(
            sizing, {[current] {
                         const auto* fresh = std::get_if<Variant::TextEditor>(&current()->editor);
                         return fresh ? fresh->text.get() : QString();
                     },
                     [this, current, echo, groupingKey](const QString& text) {
                         if (const auto* fresh = std::get_if<Variant::TextEditor>(&current()->editor)) {
                             UiEnvironment::of(this).value<RuleTextUndoGroupingKey>().run(
                                 groupingKey, [&] { fresh->text.set(text); });
                         }
                         // Read afresh: the write may have rebuilt what `current` gives.
                         const auto* written = std::get_if<Variant::TextEditor>(&current()->editor);
                         *echo = written ? std::optional<QString>(written->text.get()) : std::nullopt;
                     }});
        connect(content, &RuleInlineTypedStringContent::focusChanged, content,
                [echo](bool) { echo->reset(); });
        content->setTextAlignment(editor->textAlignment);
        content->setOnSubmit([current] {
            const auto* fresh = std::get_if<Variant::TextEditor>(&current()->editor);
            if (fresh && fresh->onSubmit) {
                fresh->onSubmit();
            }
        });
        const auto showRefusal = [this, content, current] {
            const auto* fresh = std::get_if<Variant::TextEditor>(&current()->editor);
            const std::optional<QString> refusal =
                fresh && fresh->refusal ? fresh->refusal(content->toPlainText()) : std::nullopt;
            content->setForegroundColorOverride(
                refusal ? std::optional<QColor>(appPaletteOf(this).dangerForeground) : std::nullopt);
            content->setToolTip(refusal.value_or(QString()));
            content->setAccessibleDescription(refusal.value_or(QString()));
        };
        content->refresh();
        showRefusal();
        connect(content, &QPlainTextEdit::textChanged, content, showRefusal);
        connect(content, &RuleInlineTypedStringContent::focusChanged, this, [this](bool focused) {
            m_model.isTextFocused = focused;
            m_shell->setActive(m_model.isControlActive());
        });
        m_refreshForm = [this, content, showRefusal, current, echo] {
            const auto* fresh = std::get_if<Variant::TextEditor>(&current()->editor);
            const bool typedStands = content->hasFocus() && *echo && fresh && fresh->text.get() == **echo;
            if (!typedStands) {
                // The text now shown is not the field's own write (an undo): a redo bringing that
                // write back must show again.
                echo->reset();
                content->refresh();
            }
            showRefusal();
            if (!m_model.isTextFocused && content->hasFocus()) {
                content->clearFocus();
            }
        };
        return trailingInset(content, 7);
    }
    const auto& editor = std::get<Variant::VariableEditor>(variant.editor);
    if (!m_services.clock) {
        return title();
    }
    RuleInlineVariableLabelConfiguration configuration{editor.placeholder, editor.scope,
                                                       editor.supportsVariable, editor.selectionInfo};
    if (!configuration.supportsVariable) {
        configuration.supportsVariable = [](const RuleAvailableVariable&) {
            return true;
        };
    }
    auto* label = new RuleInlineVariableValueLabel(
        *m_services.clock, configuration,
        {[current] {
             const auto* fresh = std::get_if<Variant::VariableEditor>(&current()->editor);
             return fresh ? fresh->selection.get() : std::nullopt;
         },
         [current](const std::optional<RuleVariableReference>& reference) {
             if (const auto* fresh = std::get_if<Variant::VariableEditor>(&current()->editor)) {
                 fresh->selection.set(reference);
             }
         }},
        false);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* button = new NativeMenuButton(variantMenuItems(), NativeMenuPresentationAnchor::controlLeading,
                                        NativeMenuButtonHoverRegion::none(), label);
    layout->addWidget(button);
    if (const auto replacement = editor.fileSystemReplacement) {
        layout->addWidget(new RuleInlineAccessoryButton(
            QStringLiteral("folder"), chooseTitle(replacement->editor.selectionMode),
            [this, id, replacement] {
                [](QPointer<RuleInlineVariantValueItemEditor> self, QString variableID,
                   std::shared_ptr<const Variant::FileSystemReplacement> chosen) -> QCoro::Task<void> {
                    const RuleInlineFilePickerOptions options = fileSystemOptions(chosen->editor);
                    const std::optional<QString> path = co_await RuleInlineFilePicker::choose(
                        self, chosen->editor.path.get(), options.panelMessage, options.selectionMode,
                        options.nameFilters);
                    if (self) {
                        self->m_model.chooseReplacementPath(variableID, path);
                        self->rebuildForm();
                    }
                }(this, id, replacement);
            }));
    }
    m_refreshForm = [this, label, button, configuration, current]() mutable {
        if (const auto* fresh = std::get_if<Variant::VariableEditor>(&current()->editor)) {
            RuleInlineVariableLabelConfiguration next{fresh->placeholder, fresh->scope,
                                                      fresh->supportsVariable, fresh->selectionInfo};
            if (!next.supportsVariable) {
                next.supportsVariable = configuration.supportsVariable;
            }
            label->setConfiguration(next);
        }
        label->refresh();
        button->setItems(variantMenuItems());
    };
    return row;
}

RuleInlineVariantValueEditor::RuleInlineVariantValueEditor(RuleInlineVariantValueCollection collection,
                                                           RuleInlineVariantItemConfigurator configuration,
                                                           RuleInlineControlServices services,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_collection(std::move(collection))
    , m_configuration(std::move(configuration))
    , m_services(std::move(services))
    , m_flow(new RuleComponentInlineFlow(3, 4, this)) {
    m_collection.minimumItemCount = std::max<qint64>(m_collection.minimumItemCount, 0);
    refresh();
}

void RuleInlineVariantValueEditor::setCollection(RuleInlineVariantValueCollection collection) {
    m_collection = std::move(collection);
    m_collection.minimumItemCount = std::max<qint64>(m_collection.minimumItemCount, 0);
    refresh();
}

void RuleInlineVariantValueEditor::refresh() {
    const QList<int> indices = m_collection.itemIndices();
    bool changed = indices.size() != m_items.size();
    QList<RuleInlineVariantValueItemEditor*> items;
    QList<bool> removable;
    for (int index : indices) {
        std::function<void()> remove = m_collection.removeItemAction(index);
        const RuleInlineVariantValueConfiguration configuration =
            m_configuration(m_collection.itemBinding(index));
        if (index < m_items.size() && m_removable[index] == bool(remove)) {
            m_items[index]->update(configuration);
            items.append(m_items[index]);
        } else {
            if (index < m_items.size()) {
                m_items[index]->deleteLater();
                m_items[index]->hide();
            }
            items.append(new RuleInlineVariantValueItemEditor(configuration, std::move(remove), m_services));
            changed = true;
        }
        removable.append(items.back()->removeButton() != nullptr);
    }
    for (qsizetype index = indices.size(); index < m_items.size(); ++index) {
        m_items[index]->hide();
        m_items[index]->deleteLater();
    }
    const bool addable = m_collection.canAddItem();
    if (addable != (m_add != nullptr)) {
        changed = true;
        if (m_add) {
            m_add->hide();
            m_add->deleteLater();
            m_add = nullptr;
        } else {
            m_add = new RuleInlineVariantValueAddButton(std::nullopt, [this] { m_collection.addItem(); });
        }
    }
    m_items = items;
    m_removable = removable;
    if (changed) {
        while (QLayoutItem* item = m_flow->takeAt(0)) {
            delete item;
        }
        for (RuleInlineVariantValueItemEditor* item : m_items) {
            m_flow->addPiece(item);
            item->show();
        }
        if (m_add) {
            m_add->setParent(this);
            m_flow->addPiece(m_add);
            m_add->show();
        }
    }
}

} // namespace mivo
