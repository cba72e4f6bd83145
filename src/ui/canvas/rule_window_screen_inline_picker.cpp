#include "ui/canvas/rule_window_screen_inline_picker.h"

#include "platform/screens.h"

namespace mivo {

RuleValueDisplayContext RuleWindowScreenInlinePicker::screenDisplayContext(const Screens& screens) {
    RuleValueDisplayContext context;
    for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>())) {
        context.screenTitlesByIdentifier.insert(screen.id, screen.id);
    }
    return context;
}

} // namespace mivo
