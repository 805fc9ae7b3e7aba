#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace st::app {

// Failures are told in a modal box with one text and an OK button. Tests
// replace the box with a hook that records the text.
void ShowMessage(const QString& text);
using MessageHook = std::function<void(const QString&)>;
// Returns the previous hook; an empty hook restores the message box.
MessageHook SetMessageHook(MessageHook hook);

// A question with Yes and No, No being the default; true for Yes.
bool AskYesNo(const QString& text, const QString& title);

// The application title: the caption of the message boxes. Kept apart from
// the toolkit's display name, which it would append to every window title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The box of the errors the program does not catch: the error's own text.
void ShowUncaughtError(std::exception_ptr error);
// Runs one user action; an error escaping it is shown by ShowUncaughtError
// and ends only this action. Slots and event handlers run their bodies
// through it: no exception may unwind through the toolkit's dispatch.
template <class F>
void RunGuarded(F&& action) {
    try {
        std::forward<F>(action)();
    } catch (...) {
        ShowUncaughtError(std::current_exception());
    }
}
// A slot that runs body guarded (signal arguments are dropped).
template <class F>
auto Guarded(F body) {
    return [body = std::move(body)]() mutable { RunGuarded(body); };
}

// The framework's show-at-start flag and the request to end the program.
// A request made before the event loop runs ends the start-up instead.
struct AppFlags {
    bool showMainForm = true;
    bool terminated = false;
    bool loopRunning = false;  // set by the program around its event loop
};
AppFlags& Flags();
void RequestTermination();

// Shows the hourglass while alive and restores the cursor on every exit path.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    // Restores early (before a message box); the destructor then does nothing.
    void restore();

  private:
    bool active_ = true;
};

}  // namespace st::app
