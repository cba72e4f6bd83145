#pragma once

#include <QProxyStyle>

namespace mivo {

/// The platform's style, with the arrows of a tool bar's or menu bar's extension button drawn
/// from Mivo's own symbols. The style's own arrows are looked up as image files under several
/// names, and that search loads every image format plugin (a dozen modules and the libraries
/// they need) while the first window is built.
class ApplicationStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace mivo
