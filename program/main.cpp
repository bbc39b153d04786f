// dataentry: the program. It takes no options.
//
// One environment variable serves the start-up benchmark
// (bench/program_window.cpp): with DATAENTRY_FIRST_FRAME set, the first frame
// that reaches the screen prints "first-frame NANOSECONDS" (wall clock since
// the epoch) on standard error and the program ends as if its window were
// closed, so a launcher can time a cold start.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/window.h"
#include "program/form1.h"

namespace {

void MeasureStartUpWhenAsked()
{
    if (!std::getenv("DATAENTRY_FIRST_FRAME"))
        return;
    platform::SetFramePresentedHook([] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "first-frame %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stderr);
        platform::SetFramePresentedHook({});
        platform::PostQuitMessage(0);
    });
}

} // namespace

int main()
{
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    std::unique_ptr<platform::Backend> display;
    if ((x && *x) || (wl && *wl)) {
        try {
            display = platform::CreateDisplayBackend();
        } catch (const std::exception&) {
            display.reset();
        }
    }
    if (!display) {
        std::fputs("dataentry: no display is available; run the program headless with: dataentry-script SCRIPT\n",
                   stderr);
        return 1;
    }
    platform::UseBackend(std::move(display));
    program::RegisterProgram();
    MeasureStartUpWhenAsked();
    const int code = app::RunEntryPoint(program::RunProgram);
    platform::SetFramePresentedHook({});
    platform::ShutdownPlatform();
    return code;
}
