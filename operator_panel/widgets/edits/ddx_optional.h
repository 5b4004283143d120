#pragma once

// Exchanges of optional number fields: a blank field leaves the value as it
// was when saving, so that a criterion the operator cleared keeps its stored
// value; loading shows the value as the plain exchange does.
#include "platform/ui/data_exchange.h"

void DDX_TextFloatOptional(CDataExchange* dx, int controlId, float& value);
void DDX_TextShortOptional(CDataExchange* dx, int controlId, short& value);
// The same for the 16-bit counts that records keep unsigned.
void DDX_TextShortOptional(CDataExchange* dx, int controlId, unsigned short& value);
