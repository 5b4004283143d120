#pragma once

// The maintenance page of the main window (stand-in): template 336, 338 or
// 337 for oxidation mode 1, 2 or 3.
#include "operator_panel/widgets/stand_in_page.h"

class CMaintPage : public CStandInPage {
public:
    CMaintPage() : CStandInPage("CMaintPage", TemplateByMode(336, 338, 337)) {}
};
