// Window tests under CI (the CI variable set) run on a virtual X server of their program's own
// when one can be started, so that their windows, mouse and drags go through a real window
// system; elsewhere on Qt's offscreen platform. The server lives for the length of the run: it
// ends when the program ends (it is told so by the system), not before, since the application
// object keeps its connection to it until the very end.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts Xvfb on a free display and points Qt at it; false when none could be started.
inline bool RVStartVirtualXServer() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = {};
  ssize_t n = 0, got = 0;
  while (got < static_cast<ssize_t>(sizeof(buf)) - 1 && (n = read(fds[0], buf + got, sizeof(buf) - 1 - got)) > 0) {
    got += n;
    if (buf[got - 1] == '\n') break;
  }
  close(fds[0]);
  if (got <= 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  std::string display = ":" + std::string(buf, buf + got);
  while (!display.empty() && (display.back() == '\n' || display.back() == '\r')) display.pop_back();
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // A display of its own has no desktop session: no session bus to talk to (the bus library
  // would keep what it allocated for the attempt to the end).
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return true;
}

// The main of a window test program.
inline int RVWindowTestMain(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* ci = std::getenv("CI");
  const bool listing = testing::GTEST_FLAG(list_tests);
  if (ci && *ci && !listing && !RVStartVirtualXServer())
    std::fprintf(stderr, "no virtual X server could be started: running offscreen\n");
  return RUN_ALL_TESTS();
}
