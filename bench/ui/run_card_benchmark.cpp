// A rule's run card, offscreen, as a run with notifications shows it: the status card made,
// laid out and painted once, then dismissed. The rule's title is the card's message.
//
// BM_StatusCard/45: a title of 45 characters; BM_StatusCard/1048576: one at the rules file's
// bound of a text (1,048,576 UTF-16 units), words apart.

#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_window_desktops.h"
#include "ui/run_cards/rule_execution_confirmation_notification_view.h"
#include "ui/run_cards/run_card_presenter.h"
#include "widgets/controls/glass_surface.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

void BM_StatusCard(benchmark::State& state) {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWindowDesktops desktops;
    RunCardPresenter presenter(
        {clock, settings, nullptr, desktops}, [](const QUuid&) {},
        [] { return std::optional<QRect>(QRect(0, 25, 1440, 875)); });
    const QString title = QStringLiteral("Word ").repeated(int(state.range(0)) / 5 + 1).left(state.range(0));
    const QUuid rule = QUuid::createUuid();
    QImage canvas(424, 200, QImage::Format_ARGB32_Premultiplied);
    qsizetype shown = 0;
    for (auto _ : state) {
        const QUuid card = QUuid::createUuid();
        presenter.showStatus(card, rule, QStringLiteral("Rule Started"), title, {});
        FloatingOverlayPanelSurface* window = presenter.window(card);
        window->render(&canvas);
        shown = presenter.view(card)->messageText().size();
        presenter.dismiss(card);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Did its work: the message was shown, elided.
    if (shown == 0 || shown > 4097) {
        state.SkipWithError("the card showed no bounded message");
    }
    state.counters["shown_characters"] = double(shown);
}
BENCHMARK(BM_StatusCard)->Arg(45)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
