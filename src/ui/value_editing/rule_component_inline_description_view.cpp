#include "ui/value_editing/rule_component_inline_description_view.h"

#include "ui/controls/rule_component_inline_flow.h"
#include "widgets/controls/retire_later.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mivo {

RuleComponentInlineDescriptionView::RuleComponentInlineDescriptionView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_flowHost = new QWidget(this);
    m_flow = new RuleComponentInlineFlow(3, 4, m_flowHost);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_plainText = new QLabel(this);
    m_plainText->setTextFormat(Qt::PlainText);
    m_plainText->setWordWrap(true);
    m_plainText->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_plainText->setFont(systemFont(13.5, QFont::Medium));
    layout->addWidget(m_flowHost);
    layout->addWidget(m_plainText);
    applyPlainTextPalette();
    rebuild();
}

RuleComponentInlineDescriptionView::~RuleComponentInlineDescriptionView() = default;

RuleComponentEditorPresentationContext RuleComponentInlineDescriptionView::context() const {
    // Writes through the sentence rebuild it on the next turn: never inside the handler of the
    // control that wrote, which a rebuild may replace.
    auto* self = const_cast<RuleComponentInlineDescriptionView*>(this);
    const RuleInstanceBinding instance = m_inputs.instance;
    RuleComponentEditorPresentationContext context;
    context.instance = {instance.get, [instance, self](const RuleComponentInstance& next) {
                            instance.set(next);
                            self->scheduleRebuild();
                        }};
    context.presentation = m_inputs.presentation;
    // Without the caller's open-picker binding the sentence keeps its own.
    const auto picker =
        m_inputs.pickerParameterID.set
            ? m_inputs.pickerParameterID
            : ValueBinding<std::optional<QString>>{[self] { return self->m_openPicker; },
                                                   [self](const std::optional<QString>& next) {
                                                       self->m_openPicker = next;
                                                   }};
    context.pickerParameterID = {picker.get, [picker, self](const std::optional<QString>& next) {
                                     picker.set(next);
                                     self->scheduleRebuild();
                                 }};
    context.variableScope = m_inputs.variableScope;
    if (m_inputs.valueBinding) {
        context.valueBinding = [provider = m_inputs.valueBinding,
                                self](const RuleParameterDefinition& parameter) {
            const RuleValueBinding binding = provider(parameter);
            return RuleValueBinding{binding.get, [binding, self](const RuleComponentValue& value) {
                                        binding.set(value);
                                        self->scheduleRebuild();
                                    }};
        };
    }
    return context;
}

void RuleComponentInlineDescriptionView::scheduleRebuild() {
    if (m_rebuildScheduled) {
        return;
    }
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildScheduled) {
                rebuild();
            }
        },
        Qt::QueuedConnection);
}

void RuleComponentInlineDescriptionView::rebuild() {
    m_rebuildScheduled = false;
    const RuleComponentEditorPresentationContext current = context();
    const QList<RuleComponentInlineEditorPart> parts = sentenceParts(current);
    const bool editable = hasEditableParts(parts);
    m_flowHost->setVisible(editable);
    m_plainText->setVisible(!editable);
    if (!editable) {
        m_plainText->setText(plainSentenceText(m_inputs.presentation.segments));
        m_flow->clearPieces();
        m_slots.clear();
        return;
    }
    m_plainText->clear();

    bool changed = parts.size() != m_slots.size();
    QList<RuleInlinePartSlot> next;
    next.reserve(parts.size());
    for (qsizetype index = 0; index < parts.size(); ++index) {
        if (index < m_slots.size() && m_slots[index].part == parts[index] &&
            (!m_slots[index].keeps || m_slots[index].keeps(current))) {
            RuleInlinePartSlot kept = m_slots[index];
            if (kept.refresh) {
                kept.refresh(current);
            }
            next.append(kept);
            continue;
        }
        if (index < m_slots.size()) {
            retireLater(m_slots[index].widget);
        }
        next.append(makeInlinePartWidget(parts[index], current, m_inputs.parameterEditor, m_inputs.services));
        ++m_createdControls;
        changed = true;
    }
    for (qsizetype index = parts.size(); index < m_slots.size(); ++index) {
        retireLater(m_slots[index].widget);
    }
    m_slots = next;
    if (changed) {
        while (QLayoutItem* item = m_flow->takeAt(0)) {
            delete item;
        }
        for (const RuleInlinePartSlot& slot : m_slots) {
            m_flow->addPiece(slot.widget, sentencePieceFlags(slot.part));
            slot.widget->show();
        }
    }
    applyAnalyticsContexts();
}

void RuleComponentInlineDescriptionView::applyAnalyticsContexts() {
    const UiEnvironment environment = UiEnvironment::of(this);
    const auto outer = environment.value<ComponentEditorAnalyticsContextKey>();
    for (const RuleInlinePartSlot& slot : m_slots) {
        UiEnvironment::set(*slot.widget, environment.with<ComponentEditorAnalyticsContextKey>(
                                             partAnalyticsContext(slot.part, outer)));
    }
}

bool RuleComponentInlineDescriptionView::showsPlainText() const { return !m_plainText->isHidden(); }

QString RuleComponentInlineDescriptionView::plainText() const { return m_plainText->text(); }

bool RuleComponentInlineDescriptionView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPlainTextPalette();
        applyAnalyticsContexts();
    }
    return QWidget::event(event);
}

void RuleComponentInlineDescriptionView::applyPlainTextPalette() {
    QPalette colours = m_plainText->palette();
    colours.setColor(QPalette::WindowText, appPaletteOf(this).secondaryText);
    m_plainText->setPalette(colours);
}

} // namespace mivo
