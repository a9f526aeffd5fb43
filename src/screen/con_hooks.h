// Calls from the console layer and the key reader into the screens built on
// top of them: the function-key label line, the clock and its timed
// triggers, the status line, the redraw after a resize, and the idle work of
// the log reader and the auto display.
//
// Every hook starts as a default that does nothing visible, so the console
// layer and its tests run alone; the screens install their functions when
// they start. screen_hooks_reset() puts the defaults back.
#pragma once

namespace rova {

struct ScreenHooks {
    // Shows label bank 0-4 (0 plain, 1 S+, 2 C+, 3 SC+, 4 input) on the
    // function-key label line.
    void (*show_key_labels)(int bank);
    // Rebuilds the label banks (the line editor's IN/OV prefix changed).
    void (*build_key_labels)();
    // The clock of the header line and its timed triggers, called on every
    // pass of the key reader (only_if_changed 1) with its idle kind: 0
    // none, 1 title list or content view, 2 auto display. The default runs
    // con_idle_timers() once per second and draws nothing; a clock that
    // replaces it calls con_idle_timers() itself.
    void (*tick_clock)(int only_if_changed, int idle_kind);
    // The status line's mode text, drawn again when a message is cleared.
    void (*draw_mode_text)();
    // The current screen draws itself again (the terminal changed size).
    void (*redraw)();
    // Loads all titles the screen may need (before the 20/25-line switch).
    void (*load_all_titles)();
    // Reads more titles in idle time (every `reread_wait` seconds of idle
    // title list or content view).
    void (*background_read)();
};

extern ScreenHooks screen_hooks;

void screen_hooks_reset();

// Whether a screen has put its own redraw in: with the default, no screen
// is in front that could draw itself again.
bool screen_redraw_installed();

// Sets one hook for as long as the guard lives and puts back what was there
// when it goes: a screen puts its own redraw (the title list also its idle
// work) over that of the screen below it.
template <typename Fn>
class HookScope {
public:
    HookScope(Fn& hook, Fn fn) : hook_(hook), saved_(hook) { hook_ = fn; }
    ~HookScope() { hook_ = saved_; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
    // The hook as it was: the screen below.
    Fn below() const { return saved_; }

private:
    Fn& hook_;
    Fn saved_;
};
using ScreenHookScope = HookScope<void (*)()>;

}  // namespace rova
