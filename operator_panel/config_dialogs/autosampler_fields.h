#pragma once

// The autosamplers' vial type, as a pair of radio buttons.
#include "platform/ui/data_exchange.h"
#include "shared_types/records/enums.h"

class CWnd;

// Open checks the first button, any other type the second; saving gives
// open while the first is checked, else closed.
void DDX_VialType(CDataExchange* dx, UINT openId, UINT closedId, VialType& type);
// Checks the button of the type and unchecks the other.
void ShowVialType(CWnd& dialog, UINT openId, UINT closedId, VialType type);
