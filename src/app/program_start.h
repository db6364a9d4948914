#pragma once

#include <QCoro/QCoroTask>

class ApplicationShell;

// The program's start order, from the data folder to the error-log write; `shell` shows
// the window, the tray and the chosen root. May end the process (exit code 0) on the way.
QCoro::Task<void> runProgramStart(ApplicationShell &shell);

// Both applications, the signed-in one and the sign-in one, speak English (United States)
// whatever the system's language: every widget and number the program formats follows it.
void useProgramLocale();
