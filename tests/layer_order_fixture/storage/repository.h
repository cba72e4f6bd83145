#pragma once

#include "model/rule.h"
#include "platform/clock.h"
