#pragma once

#include "storage/repository.h"
// A lower folder's control would reach into an editor above it.
#include "ui/editor/editor.h"
