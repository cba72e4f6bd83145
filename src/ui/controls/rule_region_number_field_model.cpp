#include "ui/controls/rule_region_number_field_model.h"

#include <cmath>

namespace mivo {

RuleRegionNumberFieldModel::RuleRegionNumberFieldModel(Read read, Write write)
    : m_read(std::move(read))
    , m_write(std::move(write))
    , m_editingText(displayText(m_read())) {}

QString RuleRegionNumberFieldModel::displayText(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return {};
    }
    return QString::asprintf("%.0f", *value);
}

std::optional<qint64> RuleRegionNumberFieldModel::nonNegativeInteger(const QString& trimmed) {
    qsizetype start = 0;
    if (trimmed.startsWith(u'+') || trimmed.startsWith(u'-')) {
        start = 1;
    }
    if (start == trimmed.size()) {
        return std::nullopt;
    }
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok || number < 0) {
        return std::nullopt;
    }
    return number;
}

bool RuleRegionNumberFieldModel::isRefused() const {
    const QString trimmed = m_editingText.trimmed();
    return !trimmed.isEmpty() && !nonNegativeInteger(trimmed);
}

QString RuleRegionNumberFieldModel::refusalText() {
    return QStringLiteral("Enter a whole number of at least 0.");
}

void RuleRegionNumberFieldModel::editText(const QString& text) {
    if (text == m_editingText) {
        return;
    }
    m_editingText = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_write(std::nullopt);
    } else if (const auto number = nonNegativeInteger(trimmed)) {
        m_write(static_cast<double>(*number));
    }
}

void RuleRegionNumberFieldModel::submit() {
    const QString trimmed = m_editingText.trimmed();
    if (trimmed.isEmpty()) {
        m_write(std::nullopt);
        m_editingText.clear();
    } else if (const auto number = nonNegativeInteger(trimmed)) {
        m_write(static_cast<double>(*number));
        m_editingText = QString::number(*number);
    } else {
        m_editingText = displayText(m_read());
    }
}

void RuleRegionNumberFieldModel::setFocused(bool focused) { m_focused = focused; }

void RuleRegionNumberFieldModel::storedValueChanged() {
    if (m_focused) {
        // The typed text stays while it is refused or stands for the stored number; a number it
        // does not stand for came from elsewhere (an undo while typing) and replaces it.
        const QString trimmed = m_editingText.trimmed();
        const std::optional<qint64> typed = nonNegativeInteger(trimmed);
        if (!trimmed.isEmpty() && !typed) {
            return;
        }
        const std::optional<double> stored = m_read();
        const std::optional<double> shown = typed ? std::optional<double>(double(*typed)) : std::nullopt;
        if (stored == shown) {
            return;
        }
    }
    // Only the text follows: the stored number is not written back from here.
    const QString display = displayText(m_read());
    if (display != m_editingText) {
        m_editingText = display;
    }
}

} // namespace mivo
