#pragma once
// The wait box TMsgFrm ("MsgFrm"): borderless, stay-on-top, centred, 393x54, a
// label `LblMsg` and a progress bar. At most one exists; the setters do nothing
// while none is shown.
#include <string>

class QWidget;

void ShowWaitBox();
void SetWaitText(const std::string& gbkText);
void SetWaitProgress(int maximum, int position);
void HideWaitBox();
// The box while it is shown (tests), otherwise nullptr.
QWidget* WaitBox();
