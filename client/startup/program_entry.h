#pragma once
// The client's whole life from process start to end: single-instance guard,
// splash, main window, compaction check, InitializeClient, timers, message loop.
int RunClient(int argc, char** argv);
// Before the QApplication exists: environment and process flags of the web
// engine, and the URL schemes of the views.
void PrepareWebEngine();
