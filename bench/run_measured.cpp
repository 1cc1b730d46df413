// terrace-bench-run PROGRAM ARGS...: runs the program (its output to /dev/null) and prints
// "CPU_SECONDS PEAK_RSS_KIB" of it. A small process of its own, so that the peak memory
// the kernel reports for the program does not start from a large parent's (a process
// started from another keeps its parent's peak as its floor). For the cold start benchmark.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  if (pid < 0) return 1;
  int status = 0;
  rusage ru{};
  if (::wait4(pid, &status, 0, &ru) != pid) return 1;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  std::printf("%.6f %ld\n", cpu, ru.ru_maxrss);
  return 0;
}
