#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace mivo {

/// The header of a month calendar: the month's title and the two arrows that move a month back
/// or forward.
class RuleInlineMonthHeader final : public QWidget {
    Q_OBJECT
public:
    RuleInlineMonthHeader(std::function<void(int months)> navigate, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    /// The arrows' rectangles.
    QRect backRect() const;
    QRect forwardRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> m_navigate;
    QLabel* m_title;
};

} // namespace mivo
