#pragma once

// The start-up splash window (stand-in): shown once enabled, closed when
// shown; only the calls are kept.
class CWnd;

void EnableSplash(bool enable);
void ShowSplash(int unusedA, int unusedB, CWnd* parent);
void CloseSplash();
bool IsSplashShown();
