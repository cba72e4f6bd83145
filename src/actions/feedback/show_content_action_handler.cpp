#include "actions/feedback/show_content_action_handler.h"

#include "actions/feedback/feedback_text_parameters.h"
#include "actions/feedback/rule_content_panels.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_image_source_configuration.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

/// The panel's value; a failure other than cancellation is shown as unavailable.
QCoro::Task<RuleContentPanelValue> panelValue(std::optional<std::vector<RuleTextFragment>> text,
                                              RuleImageSourceConfiguration image, RuleActionContext context) {
    std::optional<RuleContentPanelValue> value;
    try {
        if (text) {
            auto resolving = resolveFeedbackText(std::move(*text), std::move(context));
            QString resolved = co_await std::move(resolving);
            value = RuleContentPanelText{std::move(resolved)};
        } else {
            switch (image.source) {
            case RuleImageSourceKind::image:
                value = RuleContentPanelImage{image.path};
                break;
            case RuleImageSourceKind::folder: {
                auto choosing = resolveImageSourceURLs(image, std::move(context));
                RuleResolvedImagePath chosen = co_await std::move(choosing);
                value = RuleContentPanelImage{chosen.path};
            } break;
            case RuleImageSourceKind::variable:
                if (image.variable) {
                    auto reading = resolveImageSourceVariable(*image.variable, std::move(context));
                    RuleResolvedImagePath held = co_await std::move(reading);
                    value = RuleContentPanelImage{held.path};
                }
                break;
            }
        }
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        value.reset();
    }
    if (!value) {
        value = RuleContentPanelUnavailable{text ? QStringLiteral("Content unavailable")
                                                 : QStringLiteral("Image unavailable")};
    }
    co_return std::move(*value);
}

} // namespace

ShowContentActionHandler::ShowContentActionHandler(RuleContentPanels& panels)
    : m_panels(panels) {}

RuleComponentKey ShowContentActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::feedbackShowTextOrImage);
}

QCoro::Task<RuleActionExecutionResult> ShowContentActionHandler::execute(RuleActionContext context) const {
    const RuleContentPayload content = contentPayload(context.configuration.value(QStringLiteral("content")));
    if (!content.kind || !content.payload || content.payload->isNull()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("content"));
    }
    const RuleComponentValue* sticky = context.configuration.value(QStringLiteral("withStickyWindow"));
    const bool isSticky = sticky != nullptr && sticky->asBoolean() != nullptr && *sticky->asBoolean();

    std::optional<std::vector<RuleTextFragment>> text;
    RuleImageSourceConfiguration image;
    if (*content.kind == RuleContentKind::image) {
        image = RuleImageSourceConfiguration::fromComponentValue(*content.payload);
        if (!image.isConfigured()) {
            throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                     QStringLiteral("content"));
        }
    } else {
        std::vector<RuleTextFragment> fragments =
            RuleTextComposition::fromComponentValue(*content.payload).fragments;
        const bool configured = !fragments.empty() && std::all_of(fragments.begin(), fragments.end(),
                                                                  [](const RuleTextFragment& fragment) {
                                                                      return fragment.isConfigured();
                                                                  });
        if (!configured) {
            throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                     QStringLiteral("content"));
        }
        text = std::move(fragments);
    }
    const bool isImage = !text.has_value();
    const CancellationToken cancellation = context.cancellation;
    auto computing = panelValue(std::move(text), std::move(image), std::move(context));
    RuleContentPanelValue value = co_await std::move(computing);
    cancellation.throwIfCancelled();
    m_panels.show(std::move(value), isSticky);

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("show_content"))},
        {QStringLiteral("contentType"),
         V::string(isImage ? QStringLiteral("image") : QStringLiteral("text"))},
        {QStringLiteral("presentation"), V::string(QStringLiteral("panel_opened"))},
    };
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("content_shown"), {}})};
}

} // namespace mivo
