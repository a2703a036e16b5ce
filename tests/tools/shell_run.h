// One shell command run by a test: its exit status and what it wrote to the
// pipe (standard output, and whatever the command itself redirects there).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellOutput {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string text;
};

inline ShellOutput RunShell(const std::string& command) {
  ShellOutput run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.text.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
