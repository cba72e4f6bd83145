#pragma once

#include "platform/clock.h"

#include <QString>
// An upper layer's inline code would link unnoticed.
#include "storage/repository.h"
