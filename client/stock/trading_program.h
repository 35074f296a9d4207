#pragma once
// The user's trading program (setting jysoft, a full path): F1 brings it up or
// starts it, F12 ends it. Only processes of the current user are touched.
#include <functional>
#include <string>

struct ClientSettings;

// F1: the message to show, empty when the program was brought forward or started.
std::string BringUpTradingProgram(const std::string& jysoft);
// F12 after the page check: ends every own process of the program's file name.
// Returns the message to show (a missing file), empty otherwise.
std::string EndTradingProgram(const std::string& jysoft);

// The keys F1 and F12 (Qt key codes) as the main window and its page view see
// them. Inert (false) while showstock is off or for other keys. For F12 while
// a web page or snapshot shows (`webPageShowing`), `myNews` runs first.
bool HandleTradingKey(int key, const ClientSettings& settings, bool webPageShowing,
                      const std::function<void()>& myNews);
