/*
 * Gives tests a window that changes nothing on screen: each override only appends a fixed word to
 * one public list, which a test can compare as a whole.
 */
#pragma once

#include "shell/window_control.h"

#include <QStringList>

// Records each call made on the window, in order.
class FakeWindow : public shell::WindowControl {
public:
    QStringList calls;
    void showWindow() override { calls.append("show"); }
    void hideWindow() override { calls.append("hide"); }
    void restoreWindow() override { calls.append("restore"); }
    void setDefaultSize() override { calls.append("defaultSize"); }
    void maximizeWindow() override { calls.append("maximize"); }
    void closeWindow() override { calls.append("close"); }
};
