#pragma once
// Must run before the QApplication exists: registers the pseudo-link words as
// URL schemes, so that generated pages' links such as "KEYWORD:name" reach the
// web view's new-window handling instead of being dropped by the engine.
void RegisterPseudoLinkSchemes();
// Installs the handler of those schemes on the default profile (after the
// QApplication exists); the handler answers every request with "not found".
void InstallPseudoLinkHandler();
