#pragma once
// Every deliberate pause of the product goes through here. The environment
// variable NEWSDESK_PACE scales them (a number, default 1; 0 means no pauses).
double PaceScale();
// Sleeps `ms` milliseconds times the pace scale.
void Pause(int ms);
