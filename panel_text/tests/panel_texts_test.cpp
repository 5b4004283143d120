// The text cases of the shared utilities, compiled against the panel build
// (PANEL_TYPES), so that they check the panel's numbering and module.
#include "shared_types/tests/util_texts_test.cpp"
