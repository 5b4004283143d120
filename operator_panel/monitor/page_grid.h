#pragma once

// A monitor page's grid, made over the hidden placeholder control whose
// rectangle the page's template gives it.
#include "operator_panel/widgets/grid/grid.h"

// FALSE when the grid cannot be made.
BOOL CreateGridOver(CGrid& grid, CWnd& page, UINT placeholderId, UINT gridId, LPCTSTR windowName = _T(""));
