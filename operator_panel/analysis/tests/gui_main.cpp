// The analysis test program runs Qt.
#include "platform/ui/testing/gui_program.h"
