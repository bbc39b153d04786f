/*
 * Replays parsed script steps against the program's main form on the headless platform. Run
 * creates the application and Form1, then walks FSteps, queueing message-box answers ahead of the
 * step they belong to and handing every other step to Execute, which pumps messages after it. An
 * exception from a step stores its line and text in FFailLine and FFailReason and ends the run.
 * After each step NoteBoxes extends FAnswered, which ProgramState reads to mark which recorded
 * boxes took a scripted answer.
 */
#include "tools/dataentry-script/runner.h"

#include "app/application.h"
#include "core/stream.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "program/form1.h"

namespace runner {

using namespace platform;
namespace hl = platform::headless;

// Delivers pending messages so the effects of injected input settle before the next step looks at
// them.
void Runner::Pump() { app::Application->ProcessMessages(); }

// Script coordinates are in the form's client space; they go through screen space to the window
// under the point, falling back to the form when none is found, and come back in that window's
// client space.
HWND WindowAt(HWND form, long long x, long long y, TPoint& client)
{
    const TPoint screen = platform::ClientToScreen(form, {static_cast<int>(x), static_cast<int>(y)});
    HWND h = WindowFromPoint(screen);
    if (!h)
        h = form;
    client = platform::ScreenToClient(h, screen);
    return h;
}

HWND Runner::Target(long long x, long long y, TPoint& client) const
{
    return WindowAt(program::Form1->Handle(), x, y, client);
}

// The answer queue shrinks as boxes take answers, so answersBefore minus what is left is how many
// the step used, and std::min keeps that from wrapping if the queue grew. New boxes are appended
// in order and the first `used` of them marked answered: with answersBefore 1, none left and two
// new boxes, the first is answered and the second not.
void Runner::NoteBoxes(size_t answersBefore)
{
    const size_t shown = hl::MessageBoxes().size();
    const size_t used = answersBefore - std::min(answersBefore, hl::Get().Answers.size());
    size_t answeredNow = used;
    while (FAnswered.size() < shown) {
        FAnswered.push_back({answeredNow > 0});
        if (answeredNow > 0)
            --answeredNow;
    }
}

void Runner::Run()
{
    using app::Application;
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(program::Form1);
    program::Form1->SetVisible(true);
    Pump();
    // Stops early once the application terminates, for example after a close step.
    for (size_t i = 0; i < FSteps.size() && !Application->Terminated(); ++i) {
        const Step& s = FSteps[i];
        // An answer not taken by the step before it is queued for whichever box appears next;
        // ParseScript already rejected unknown buttons, so the optional holds a value.
        if (s.Verb == "answer") {
            hl::AnswerMessageBox(*ParseButton(s.Text));
            continue;
        }
        // An answer right after a step is meant for a box that step shows.
        if (i + 1 < FSteps.size() && FSteps[i + 1].Verb == "answer") {
            hl::AnswerMessageBox(*ParseButton(FSteps[i + 1].Text));
            ++i;
        }
        // Answer count before the step, for NoteBoxes to measure how many the step consumed.
        const size_t before = hl::Get().Answers.size();
        try {
            Execute(s);
        } catch (const std::exception& e) {
            // The first failing step ends the run and later steps are skipped.
            FFailLine = s.Line;
            FFailReason = e.what();
            return;
        }
        NoteBoxes(before);
    }
}

void Runner::Execute(const Step& s)
{
    const auto& n = s.Numbers;
    TPoint client;
    if (s.Verb == "key") {
        const KeyStroke k = *ParseKey(s.Text);
        hl::PressKey(k.Vk, k.Modifiers);
    } else if (s.Verb == "type") {
        hl::TypeText(core::FromUtf8(s.Text));
    } else if (s.Verb == "click" || s.Verb == "dblclick") {
        const HWND h = Target(n[0], n[1], client);
        hl::MouseMove(h, client);
        if (s.Verb == "click")
            hl::Click(h, client);
        else
            hl::DoubleClick(h, client);
    } else if (s.Verb == "drag") {
        // The button goes down in the window under the start point, and every later move and the
        // release go to that same window, with the end point converted into its client space. Four
        // equal moves follow, each pumped: from (0,0) to (40,20) they land at (10,5), (20,10),
        // (30,15) and (40,20).
        const HWND h = Target(n[0], n[1], client);
        hl::MouseMove(h, client);
        hl::MouseDown(h, client);
        Pump();
        const TPoint from = client;
        TPoint to;
        Target(n[2], n[3], to);
        to = platform::ScreenToClient(
            h, platform::ClientToScreen(program::Form1->Handle(), {static_cast<int>(n[2]), static_cast<int>(n[3])}));
        for (int step = 1; step <= 4; ++step) {
            hl::MouseMove(h, {from.X + (to.X - from.X) * step / 4, from.Y + (to.Y - from.Y) * step / 4});
            Pump();
        }
        hl::MouseUp(h, to);
    } else if (s.Verb == "wheel") {
        // The wheel turns where the mouse is.
        const HWND h = Target(n[0], n[1], client);
        hl::MouseMove(h, client);
        // The script gives notches; each is one WHEEL_DELTA.
        hl::Wheel(h, client, static_cast<int>(n[2]) * WHEEL_DELTA);
    } else if (s.Verb == "wait") {
        // In 10 ms slices so that animations and timers run as they would.
        for (long long left = n[0]; left > 0; left -= 10) {
            // A wait of 25 advances 10, 10 and then 5 ms.
            hl::Advance(static_cast<uint32_t>(std::min<long long>(left, 10)));
            Pump();
        }
    } else if (s.Verb == "dpi") {
        hl::ChangeDensity(static_cast<int>(n[0]));
    } else if (s.Verb == "shot") {
        Pump();
        if (OnShot)
            OnShot(s.Text, program::Form1->Handle());
        else
            core::SaveFileAtomically(s.Text, hl::ScreenAreaOf(program::Form1->Handle()).ToPng());
    } else if (s.Verb == "state") {
        Pump();
        // A state hook receives the JSON instead of a file being written, and returns before the
        // closing pump.
        if (OnState) {
            OnState(s.Text, ProgramState(FAnswered));
            return;
        }
        const std::string text = ProgramState(FAnswered).dump(1) + '\n';
        core::SaveFileAtomically(s.Text, std::vector<uint8_t>(text.begin(), text.end()));
    } else if (s.Verb == "close") {
        // The posted close is only handled by the pump below.
        PostMessage(program::Form1->Handle(), WM_CLOSE);
    }
    Pump();
}

} // namespace runner
