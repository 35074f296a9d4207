#pragma once
// The client's whole life from process start to end: single-instance guard,
// splash, main window, compaction check, InitializeClient, timers, message loop.
int RunClient(int argc, char** argv);
// Before the QApplication exists: environment and process flags of the web
// engine, and the URL schemes of the views.
void PrepareWebEngine();
// Once the application object exists: the environment as the programs the client
// starts expect it, the application's name and icon, Qt's texts in Chinese, and
// every window kept inside the screen.
void PrepareApplication();
