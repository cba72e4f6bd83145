#include "ui/controls/rule_inline_boolean_toggle.h"

#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace mivo {

RuleInlineSymbolView::RuleInlineSymbolView(QString systemName, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_size(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RuleInlineSymbolView::setSystemName(QString systemName) {
    m_systemName = std::move(systemName);
    update();
}

void RuleInlineSymbolView::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize RuleInlineSymbolView::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void RuleInlineSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size),
                m_systemName, m_color);
}

RuleInlineBooleanToggle::RuleInlineBooleanToggle(QString title, ValueBinding<bool> isOn, QWidget* parent)
    : RuleInlineSelectableButton({}, false, parent)
    , m_isOn(std::move(isOn))
    , m_symbol(new RuleInlineSymbolView(QStringLiteral("square"), 11))
    , m_title(new RuleInlineTextLabel) {
    setAction([this] { toggle(); });
    m_title->setText(std::move(title));
    // A title wider than its sentence row goes on over more lines rather than being cut.
    m_title->setWraps(true);
    m_title->setAlignment(Qt::AlignLeading);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    contentLayout()->addWidget(m_symbol);
    contentLayout()->addWidget(m_title);
    refresh();
}

void RuleInlineBooleanToggle::refresh() {
    m_symbol->setSystemName(m_isOn.get() ? QStringLiteral("checkmark.square.fill")
                                         : QStringLiteral("square"));
    const QColor color = appPaletteOf(this).activeForeground;
    m_symbol->setColor(color);
    m_title->setColor(color);
    setAccessibleName(m_title->text());
}

void RuleInlineBooleanToggle::toggle() {
    m_isOn.set(!m_isOn.get());
    if (const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>()) {
        context->trackParameterChange(QStringLiteral("checkbox"), QStringLiteral("toggle"));
    }
    refresh();
}

bool RuleInlineBooleanToggle::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return RuleInlineSelectableButton::event(event);
}

} // namespace mivo
