#pragma once

#include "ui/controls/field.h"
