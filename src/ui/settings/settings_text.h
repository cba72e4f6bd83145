#pragma once

#include "widgets/theme/app_palette.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

namespace mivo {

/// A plain text of the settings in one font and one palette colour, read at every paint so it
/// follows the theme. It either wraps over as many lines as the width needs (never cut short)
/// or stays on one line and is cut short with "…" when squeezed.
class SettingsText final : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const AppPalette&)>;
    enum class Overflow { wraps, elides };

    SettingsText(QString text, QFont font, ColorRole color, Overflow overflow = Overflow::elides,
                 QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    QColor color() const;
    /// The width of the text on one line.
    qreal naturalTextWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_overflow == Overflow::wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    QString m_text;
    ColorRole m_color;
    Overflow m_overflow;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignVCenter;
};

} // namespace mivo
