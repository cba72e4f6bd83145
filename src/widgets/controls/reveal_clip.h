#pragma once

#include <QPointer>
#include <QWidget>

namespace mivo {

/// Shows the top `fraction` of one content widget: the content keeps its full height and is
/// cut at the bottom, and the clip asks its layout for that part only, so a section that opens
/// or closes grows or shrinks in place. At 0 it takes no room.
class RevealClip final : public QWidget {
    Q_OBJECT
public:
    explicit RevealClip(QWidget* parent = nullptr);

    /// Takes `content` as its child (none: empty); an earlier content is left to its owner.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    /// 0 (closed) to 1 (open).
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    int contentHeight(int width) const;
    void placeContent();

    QPointer<QWidget> m_content;
    qreal m_fraction = 1;
};

} // namespace mivo
