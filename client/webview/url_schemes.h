#pragma once
// The URL schemes of the client's web views.
// - The pseudo-link words of the generated pages ("KEYWORD:name", "NEXT:1", ...):
//   their new-window requests reach the view's owner; the handler answers every
//   request with "not found", so nothing of them is ever shown.
// - The page folder, "newsdesk://pages/<file>": the generated pages and their
//   style sheets, scripts and pictures, read from the page folder (page_folder.h)
//   and from nowhere else; the user guide likewise, "newsdesk://help/<file>".
//   Only the client itself and pages of these folders may read them; a remote
//   page is refused.

// Before the QApplication exists.
void RegisterUrlSchemes();
// After the QApplication exists: the handlers, on the profile every view uses.
void InstallUrlSchemeHandlers();
