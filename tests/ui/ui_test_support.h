#pragma once

#include "shared/simulated_platform_fixture.h"

#include <QApplication>

// runQueuedCalls (shared/simulated_platform_fixture.h): what the event loop has queued, then the
// deferred deletions.
