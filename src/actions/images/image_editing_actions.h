#pragma once

#include "actions/images/image_cache_writing.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// ActionKeys::imageConvert: an image source written as PNG, JPEG, HEIC or TIFF, same size.
class ConvertImageActionHandler final : public RuleActionHandler {
public:
    explicit ConvertImageActionHandler(RuleImageCacheLocation cache);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleImageCacheLocation m_cache;
};

/// ActionKeys::imageCrop: a pixel region of an image source, in the source's format.
class CropImageActionHandler final : public RuleActionHandler {
public:
    explicit CropImageActionHandler(RuleImageCacheLocation cache);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleImageCacheLocation m_cache;
};

/// ActionKeys::imageResize: an image source scaled by a percentage or down to fit, in the
/// source's format.
class ResizeImageActionHandler final : public RuleActionHandler {
public:
    explicit ResizeImageActionHandler(RuleImageCacheLocation cache);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleImageCacheLocation m_cache;
};

} // namespace mivo
