#pragma once

// Puts the real sample dialogs where the screens that open them look for
// them: the add/insert samples dialog of the monitor and of the sequence
// editor, the sequence editor's LIMS import and the method editor's
// react/detect times dialog. The panel program does it at start-up; tests of
// those screens set their own dialogs unless they call it.
void RegisterSampleDialogs();
