#pragma once
// The one QApplication of a widget test program, on the offscreen platform so that no display is
// needed. Each test case runs in a process of its own, which creates it on first use.
#include <QApplication>

inline QApplication& OffscreenApp()
{
  static int argc = 1;
  static char name[] = "controls-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}
