#pragma once

#include <QString>
#include <variant>

namespace mivo {

/// What a content panel shows.
struct RuleContentPanelText {
    QString text;
    friend bool operator==(const RuleContentPanelText&, const RuleContentPanelText&) = default;
};
/// An image file, by absolute path.
struct RuleContentPanelImage {
    QString path;
    friend bool operator==(const RuleContentPanelImage&, const RuleContentPanelImage&) = default;
};
/// A short message in place of content ("Image unavailable", "Content unavailable").
struct RuleContentPanelUnavailable {
    QString message;
    friend bool operator==(const RuleContentPanelUnavailable&, const RuleContentPanelUnavailable&) = default;
};
using RuleContentPanelValue =
    std::variant<RuleContentPanelText, RuleContentPanelImage, RuleContentPanelUnavailable>;

/// The panels in which the show-content action shows a text or an image. Every call opens a new
/// panel, in call order; panels stay until the user closes them. Main thread only; never blocks
/// (images are read off the main thread).
class RuleContentPanels {
public:
    virtual ~RuleContentPanels() = default;

    /// Opens a panel for `value`; a sticky one stays above other windows.
    virtual void show(RuleContentPanelValue value, bool isSticky) = 0;
};

} // namespace mivo
