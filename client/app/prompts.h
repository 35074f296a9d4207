#pragma once
// Every message box, question, input prompt and file dialog of the client goes
// through here, so that a test can answer them headless (SetPromptResponder).
// Texts are GBK.
#include <functional>
#include <string>

enum class PromptKind { Message, YesNo, OkCancel, Input, OpenFile, SaveFile };

struct PromptRequest {
  PromptKind kind;
  std::string text;      // message, question or input label
  std::string caption;   // window title
  std::string value;     // input default, or file dialog preset name
  std::string filter;    // file dialogs: "description|*.ext"
  bool confirmOverwrite = true;   // save dialog: the dialog itself asks before replacing a file
};

struct PromptReply {
  bool accepted = true;  // OK / Yes; false = Cancel / No
  std::string value;     // typed text or chosen file path
  int filterIndex = 0;   // file dialogs: the entry of the filter chosen (0 = the first)
};

// Information box with an OK button.
void ShowMessage(const std::string& text, const std::string& caption = "");
// Yes/No question; true for Yes. No is the default answer (Enter).
bool AskYesNo(const std::string& text, const std::string& caption);
// OK/Cancel question; true for OK.
bool AskOkCancel(const std::string& text, const std::string& caption);
// Input prompt; false when cancelled, otherwise `value` holds the typed text.
bool InputText(const std::string& caption, const std::string& label, std::string& value);
// File dialogs; the empty text when cancelled. filter is "description|*.ext",
// several types as "description|*.ext|description|*.ext".
std::string ChooseOpenFile(const std::string& caption, const std::string& filter,
                           const std::string& presetName = "");
// `chosenFilter`, when given, receives the entry of the filter the user chose
// (0 = the first), for dialogs that offer several file types. A caller that
// asks its own question before replacing a file passes confirmOverwrite false.
std::string ChooseSaveFile(const std::string& caption, const std::string& filter,
                           const std::string& presetName = "", int* chosenFilter = nullptr,
                           bool confirmOverwrite = true);

// Tests: every prompt goes to the responder instead of a window. Pass an empty
// function to restore the real dialogs.
using PromptResponder = std::function<PromptReply(const PromptRequest&)>;
void SetPromptResponder(PromptResponder responder);
