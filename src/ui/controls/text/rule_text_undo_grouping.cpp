#include "ui/controls/text/rule_text_undo_grouping.h"

namespace mivo {

namespace {

const std::shared_ptr<const RuleTextUndoGroupingAction::Handler>& runBodyOnly() {
    static const auto handler = std::make_shared<const RuleTextUndoGroupingAction::Handler>(
        [](const QString&, const std::function<void()>& body) { body(); });
    return handler;
}

} // namespace

RuleTextUndoGroupingAction::RuleTextUndoGroupingAction()
    : m_handler(runBodyOnly()) {}

RuleTextUndoGroupingAction::RuleTextUndoGroupingAction(Handler handler)
    : m_handler(std::make_shared<const Handler>(std::move(handler))) {}

} // namespace mivo
