// Linked into every bench program: a program that crashes prints the crashing thread's stack to
// stderr before it dies, so a failed quick run in the test suite says where it failed.
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace {

void writeText(const char *text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void printStack(int signalNumber)
{
    writeText("\nThe bench program crashed (");
    writeText(sigabbrev_np(signalNumber) ? sigabbrev_np(signalNumber) : "signal");
    writeText("); the crashing thread's stack:\n");
    void *frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The handler was reset on entry: the signal raised again ends the program as it would have.
    raise(signalNumber);
}

struct Install
{
    Install()
    {
        // backtrace() loads its unwinder on first use, which may allocate: done here, not in
        // the handler.
        void *warm[1];
        backtrace(warm, 1);
        struct sigaction action = {};
        action.sa_handler = printStack;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            sigaction(signalNumber, &action, nullptr);
    }
} install;

} // namespace
