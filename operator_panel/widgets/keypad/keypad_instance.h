#pragma once

// The program's one keypad window and the switch that lets it show. The
// program that makes the keypad sets both; every sender of the keypad's
// messages asks for the keypad through KeypadIfReady first.
#include "platform/ui/handles.h"

class CKeyPadDlg;

// The keypad object (null until one is made); the program owns it.
void SetKeypadWindow(CKeyPadDlg* keypad);
CKeyPadDlg* GetKeypadWindow();
// The keypad when its window exists, else null.
CKeyPadDlg* KeypadIfReady();
bool IsKeypadWindow(HWND window);

// Off at start; the keypad shows only while it is on.
void SetKeypadEnabled(BOOL enabled);
BOOL IsKeypadEnabled();
