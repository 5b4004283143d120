// The sample dialogs' test program runs Qt.
#include "platform/ui/testing/gui_program.h"
