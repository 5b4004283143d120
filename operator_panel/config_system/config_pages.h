#pragma once

// The configuration and security pages of the main window: the Config tabs
// General (156), Sample Intro, Advanced and System, and the Security and
// audit page (291).
#include "operator_panel/config_system/named/config_general_page.h"
#include "operator_panel/config_system/pages/config_board_pages.h"
#include "operator_panel/config_system/security_audit_page.h"
