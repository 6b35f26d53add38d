#pragma once

// Start-up and the end of the application, in their fixed order.
void InitFileTypes();
void NewAppInstance();
void ApplicationAddMenuHandlers();
void EarlyStartup();
void MakeDefaultView();
void LateStartup();
// Closes every window and releases the shared objects; the application object goes last.
void ReleaseShared();

// Runs the whole application and returns its exit code.
int Main(int argc, char** argv);
