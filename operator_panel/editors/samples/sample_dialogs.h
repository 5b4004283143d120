#pragma once

// Puts the real sample dialogs where the screens that open them look for
// them: the monitor's add/insert samples dialog and the method editor's
// react/detect times dialog. The panel program does it at start-up; tests of
// those screens keep their stand-ins unless they call it.
void RegisterSampleDialogs();
