#pragma once

// A folder the order does not list.
#include "ui/controls/field.h"
