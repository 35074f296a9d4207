#pragma once
// Every deliberate pause of the product goes through here. The environment
// variable NEWSDESK_PACE scales them (a number, default 1; 0 means no pauses).
double PaceScale();
// Sleeps `ms` milliseconds times the pace scale.
void Pause(int ms);

// Pauses paid per piece of one page (a tag, an anchor, a text stretch, a date window)
// keep their pace, but stop once their sum reaches the page's bound: a page of
// thousands of pieces costs a bounded time.
class PauseBudget {
 public:
  // `totalMs` is scaled as every pause is; the bound counts the time really slept.
  explicit PauseBudget(int totalMs);
  // Sleeps `ms` (scaled as Pause does), or what is left of the bound.
  void Pause(int ms);

 private:
  double leftMs_;
};

// The bound of the 1 ms pauses per piece of one page.
inline constexpr int kPagePauseBudgetMs = 200;
