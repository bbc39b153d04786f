/*
 * Starts and watches the outside processes used by the desktop tests. Child spawns a command with
 * a merged environment, optional stdin and output files, and records its exit status. XServer runs
 * Xvfb and reads back the display number it chose. Program starts the data-entry program on that
 * display with its output in a temporary file, then finds its window through xdotool. ProgramPath
 * and WindowGeometry support them, ProgramPath by saying why the tests cannot run.
 */
#include "desktop_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace desktop_test {

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// mkstemp creates the file, so the name stays unique; the descriptor is closed and only the path
// is kept.
std::string TempName(const char* stem)
{
    std::string path = std::string("/tmp/") + stem + "XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

// Asks the shell through command -v; exit status 0 means the tool was found.
bool OnPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                  const std::string& output, const std::string& input)
{
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    for (const std::string& e : extraEnv) {
        // The key keeps its "=", so "PATH=" replaces PATH but not PATHEXT. Entries later in
        // extraEnv also replace earlier ones with the same key.
        const std::string key = e.substr(0, e.find('=') + 1);
        std::erase_if(envText, [&](const std::string& t) { return t.rfind(key, 0) == 0; });
        envText.push_back(e);
    }
    // These pointers point into envText and argText, which must outlive the spawn call below.
    std::vector<char*> env, args;
    for (auto& s : envText)
        env.push_back(s.data());
    env.push_back(nullptr);
    // Should this test process be killed (a ctest time-out), the kernel ends
    // the child too: nothing started here outlives the run.
    static const bool pdeathsig = OnPath("setpriv");
    std::vector<std::string> argText;
    if (pdeathsig)
        argText = {"setpriv", "--pdeathsig", "KILL", "--"};
    argText.insert(argText.end(), argv.begin(), argv.end());
    for (auto& s : argText)
        args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error goes into the same output file as standard output.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const int rc = posix_spawnp(&FPid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        FPid = 0;
    FStatus.reset();
    return rc == 0;
}

std::optional<int> Child::Wait(int ms)
{
    // Once the child is reaped, waitpid can no longer be asked about it, so the stored status is
    // returned.
    if (FStatus || FPid == 0)
        return FStatus;
    // Polls every 20 ms. With ms = 50 it checks at 0, 20, 40 and 60 ms and gives up after the last
    // one; with ms = 0 it checks once.
    for (int waited = 0;; waited += 20) {
        int status = 0;
        if (waitpid(FPid, &status, WNOHANG) == FPid) {
            // A child ended by a signal reports 128 plus its number, so SIGKILL gives 137.
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return FStatus;
        }
        if (waited >= ms)
            return std::nullopt;
        Sleep(20);
    }
}

bool Child::Running() { return FPid != 0 && !Wait(0); }

void Child::Signal(int sig)
{
    if (Running())
        kill(FPid, sig);
}

void Child::Kill()
{
    if (Running()) {
        kill(FPid, SIGKILL);
        int status = 0;
        // A blocking wait reaps the killed child, so no zombie is left behind.
        waitpid(FPid, &status, 0);
        FStatus = 128 + SIGKILL;
    }
}

XServer::XServer(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // With -displayfd, Xvfb picks a free display and writes its number, ended by a newline, to the
    // given descriptor.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp",
                                     // Kept as set up (keymap, resources) when its last client leaves.
                                     "-noreset"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = TempName("desktop-xvfb-");
    const bool started = FProcess.Start(argv, {}, log);
    // The parent's copy of the write end is closed, so a read sees end of file if Xvfb exits
    // without writing.
    close(fds[1]);
    std::string number;
    if (started) {
        pollfd p{fds[0], POLLIN, 0};
        for (int waited = 0; waited < 20000 && number.find('\n') == std::string::npos; waited += 100) {
            if (poll(&p, 1, 100) > 0) {
                char buf[32];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                number.append(buf, static_cast<size_t>(n));
            }
        }
    }
    close(fds[0]);
    std::remove(log.c_str());
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    // Without a number, Display stays empty and the server is stopped.
    if (!number.empty())
        FDisplay = ":" + number;
    else
        FProcess.Kill();
}

std::string XServer::Shell(const std::string& command) const
{
    // The command goes inside single quotes, so it must contain none of its own. timeout bounds
    // each command to 20 seconds.
    const std::string full = "DISPLAY=" + FDisplay + " timeout 20 sh -c '" + command + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(full.c_str(), "r")) {
        std::array<char, 512> buf;
        for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
            out.append(buf.data(), n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

Program::Program(XServer& server, const std::vector<std::string>& extraEnv) : FServer(server)
{
    std::string why;
    FErrFile = TempName("desktop-program-");
    // Start lets extraEnv entries replace these, because later entries with the same key win.
    std::vector<std::string> env = {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    FProcess.Start({ProgramPath(why)}, env, FErrFile);
}

unsigned long Program::WaitWindow()
{
    // --sync blocks until a visible window titled exactly Form1 appears; Shell's timeout bounds
    // the wait. An empty result gives 0.
    const std::string id = FServer.Shell("xdotool search --sync --onlyvisible --name \"^Form1$\" | head -n1");
    return id.empty() ? 0 : std::stoul(id);
}

std::string Program::Errors() const
{
    std::ifstream in(FErrFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ProgramPath(std::string& why)
{
    const char* display = std::getenv("DATAENTRY_PROGRAM");
    // An empty DATAENTRY_PROGRAM counts as unset.
    const std::string program = display && *display ? display : DATAENTRY_PROGRAM_PATH;
    if (access(program.c_str(), X_OK) != 0)
        why = "the program is not built: " + program;
    else if (!OnPath("Xvfb") || !OnPath("xdotool"))
        why = "Xvfb or xdotool is not installed";
    else
        return program;
    return {};
}

Geometry WindowGeometry(const XServer& server, unsigned long window)
{
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
    const std::string out = server.Shell("xdotool getwindowgeometry --shell " + std::to_string(window));
    // Keys missing from the output keep Geometry's defaults.
    Geometry g;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.X = value;
        else if (key == "Y")
            g.Y = value;
        else if (key == "WIDTH")
            g.Width = value;
        else if (key == "HEIGHT")
            g.Height = value;
    }
    return g;
}

} // namespace desktop_test
