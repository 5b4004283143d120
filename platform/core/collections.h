#pragma once

// The list and array templates of the records.
#include "platform/core/array.h"
#include "platform/core/list.h"
