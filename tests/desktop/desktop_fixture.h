#pragma once
// The real program on a virtual X server of its own: each test starts an
// Xvfb that picks a free display itself (-displayfd), so tests running at
// the same time never share or race for one; optionally a window manager;
// then the program. Every process started here is ended by its process id
// when its object goes, on every path.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

// A process started by posix_spawn; killed (SIGKILL) and reaped on destruction.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Kill(); }

    // argv[0] is looked up on PATH; stdin from /dev/null unless `input` is
    // given; stdout and stderr go to `output` (a file) when given.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
               const std::string& output = {}, const std::string& input = {});
    pid_t Pid() const { return FPid; }
    bool Running();
    // Waits up to `ms` for the process to end: its exit status
    // (128 + signal when killed), or none when it is still running.
    std::optional<int> Wait(int ms);
    void Signal(int sig);
    void Kill();

private:
    pid_t FPid = 0;
    std::optional<int> FStatus;
};

class XServer {
public:
    // Starts Xvfb (1280x1024, 24 bits) with extra arguments; Ok() tells.
    explicit XServer(const std::vector<std::string>& args = {});
    bool Ok() const { return !FDisplay.empty(); }
    const std::string& Display() const { return FDisplay; }
    Child& Process() { return FProcess; }
    // Runs a shell command against this server; answers its output without
    // trailing line ends.
    std::string Shell(const std::string& command) const;

private:
    Child FProcess;
    std::string FDisplay;
};

// The program under test on `server`, its standard error kept in a file.
class Program {
public:
    Program(XServer& server, const std::vector<std::string>& extraEnv = {});
    // The X window id of "Form1" once mapped (waits up to 20 s), or 0.
    unsigned long WaitWindow();
    Child& Process() { return FProcess; }
    std::string Errors() const;

private:
    XServer& FServer;
    Child FProcess;
    std::string FErrFile;
};

// The path of the program under test; empty when the tests cannot run here
// (no program, no Xvfb or no xdotool), with the reason in `why`.
std::string ProgramPath(std::string& why);

// Window geometry as xdotool reports it.
struct Geometry {
    int X = -1, Y = -1, Width = 0, Height = 0;
};
Geometry WindowGeometry(const XServer& server, unsigned long window);

} // namespace desktop_test
