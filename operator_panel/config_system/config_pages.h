#pragma once

// The configuration and security pages of the main window (stand-ins): the
// Config tabs General (156), Sample Intro (157), Advanced (305, 307 or 306
// for oxidation mode 1, 2 or 3) and System (267), and the Security and audit
// page (291).
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/widgets/stand_in_page.h"

class CConfigGeneralPage : public CStandInPage {
public:
    CConfigGeneralPage() : CStandInPage("CConfigGeneralPage", 156) {}
};

class CConfigSampleIntroPage : public CStandInPage {
public:
    CConfigSampleIntroPage() : CStandInPage("CConfigSampleIntroPage", 157) {}
};

class CConfigAdvancedPage : public CStandInPage {
public:
    CConfigAdvancedPage() : CStandInPage("CConfigAdvancedPage", TemplateByMode(305, 307, 306)) {}
};

class CConfigSystemPage : public CStandInPage {
public:
    CConfigSystemPage() : CStandInPage("CConfigSystemPage", 267) {}
};
